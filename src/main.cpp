#include <QApplication>
#include <QIcon>

#include "app/Application.h"
#include "platform/QtUiServices.h"
#include "platform/SettingsStore.h"
#include "shell/AppContext.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Fieldsifter"));
    QApplication::setOrganizationName(QStringLiteral("Quarrytek"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/fieldsifter.svg")));

    fs::QtUiServices ui;
    fs::SettingsStore settings;
    settings.reportFailuresTo(ui);
    fs::AppContext context{ui, settings, QCoreApplication::applicationDirPath()};

    fs::Application program(context);
    program.start();
    return QApplication::exec();
}
