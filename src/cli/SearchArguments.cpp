/*
 * Turns the arguments of 'fieldsifter search' into SearchArguments, or into a text and exit status
 * to print instead. prepare first rewrites the mysql clients' short login options and takes the
 * password out; then QCommandLineParser reads the rest. parseSearchArguments checks each option
 * and their combinations in order and returns a usage error at the first problem. --help and
 * --print-defaults return early, the latter before a criterion is required. passwordOffset finds a
 * password inside a raw argument by the same spellings prepare accepts.
 */
#include "cli/SearchArguments.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "cli/CriterionNames.h"
#include "core/Failure.h"
#include "core/criteria/UserPattern.h"
#include "core/search/LoadWatch.h"

namespace fs::cli {
namespace {

// Stands for the program name in the help text and begins every usage error.
const QString kCommand = QStringLiteral("fieldsifter search");

// A usage error carries no result, the failure status, and the message followed by a pointer to
// --help. Its last field is true, where help output sets it false.
ParsedArguments usageError(const QString& message) {
    return ParsedArguments{std::nullopt, kFailure,
                           kCommand + QStringLiteral(": ") + message + QStringLiteral("\nTry '") +
                               kCommand + QStringLiteral(" --help' for more information.\n"),
                           true};
}

// Added after the parser's own help: the criterion table from criterionList, then how the login
// settings rank, what the outputs look like and what each exit status means. The ranking printed
// here is the order resolveLogin tries the sources.
QString helpEpilogue() {
    return QStringLiteral(
               "\nCriteria (--criterion takes the number, the name or the whole text;\n"
               "regex=PATTERN names the pattern criterion with its pattern):\n") +
           criterionList() +
           QStringLiteral(
               "\nEach login setting comes from the first of these that has it:\n"
               "  1. the options above (-h, -P, -u, -p, -D, -S, --protocol);\n"
               "  2. the files of --defaults-file or --defaults-extra-file;\n"
               "  3. the login window's saved login, in\n"
               "     ${XDG_CONFIG_HOME:-~/.config}/Quarrytek/Fieldsifter.ini, its password\n"
               "     in the desktop's keyring where the window keeps it there (not with\n"
               "     --no-saved-login);\n"
               "  4. the option files /etc/my.cnf, /etc/mysql/my.cnf, ~/.my.cnf, groups\n"
               "     [client], [client-server], [client-mariadb] and [fieldsifter] (not with\n"
               "     --no-defaults);\n"
               "  5. MYSQL_HOST, MYSQL_TCP_PORT, MYSQL_UNIX_PORT, MYSQL_PWD;\n"
               "  6. localhost, 3306 and your login name.\n"
               "--print-defaults shows the result. -p without a value, or --password, asks on\n"
               "the terminal; a password on the command line is overwritten in the process's\n"
               "arguments, but others may have seen it: prefer ~/.my.cnf (mode 0600) or\n"
               "--password-file.\n"
               "\n"
               "Standard output gets the hits as the window copies them: aligned columns,\n"
               "separated by tabs, CR LF after every line. --csv and --text write the same\n"
               "files as the window's two saves. While standard error is a terminal it shows\n"
               "the progress. Ctrl+C stops the search, keeps the hits found so far and\n"
               "writes them.\n"
               "\n"
               "With --json, standard output gets one JSON object per line (UTF-8; ASCII\n"
               "with \\u escapes at a terminal), the hits as they are found (at a terminal\n"
               "line by line, elsewhere in blocks of 64 KiB), a table's in its row order:\n"
               "  {\"type\":\"hit\",\"database\":D,\"table\":T,\"row\":N,\"column\":N,\n"
               "   \"field\":F,\"value\":V,\"key\":{K:V,...}}\n"
               "row and column as the window's Row and Column cells (column null where that\n"
               "cell is empty); value as the Results cell, null for a NULL; key (only where\n"
               "the table has a primary key, or a unique key of NOT NULL columns) the key's\n"
               "columns and their values as the server sends them. With --entire-row, \"values\"\n"
               "({field: text or null, ...}) replaces column, field and value, and row is the\n"
               "record's place in the table, from 1. The last line:\n"
               "  {\"type\":\"summary\",\"hits\":N,\"tables\":N,\"stopped\":B,\"seconds\":S}\n"
               "tables: the tables whose records were read; stopped: true when a signal or\n"
               "--critical-load ended the search early.\n"
               "\n"
               "Exit status: 0 when hits were found, 1 when there were none, 2 on a failure\n"
               "(its description on standard error), 128 + the signal's number when a signal\n"
               "stopped the search.\n"
               "\n"
               "Example: a nightly check of every table for tabs, in a crontab, with the\n"
               "login in ~/.my.cnf ([client] host=, user=, password=, database=):\n"
               "  0 3 * * * fieldsifter search --no-saved-login --criterion tabs --quiet "
               "--csv \"$HOME/tabs.csv\"\n");
}

// The mysql clients' short login options, which take their value in the same word (-hdb1) or
// the next (-h db1), and the long option each stands for.
struct ShortOption {
    QChar letter;
    const char* name;
};
// -p is not among them: its value is the password, it may stand alone to ask for one, and it never
// takes the next argument.
constexpr ShortOption kShortOptions[] = {
    {u'h', "host"}, {u'P', "port"}, {u'u', "user"}, {u'D', "database"}, {u'S', "socket"}};

// The arguments with the mysql clients' spellings that QCommandLineParser cannot read turned
// into long options, and the password of -p/--password taken out, so no error can repeat it.
struct Prepared {
    // The rewritten list, program name first, that QCommandLineParser reads.
    QStringList arguments;
    // Set from -pSECRET or --password=SECRET; --password= with nothing after it gives an empty
    // password rather than a prompt.
    std::optional<QString> password;
    // Set by -p or --password standing alone; the argument after them is never read as the
    // password.
    bool askPassword = false;
};

// Walks the arguments once, copying, rewriting or dropping each. Passwords never reach the parser,
// so its error texts cannot show one.
Prepared prepare(const QStringList& arguments) {
    Prepared prepared;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // The program name is copied unchanged. "--" and everything after it are copied as they
        // are and the loop ends, so a "-hdb1" after "--" is left alone and later fails as an
        // unexpected argument.
        if (i == 0 || argument == QLatin1String("--")) {
            prepared.arguments << arguments.mid(i, argument == QLatin1String("--") ? -1 : 1);
            if (i > 0) {
                break;
            }
            continue;
        }
        // -? is the mysql clients' spelling of help.
        if (argument == QLatin1String("-?")) {
            prepared.arguments << QStringLiteral("--help");
        } else if (argument == QLatin1String("-p") || argument == QLatin1String("--password")) {
            prepared.askPassword = true;
        } else if (argument.startsWith(QLatin1String("--password="))) {
            prepared.password = argument.mid(11);
        } else if (argument.startsWith(QLatin1String("-p")) &&
                   !argument.startsWith(QLatin1String("--"))) {
            // Any other word that begins with -p but not with --: "-psecret" gives the password
            // "secret".
            prepared.password = argument.mid(2);
        } else {
            // Matches on the first two characters, so both -hdb1 and -h match the host entry;
            // --host does not, because its second character is '-'.
            const auto option = std::find_if(
                std::begin(kShortOptions), std::end(kShortOptions), [&](const ShortOption& o) {
                    return argument.size() >= 2 && argument[0] == u'-' && argument[1] == o.letter;
                });
            if (option == std::end(kShortOptions)) {
                prepared.arguments << argument;
            } else if (argument.size() > 2) {
                prepared.arguments
                    << QStringLiteral("--%1=%2").arg(QLatin1String(option->name), argument.mid(2));
            } else if (i + 1 < arguments.size()) {
                prepared.arguments
                    << QStringLiteral("--%1=%2").arg(QLatin1String(option->name), arguments[++i]);
            } else {
                prepared.arguments << QStringLiteral("--") + QLatin1String(option->name);
            }
        }
    }
    return prepared;
}

}  // namespace

