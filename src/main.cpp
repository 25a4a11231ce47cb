#include <QApplication>

#include "connection/Form1.h"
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

    fs::Form1 login(context);
    if (login.Form_Load()) {
        login.show();
    }
    return QApplication::exec();
}
