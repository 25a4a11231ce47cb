#include "cli/SearchArguments.h"

#include <QCommandLineParser>

#include "cli/CriterionNames.h"
#include "core/criteria/UserPattern.h"

namespace fs::cli {
namespace {

const QString kCommand = QStringLiteral("fieldsifter search");

ParsedArguments usageError(const QString& message) {
    return ParsedArguments{std::nullopt, kFailure,
                           kCommand + QStringLiteral(": ") + message + QStringLiteral("\nTry '") +
                               kCommand + QStringLiteral(" --help' for more information.\n"),
                           true};
}

QString helpEpilogue() {
    return QStringLiteral(
               "\nCriteria (--criterion takes the number, the name or the whole text;\n"
               "regex=PATTERN names the pattern criterion with its pattern):\n") +
           criterionList() +
           QStringLiteral(
               "\nThe login is the one the login window saved, in\n"
               "${XDG_CONFIG_HOME:-~/.config}/Quarrytek/Fieldsifter.ini; the options above\n"
               "override its parts. The password is the saved one (from the desktop's keyring\n"
               "when the window keeps it there) unless --password-file or --password says\n"
               "otherwise; it is never taken from the command line.\n"
               "\n"
               "Standard output gets the hits as the window copies them: aligned columns,\n"
               "separated by tabs, CR LF after every line. --csv and --text write the same\n"
               "files as the window's two saves. While standard error is a terminal it shows\n"
               "the progress. Ctrl+C stops the search, keeps the hits found so far and\n"
               "writes them.\n"
               "\n"
               "Exit status: 0 when hits were found, 1 when there were none, 2 on a failure\n"
               "(its description on standard error), 128 + the signal's number when a signal\n"
               "stopped the search.\n"
               "\n"
               "Example: a nightly check of every table for tabs, in a crontab:\n"
               "  0 3 * * * fieldsifter search --criterion tabs --quiet "
               "--csv \"$HOME/tabs.csv\"\n");
}

}  // namespace

ParsedArguments parseSearchArguments(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Searches a database from the terminal, as the search window does."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help and exits."));
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("The server's host name or address."),
                                    QStringLiteral("host"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("The user name."),
                                  QStringLiteral("name"));
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("The database to search."),
                                      QStringLiteral("name"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("The server's port."),
                                  QStringLiteral("number"));
    const QCommandLineOption passwordFile(
        QStringLiteral("password-file"),
        QStringLiteral("Reads the password from the first line of <file>."),
        QStringLiteral("file"));
    const QCommandLineOption askPassword({QStringLiteral("p"), QStringLiteral("password")},
                                         QStringLiteral("Asks for the password on the terminal."));
    const QCommandLineOption table(
        QStringLiteral("table"),
        QStringLiteral("Searches this table only (default: all tables, as \"Search all "
                       "tables\")."),
        QStringLiteral("name"));
    const QCommandLineOption allDatabases(
        QStringLiteral("all-databases"),
        QStringLiteral("Searches every table of every database the login can read, as \"Search "
                       "all databases\"."));
    const QCommandLineOption fields(
        QStringLiteral("fields"),
        QStringLiteral("The table's fields to look in, separated by commas (default: all)."),
        QStringLiteral("names"));
    const QCommandLineOption criterion(QStringLiteral("criterion"),
                                       QStringLiteral("The record criterion (see below)."),
                                       QStringLiteral("criterion"));
    const QCommandLineOption userText(
        QStringLiteral("user-text"),
        QStringLiteral("The user-specified characters of criteria 1, 2 and 17 to 20, or the "
                       "pattern of criterion 23."),
        QStringLiteral("text"));
    const QCommandLineOption matchCase(QStringLiteral("match-case"),
                                       QStringLiteral("Letters match only in the same case."));
    const QCommandLineOption entireRow(
        QStringLiteral("entire-row"),
        QStringLiteral(
            "Lists the entire matching row (one table, criteria 1 to 16 and 21 to 23)."));
    const QCommandLineOption csv(QStringLiteral("csv"),
                                 QStringLiteral("Saves the hits as a comma-delimited file."),
                                 QStringLiteral("file"));
    const QCommandLineOption text(QStringLiteral("text"),
                                  QStringLiteral("Saves the hits as a text file."),
                                  QStringLiteral("file"));
    const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")},
                                   QStringLiteral("Writes nothing to standard output."));
    const QCommandLineOption select(
        QStringLiteral("select"),
        QStringLiteral("Writes to standard output, instead of the hits, the SELECT statements "
                       "that return the rows they were found in, as \"Copy SELECT for selected "
                       "hits\" does for all of them."));
    parser.addOptions({help, server, user, database, port, passwordFile, askPassword, table,
                       allDatabases, fields, criterion, userText, matchCase, entireRow, csv, text,
                       quiet, select});

    if (!parser.parse(arguments)) {
        return usageError(parser.errorText());
    }
    if (parser.isSet(help)) {
        QString helpText = parser.helpText();
        helpText.replace(QStringLiteral("<executable_name>"), kCommand);
        return ParsedArguments{std::nullopt, 0, helpText + helpEpilogue(), false};
    }
    if (!parser.positionalArguments().isEmpty()) {
        return usageError(QStringLiteral("unexpected argument '%1'")
                              .arg(parser.positionalArguments().constFirst()));
    }

    SearchArguments result;
    const auto optional = [&](const QCommandLineOption& option) -> std::optional<QString> {
        if (!parser.isSet(option)) {
            return std::nullopt;
        }
        return parser.value(option);
    };
    result.server = optional(server);
    result.user = optional(user);
    result.database = optional(database);
    result.port = optional(port);
    result.passwordFile = optional(passwordFile);
    result.askPassword = parser.isSet(askPassword);
    if (result.passwordFile && result.askPassword) {
        return usageError(QStringLiteral("--password and --password-file exclude each other"));
    }

    if (!parser.isSet(criterion)) {
        return usageError(QStringLiteral("--criterion is missing"));
    }
    // "regex=PATTERN" names the pattern criterion and its pattern in one argument.
    const QString criterionText = parser.value(criterion);
    const QString patternPrefix = QStringLiteral("regex=");
    const bool patternGiven = criterionText.startsWith(patternPrefix);
    const std::optional<criteria::Criterion> chosen =
        patternGiven ? criteria::Criterion::MatchingPattern : parseCriterion(criterionText);
    if (!chosen) {
        return usageError(QStringLiteral("no criterion '%1'").arg(criterionText));
    }
    result.criterion = *chosen;

    result.table = optional(table);
    result.allDatabases = parser.isSet(allDatabases);
    if (result.allDatabases && result.table) {
        return usageError(QStringLiteral("--all-databases and --table exclude each other"));
    }
    if (parser.isSet(fields)) {
        if (!result.table) {
            return usageError(QStringLiteral(
                "--fields needs --table: a search of all tables looks in every field"));
        }
        result.fields = parser.value(fields).split(QLatin1Char(','));
        if (result.fields.contains(QString())) {
            return usageError(QStringLiteral("--fields names an empty field"));
        }
    }

    result.userText = optional(userText);
    if (patternGiven) {
        if (result.userText) {
            return usageError(QStringLiteral("--criterion regex=PATTERN takes no --user-text"));
        }
        result.userText = criterionText.sliced(patternPrefix.size());
    }
    if (criteria::needsUserText(result.criterion)) {
        if (!result.userText || result.userText->isEmpty()) {
            return usageError(
                QStringLiteral("criterion %1 needs --user-text with at least one character")
                    .arg(int(result.criterion)));
        }
    } else if (result.userText) {
        return usageError(
            QStringLiteral("criterion %1 takes no --user-text").arg(int(result.criterion)));
    }

    result.matchCase = parser.isSet(matchCase);
    if (result.criterion == criteria::Criterion::MatchingPattern) {
        const QRegularExpression pattern = criteria::compilePattern(
            *result.userText, result.matchCase ? criteria::CompareMode::CaseSensitive
                                               : criteria::CompareMode::CaseInsensitive);
        if (const std::optional<QString> problem = criteria::patternProblem(pattern)) {
            return usageError(*problem);
        }
    }
    result.entireRow = parser.isSet(entireRow);
    if (result.entireRow && !result.table) {
        return usageError(
            QStringLiteral("--entire-row needs --table: tables may have different field names"));
    }
    if (result.entireRow && !criteria::hasEntireRowTest(result.criterion)) {
        return usageError(QStringLiteral("--entire-row does not go with criterion %1: its hits "
                                         "are parts of values, shown cell by cell")
                              .arg(int(result.criterion)));
    }

    result.csvFile = parser.value(csv);
    result.textFile = parser.value(text);
    result.quiet = parser.isSet(quiet);
    result.select = parser.isSet(select);
    if (result.select && result.quiet) {
        return usageError(QStringLiteral("--select and --quiet exclude each other"));
    }
    return ParsedArguments{result, 0, QString(), false};
}

}  // namespace fs::cli