// Gives where the password starts inside one raw argument, by the spellings prepare accepts: 11
// for --password=SECRET, 2 for -pSECRET, and -1 for everything else, -p and --password alone
// included.
qsizetype passwordOffset(const char* argument) {
    if (std::strncmp(argument, "--password=", 11) == 0) {
        return 11;
    }
    // The test of argument[2] keeps a lone "-p" out. It is read only after the first two bytes
    // matched, so it lies within the string.
    if (std::strncmp(argument, "-p", 2) == 0 && argument[2] != '\0' && argument[1] != '-') {
        return 2;
    }
    return -1;
}

// The checks run in the order written and return at the first problem. Later checks rely on
// earlier ones, such as --fields and --entire-row needing result.table to be read already.
ParsedArguments parseSearchArguments(const QStringList& given) {
    const Prepared prepared = prepare(given);
    const QStringList& arguments = prepared.arguments;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Searches a database from the terminal, as the search window does."));
    // There is no -h here: -h is the host, as for the mysql clients, and prepare has already
    // turned -? into --help.
    const QCommandLineOption help(QStringLiteral("help"),
                                  QStringLiteral("Displays this help and exits (also -?)."));
    // --server is a second name for --host.
    const QCommandLineOption server(
        {QStringLiteral("host"), QStringLiteral("server")},
        QStringLiteral("The server's host name or address (also -h <host>)."),
        QStringLiteral("host"));
    const QCommandLineOption user(QStringLiteral("user"),
                                  QStringLiteral("The user name (also -u <name>)."),
                                  QStringLiteral("name"));
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("The database to search (also -D <name>)."),
                                      QStringLiteral("name"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("The server's TCP port (also -P <number>)."),
                                  QStringLiteral("number"));
    const QCommandLineOption socket(
        QStringLiteral("socket"),
        QStringLiteral("The local socket that localhost means (also -S <file>)."),
        QStringLiteral("file"));
    const QCommandLineOption protocol(
        QStringLiteral("protocol"),
        QStringLiteral("TCP (even to localhost) or SOCKET (the local socket)."),
        QStringLiteral("protocol"));
    // Declared only so the help lists it: prepare removes -p and --password in every spelling
    // before parsing.
    const QCommandLineOption passwordHelp(
        QStringLiteral("password"),
        QStringLiteral("-p[PASSWORD], --password[=PASSWORD]: the password; without a value, "
                       "asked for on the terminal."));
    const QCommandLineOption passwordFile(
        QStringLiteral("password-file"),
        QStringLiteral("Reads the password from the first line of <file>."),
        QStringLiteral("file"));
    const QCommandLineOption noSavedLogin(
        QStringLiteral("no-saved-login"),
        QStringLiteral("Leaves the login window's saved login out."));
    const QCommandLineOption defaultsFile(
        QStringLiteral("defaults-file"),
        QStringLiteral("Reads options from <file> only, instead of the standard option files."),
        QStringLiteral("file"));
    const QCommandLineOption defaultsExtraFile(
        QStringLiteral("defaults-extra-file"),
        QStringLiteral("Reads <file> after the standard option files."), QStringLiteral("file"));
    const QCommandLineOption noDefaults(QStringLiteral("no-defaults"),
                                        QStringLiteral("Reads no option file."));
    const QCommandLineOption groupSuffix(
        QStringLiteral("defaults-group-suffix"),
        QStringLiteral("Also reads each option group with <suffix> ([client<suffix>], ...)."),
        QStringLiteral("suffix"));
    const QCommandLineOption printDefaults(
        QStringLiteral("print-defaults"),
        QStringLiteral("Prints the login's settings and where each comes from, and exits."));
    const QCommandLineOption sslMode(
        QStringLiteral("ssl-mode"),
        QStringLiteral("DISABLED, PREFERRED (TLS when the server offers it: the default), "
                       "REQUIRED (TLS or no session), VERIFY_CA (TLS with a certificate from "
                       "--ssl-ca), VERIFY_IDENTITY (and naming the host)."),
        QStringLiteral("mode"));
    const QCommandLineOption sslCa(QStringLiteral("ssl-ca"),
                                   QStringLiteral("The certificate authority's file (PEM)."),
                                   QStringLiteral("file"));
    const QCommandLineOption sslCaPath(
        QStringLiteral("ssl-capath"),
        QStringLiteral("A folder of certificate authorities' files (PEM)."), QStringLiteral("dir"));
    const QCommandLineOption sslCert(QStringLiteral("ssl-cert"),
                                     QStringLiteral("The client's certificate (PEM)."),
                                     QStringLiteral("file"));
    const QCommandLineOption sslKey(QStringLiteral("ssl-key"),
                                    QStringLiteral("The client certificate's key (PEM)."),
                                    QStringLiteral("file"));
    const QCommandLineOption sslVerify(QStringLiteral("ssl-verify-server-cert"),
                                       QStringLiteral("The same as --ssl-mode=VERIFY_IDENTITY."));
    // Passed on as text in clientOptions; here it is only checked for being at least 1.
    const QCommandLineOption maxSessions(
        QStringLiteral("max-sessions"),
        QStringLiteral("The most sessions the search holds on the server at once (default 4; 1: "
                       "no row counts beside the rows and nothing sent ahead)."),
        QStringLiteral("n"));
    const QCommandLineOption maxLoad(
        QStringLiteral("max-load"),
        QStringLiteral("Pauses while a server status variable is over its limit, checked every "
                       "second (such as Threads_running=25; several separated by commas)."),
        QStringLiteral("var=n"));
    const QCommandLineOption criticalLoad(
        QStringLiteral("critical-load"),
        QStringLiteral("Stops the search (exit status 2) when a status variable is over its "
                       "limit (such as Threads_running=50)."),
        QStringLiteral("var=n"));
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
    const QCommandLineOption json(
        QStringLiteral("json"),
        QStringLiteral("Writes to standard output, instead of the hits' text, one JSON object "
                       "per hit as it is found, then a summary (see below)."));
    // The order of this list is the order of the help listing.
    parser.addOptions(
        {help,       server,       port,          user,         database,     socket,
         protocol,   passwordHelp, passwordFile,  noSavedLogin, defaultsFile, defaultsExtraFile,
         noDefaults, groupSuffix,  printDefaults, sslMode,      sslCa,        sslCaPath,
         sslCert,    sslKey,       sslVerify,     maxSessions,  maxLoad,      criticalLoad,
         table,      allDatabases, fields,        criterion,    userText,     matchCase,
         entireRow,  csv,          text,          quiet,        select,       json});

    // Parsing fails on an option missing from the list or one left without its value; errorText
    // gives the parser's wording.
    if (!parser.parse(arguments)) {
        return usageError(parser.errorText());
    }
    // Help comes before every later check, so it works even with wrong values, though not after a
    // parse failure.
    if (parser.isSet(help)) {
        QString helpText = parser.helpText();
        helpText.replace(QStringLiteral("<executable_name>"), kCommand);
        return ParsedArguments{std::nullopt, 0, helpText + helpEpilogue(), false};
    }
    // Only the first stray argument is named, including any that followed "--".
    if (!parser.positionalArguments().isEmpty()) {
        return usageError(QStringLiteral("unexpected argument '%1'")
                              .arg(parser.positionalArguments().constFirst()));
    }

    // Filled step by step; it is returned only when every check passes.
    SearchArguments result;
    // An unset option gives nothing. A set one gives its value even when empty, so --host= yields
    // an empty host that still outranks every other source in resolveLogin.
    const auto optional = [&](const QCommandLineOption& option) -> std::optional<QString> {
        if (!parser.isSet(option)) {
            return std::nullopt;
        }
        return parser.value(option);
    };
    result.login.host = optional(server);
    result.login.user = optional(user);
    result.login.database = optional(database);
    result.login.port = optional(port);
    result.login.socket = optional(socket);
    result.login.protocol = optional(protocol);
    // The password comes from prepare, never from the parser.
    result.login.password = prepared.password;
    result.passwordFile = optional(passwordFile);
    result.askPassword = prepared.askPassword;
    // A password file conflicts both with a password given outright and with a request to ask for
    // one.
    if (result.passwordFile && (result.askPassword || result.login.password)) {
        return usageError(QStringLiteral("--password and --password-file exclude each other"));
    }
    // TCP and SOCKET are accepted in any case ("tcp" passes), but the value is kept as typed;
    // LoginSettings upper-cases it.
    if (result.login.protocol &&
        !QStringList{"TCP", "SOCKET"}.contains(result.login.protocol->toUpper())) {
        return usageError(
            QStringLiteral("--protocol takes TCP or SOCKET, not '%1'").arg(*result.login.protocol));
    }
    result.noSavedLogin = parser.isSet(noSavedLogin);
    result.optionFiles.noDefaults = parser.isSet(noDefaults);
    // value() of an option not given is empty, and an empty path here means no file was named.
    result.optionFiles.defaultsFile = parser.value(defaultsFile);
    result.optionFiles.extraFile = parser.value(defaultsExtraFile);
    result.optionFiles.groupSuffix = parser.value(groupSuffix);
    // Each named option file must exist as a regular file, so a folder or a mistyped path is a
    // usage error.
    for (const QString& file : {result.optionFiles.defaultsFile, result.optionFiles.extraFile}) {
        if (!file.isEmpty() && !QFileInfo(file).isFile()) {
            return usageError(QStringLiteral("could not open the option file '%1'").arg(file));
        }
    }
    result.printDefaults = parser.isSet(printDefaults);
    // toInt gives 0 for anything that is not a whole number, so "abc", "" and "2.5" fail just as 0
    // and -1 do.
    if (parser.isSet(maxSessions) && parser.value(maxSessions).toInt() < 1) {
        return usageError(QStringLiteral("--max-sessions takes a whole number of 1 or more, not "
                                         "'%1'")
                              .arg(parser.value(maxSessions)));
    }
    // The limits are parsed here only to refuse bad text early: the result is discarded, and a
    // Failure's description becomes the usage error. The label passed along is the option and its
    // value as typed, such as "--max-load Threads_running=x".
    for (const QCommandLineOption* option : {&maxLoad, &criticalLoad}) {
        if (parser.isSet(*option)) {
            try {
                parseLoadLimits(parser.value(*option), QStringLiteral("--") +
                                                           option->names().constFirst() + u' ' +
                                                           parser.value(*option));
            } catch (const Failure& failure) {
                return usageError(failure.description());
            }
        }
    }
    // These options reach the search as pairs of name and text, in this fixed order rather than
    // the command line's. For an option given twice, value() gives the last one.
    for (const QCommandLineOption* option :
         {&sslMode, &sslCa, &sslCaPath, &sslCert, &sslKey, &maxSessions, &maxLoad, &criticalLoad}) {
        if (parser.isSet(*option)) {
            result.clientOptions.emplace_back(option->names().constFirst(), parser.value(*option));
        }
    }
    if (parser.isSet(sslVerify)) {
        // A switch, so its pair has no value.
        result.clientOptions.emplace_back(sslVerify.names().constFirst(), std::nullopt);
    }
    if (parser.isSet(sslMode)) {
        // Checked in any case but passed on as typed, in the pair added above. A bad mode discards
        // that list along with the rest of the result.
        const QString mode = parser.value(sslMode).toUpper();
        if (!QStringList{"DISABLED", "PREFERRED", "REQUIRED", "VERIFY_CA", "VERIFY_IDENTITY"}
                 .contains(mode)) {
            return usageError(QStringLiteral("--ssl-mode takes DISABLED, PREFERRED, REQUIRED, "
                                             "VERIFY_CA or VERIFY_IDENTITY, not '%1'")
                                  .arg(parser.value(sslMode)));
        }
    }

    // --print-defaults needs only the login options, so it returns before a criterion is required.
    if (result.printDefaults) {
        return ParsedArguments{result, 0, QString(), false};
    }
    if (!parser.isSet(criterion)) {
        return usageError(QStringLiteral("--criterion is missing"));
    }
    // "regex=PATTERN" names the pattern criterion and its pattern in one argument.
    const QString criterionText = parser.value(criterion);
    const QString patternPrefix = QStringLiteral("regex=");
    // The prefix is case-sensitive and tested before parseCriterion, so "regex=a+" takes "a+" as
    // its pattern, while plain "regex" goes through the name table.
    const bool patternGiven = criterionText.startsWith(patternPrefix);
    const std::optional<criteria::Criterion> chosen =
        patternGiven ? criteria::Criterion::MatchingPattern : parseCriterion(criterionText);
    // A number out of range, an unknown name and an unknown display text all end here.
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
        // Split at every comma with nothing trimmed, so "a,,b" or a trailing comma gives an empty
        // name, which is refused below.
        result.fields = parser.value(fields).split(QLatin1Char(','));
        if (result.fields.contains(QString())) {
            return usageError(QStringLiteral("--fields names an empty field"));
        }
    }

    result.userText = optional(userText);
    // The pattern taken from regex=PATTERN fills userText, so the next check applies to it too;
    // "regex=" alone leaves an empty text.
    if (patternGiven) {
        if (result.userText) {
            return usageError(QStringLiteral("--criterion regex=PATTERN takes no --user-text"));
        }
        result.userText = criterionText.sliced(patternPrefix.size());
    }
    // Criteria that need text refuse it when missing or empty; all others refuse any given text,
    // even an empty --user-text=.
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
    // The pattern is compiled with the chosen case mode, and whatever patternProblem reports about
    // it becomes the usage error.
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
    // hasEntireRowTest decides which criteria qualify; the option's help lists them as 1 to 16 and
    // 21 to 23.
    if (result.entireRow && !criteria::hasEntireRowTest(result.criterion)) {
        return usageError(QStringLiteral("--entire-row does not go with criterion %1: its hits "
                                         "are parts of values, shown cell by cell")
                              .arg(int(result.criterion)));
    }

    // An empty name means no file. --csv and --text may go with any output mode and with each
    // other.
    result.csvFile = parser.value(csv);
    result.textFile = parser.value(text);
    result.quiet = parser.isSet(quiet);
    result.select = parser.isSet(select);
    result.json = parser.isSet(json);
    // At most one of the three standard-output modes is allowed: --select with --json, for
    // example, is refused.
    const int outputs = int(result.select) + int(result.quiet) + int(result.json);
    if (outputs > 1) {
        return usageError(QStringLiteral("--select, --json and --quiet exclude each other"));
    }
    // Success: status 0 and no text to print.
    return ParsedArguments{result, 0, QString(), false};
}

}  // namespace fs::cli
