/*
 * Builds a program under test in dependency order. The settings store comes first, then a context
 * that refers to the scripted UI and that store, then the application, whose login window the
 * fixture keeps. Each step uses the object made by the step before it.
 */
#include "support/AppFixture.h"

#include <QDir>
#include <QLineEdit>

#include "core/ProgramEnd.h"
#include "support/Controls.h"

namespace fs::test {

AppFixture::AppFixture() : AppFixture(QString()) {}

// An empty `settingsFile` selects settings.conf in the fixture's temporary directory; dir_ is
// declared before settingsPath_, so it already exists when this initialiser runs.
AppFixture::AppFixture(const QString& settingsFile)
    : settingsPath_(settingsFile.isEmpty() ? dir_.filePath(QStringLiteral("settings.conf"))
                                           : settingsFile) {
    resetProgramEnding();
    // The program folder is created before the context is given its path.
    QDir().mkpath(programFolder());
    settings = std::make_unique<SettingsStore>(settingsPath());
    context = std::make_unique<AppContext>(AppContext{ui, *settings, programFolder(), 0.05});
    program = std::make_unique<Application>(*context);
    login = &program->loginWindow();
}

AppFixture::~AppFixture() {
    // The windows go before the store they write to.
    login = nullptr;
    program.reset();
}

void AppFixture::saveLogin(const ConnectionProfile& profile) {
    settings->write(keys::kServer, profile.server);
    settings->write(keys::kUser, profile.user);
    settings->write(keys::kPassword, profile.password);
    settings->write(keys::kDatabase, profile.database);
    settings->write(keys::kPort, profile.port);
}

bool AppFixture::load() {
    return program->start();
}

// Sets the five login fields directly and clicks Next >; the returned reference does not show
// whether the move-on happened.
SearchWindow& AppFixture::moveOn(const ConnectionProfile& profile) {
    serverEdit(*login)->setText(profile.server);
    userEdit(*login)->setText(profile.user);
    passwordEdit(*login)->setText(profile.password);
    databaseEdit(*login)->setText(profile.database);
    portEdit(*login)->setText(profile.port);
    nextButton(*login)->click();
    return program->searchWindow();
}

}  // namespace fs::test
