#include <QApplication>
#include <QIcon>

#include "cli/CommandLine.h"
#include "cli/SearchCommand.h"
#include "core/settings/SettingsStore.h"
#include "gui/app/Application.h"
#include "gui/platform/QtUiServices.h"
#include "gui/platform/WindowReports.h"
#include "gui/shell/AppContext.h"
#include "keyring/DesktopKeyring.h"

int main(int argc, char* argv[]) {
    // The command line needs no display: `fieldsifter search`, --help and --version are answered
    // before QApplication connects to one.
    if (fs::cli::isSearchCommand(argc, argv)) {
        return fs::cli::runSearchCommand(argc, argv);
    }
    if (const auto status = fs::answerCommandLine(argc, argv)) {
        return *status;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Fieldsifter"));
    QApplication::setApplicationVersion(fs::programVersion());
    // Ties the windows to the installed desktop entry (Wayland has no window class for that).
    QGuiApplication::setDesktopFileName(QStringLiteral("com.quarrytek.Fieldsifter"));
    QApplication::setOrganizationName(QStringLiteral("Quarrytek"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/fieldsifter.svg")));

    fs::QtUiServices ui;
    fs::DesktopKeyring keyring;
    fs::SettingsStore settings;
    settings.keepSecretsIn(&keyring);
    settings.reportFailuresTo(fs::noticesTo(ui));
    fs::AppContext context{ui, settings, QCoreApplication::applicationDirPath()};

    fs::Application program(context);
    program.start();
    return QApplication::exec();
}
