#include "support/AppFixture.h"

#include <QDir>
#include <QLineEdit>

#include "shell/ProgramEnd.h"

namespace fs::test {

AppFixture::AppFixture() : AppFixture(QString()) {}

AppFixture::AppFixture(const QString& settingsFile)
    : settingsPath_(settingsFile.isEmpty() ? dir_.filePath(QStringLiteral("settings.conf"))
                                           : settingsFile) {
    resetProgramEnding();
    QDir().mkpath(programFolder());
    settings = std::make_unique<SettingsStore>(settingsPath());
    context = std::make_unique<AppContext>(AppContext{ui, *settings, programFolder(), 0.05});
    login = std::make_unique<Form1>(*context);
}

AppFixture::~AppFixture() {
    // The search window goes with the login window; both before the store they write to.
    login.reset();
}

void AppFixture::saveLogin(const ConnectionProfile& profile) {
    settings->write(keys::kServer, profile.server);
    settings->write(keys::kUser, profile.user);
    settings->write(keys::kPassword, profile.password);
    settings->write(keys::kDatabase, profile.database);
    settings->write(keys::kPort, profile.port);
}

bool AppFixture::load() {
    const bool showLogin = login->Form_Load();
    if (showLogin) {
        login->show();
    }
    return showLogin;
}

Form2& AppFixture::moveOn(const ConnectionProfile& profile) {
    login->Text1->setText(profile.server);
    login->Text2->setText(profile.user);
    login->Text3->setText(profile.password);
    login->Text4->setText(profile.database);
    login->Text5->setText(profile.port);
    login->PushButton3_Click();
    return login->searchWindow();
}

}  // namespace fs::test
