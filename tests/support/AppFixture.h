#pragma once

#include <QTemporaryDir>
#include <memory>

#include "core/settings/SettingsStore.h"
#include "gui/app/Application.h"
#include "gui/login/LoginWindow.h"
#include "gui/search/SearchWindow.h"
#include "gui/shell/AppContext.h"
#include "support/ScriptedUi.h"

namespace fs::test {

// A program under test: its own settings file and program folder in a temporary directory,
// scripted dialogs, and the program with its login window, not yet loaded.
class AppFixture {
public:
    AppFixture();
    // A later run of the program: it keeps its settings in `settingsFile`, the file of an earlier
    // fixture, and has a program folder of its own.
    explicit AppFixture(const QString& settingsFile);
    ~AppFixture();

    QString settingsPath() const { return settingsPath_; }
    QString programFolder() const { return dir_.filePath(QStringLiteral("program")); }

    // Puts a complete login for the test server into the store (as a previous run would have).
    void saveLogin(const ConnectionProfile& profile);
    // Loads the login window with a profile for the test server; the automatic move-on happens
    // when the profile is complete and reachable.
    bool load();
    // Fills the login fields with `profile`, presses "Next >" and returns the search window.
    SearchWindow& moveOn(const ConnectionProfile& profile);

    ScriptedUi ui;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<Application> program;
    LoginWindow* login = nullptr;  // the program's login window

private:
    QTemporaryDir dir_;
    QString settingsPath_;
};

}  // namespace fs::test
