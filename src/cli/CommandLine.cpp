#include "cli/CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

namespace fs {

QString programVersion() {
    return QStringLiteral(FIELDSIFTER_VERSION);
}

std::optional<int> answerCommandLine(int argc, const char* const argv[]) {
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }

    QCommandLineParser parser;
    // Qt's own options take one dash and a word (-stylesheet, -reverse); read as bundled short
    // options they would contain our -h or -v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Fieldsifter finds records in a MySQL or MariaDB database by what their field values "
        "contain.\n\nWithout options it opens its windows. 'fieldsifter search' searches from "
        "the terminal instead;\n'fieldsifter search --help' tells how."));
    // Not addHelpOption(): its --help-all lists Qt's options, which needs a QCoreApplication.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help and exits."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays the version and exits."));
    parser.addOptions({help, version});
    // Unknown options are errors to the parser, but they belong to QApplication: ignore them.
    parser.parse(arguments);

    if (parser.isSet(help)) {
        // Without a QCoreApplication the parser cannot know the program's name.
        QString text = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                 QFileInfo(arguments.value(0)).fileName());
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::fputs(
            QStringLiteral("Fieldsifter %1\n").arg(programVersion()).toLocal8Bit().constData(),
            stdout);
        return 0;
    }
    return std::nullopt;
}

}  // namespace fs
