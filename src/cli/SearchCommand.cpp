/*
 * Runs the `search` subcommand from argv to an exit status. runSearchCommand drops the word
 * "search", parses the rest, masks any command-line password in argv, and then either prints help
 * or a usage error or hands the arguments to search. search first applies the option files and
 * flags and resolves the login. It then either prints the defaults, or builds a SearchRequest from
 * the profile and the discovered tables or fields. Hits flow from a SearchThread into
 * StreamedHits, which feeds results files, JSON lines and a kept model; the run's outcome, the
 * feedback's failure count and any caught signal decide the status.
 */
#include "cli/SearchCommand.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstring>
#include <numeric>

#include "cli/LoginSettings.h"
#include "cli/SearchArguments.h"
#include "cli/StopSignals.h"
#include "cli/StreamedHits.h"
#include "cli/Terminal.h"
#include "cli/TerminalFeedback.h"
#include "core/db/Connection.h"
#include "core/db/Login.h"
#include "core/db/OptionFiles.h"
#include "core/db/TlsPolicy.h"
#include "core/discovery/TableDiscovery.h"
#include "core/results/ResultsModel.h"
#include "core/results/ResultsText.h"
#include "core/results/RowSelect.h"
#include "core/search/SearchRun.h"
#include "core/search/SearchThread.h"
#include "core/settings/SettingsStore.h"
#include "keyring/DesktopKeyring.h"

namespace fs::cli {
namespace {

const QString kPrefix = QStringLiteral("fieldsifter search: ");

// Every message of the command goes to standard error with the same prefix, keeping it apart from
// what standard output carries.
void complain(const QString& text) {
    writeLine(stderr, kPrefix + text);
}

// Every login setting from where the command line, the saved login, the option files and the
// environment put it.
LoginSettings loginSettings(const SearchArguments& arguments, const db::ClientOptions& files) {
    DesktopKeyring keyring;
    SettingsStore settings;
    // Naming either option file counts as an explicit choice for resolveLogin; an empty path
    // counts as not given.
    const bool explicitFiles =
        !arguments.optionFiles.defaultsFile.isEmpty() || !arguments.optionFiles.extraFile.isEmpty();
    // Where the login window keeps it: the keyring when one answers, else the file. Asked only
    // when no password is given otherwise, so that one never waits for a keyring.
    const bool passwordGiven =
        arguments.passwordFile || arguments.askPassword || arguments.login.password;
    // With --no-saved-login no settings store is passed, so the saved login plays no part. The
    // lambda uses the local keyring and settings, so it may only be called before this function
    // returns.
    return resolveLogin(LoginSources{arguments.login, files, explicitFiles,
                                     arguments.noSavedLogin ? nullptr : &settings,
                                     [&]() -> QString {
                                         if (passwordGiven) {
                                             return QString();
                                         }
                                         // The keyring is attached only here, so it is contacted
                                         // only when the saved password is actually wanted.
                                         settings.keepSecretsIn(&keyring);
                                         return settings.readText(keys::kPassword, QString());
                                     }});
}

// The profile to log in with; throws Failure when the password cannot be had.
ConnectionProfile loginProfile(const SearchArguments& arguments, const LoginSettings& login) {
    ConnectionProfile profile = login.profile();
    // A password file wins over asking, and either one replaces the password the login settings
    // resolved; with neither, the resolved one stands.
    if (arguments.passwordFile) {
        profile.password = readFirstLine(*arguments.passwordFile);
    } else if (arguments.askPassword) {
        const std::optional<QString> typed =
            askPasswordOnTerminal(QStringLiteral("Enter password: "));
        // A run with no controlling terminal gets nullopt, and the Failure thrown here ends the
        // command with status 2 through runSearchCommand's catch.
        if (!typed) {
            throw Failure(QStringLiteral("--password needs a terminal to ask on"));
        }
        profile.password = *typed;
    }
    return profile;
}

// What discovery lists, kept as names.
class NameList final : public TableList, public FieldList {
public:
    QStringList names;

    void clearTables() override { names.clear(); }
    void addTable(const QString& name) override { names << name; }
    int tableCount() const override { return int(names.size()); }
    void chooseTable(int) override {}
    void clearFields() override { names.clear(); }
    void addField(const QString& name) override { names << name; }
};

// failures counts the failure reports, each of which is also complained about; any failure makes
// search exit with status 2.
struct Discovery {
    QStringList names;
    int failures = 0;
};

// The database's tables, or (with `table`) the table's fields, as the search window lists them.
Discovery discover(const ConnectionProfile& profile, const QString* table) {
    Discovery found;
    NameList list;
    // Only failures matter here: the next two callbacks do nothing, and the last one hands every
    // connection the same profile.
    const DiscoveryContext context{[&found](const FailureReport& failure) {
                                       ++found.failures;
                                       complain(failure.description);
                                   },
                                   [] {}, [](MousePointer) {}, [&profile] { return profile; }};
    if (table) {
        listFields(*table, list, context);
        found.names = list.names;
    } else {
        listTables(list, context);
        // mid drops every entry before kFirstTableRow, so only table names remain.
        found.names = list.names.mid(kFirstTableRow);  // without the headings
    }
    return found;
}

// The fields to search, in the table's order, as the window's ticks give them; throws Failure
// for a name the table does not have.
QStringList chosenFields(const QStringList& tableFields, const QStringList& asked,
                         const QString& table) {
    // No --field given means every field, in the table's order.
    if (asked.isEmpty()) {
        return tableFields;
    }
    // Every asked name is checked before any is kept, so one unknown name fails the whole request.
    for (const QString& name : asked) {
        if (!tableFields.contains(name)) {
            throw Failure(QStringLiteral("table '%1' has no field '%2'").arg(table, name));
        }
    }
    QStringList fields;
    // Walking the table's fields rather than the asked ones keeps the table's order and drops
    // repeats: asking for [c, a, a] of the fields [a, b, c] gives [a, c].
    for (const QString& name : tableFields) {
        if (asked.contains(name)) {
            fields << name;
        }
    }
    return fields;
}

// What the login's option files and flags say before anything connects: the files the clients
// ignore, and the plain-text warning for the sessions to come.
db::ClientOptions prepareLogins(const SearchArguments& arguments) {
    // These static setters run before current() so that the snapshot taken next sees both the file
    // choice and the command-line options.
    db::ClientOptions::setFileChoice(arguments.optionFiles);
    db::ClientOptions::setCommandLine(arguments.clientOptions);
    db::ClientOptions options = db::ClientOptions::current();
    for (const QString& warning : options.warnings()) {
        complain(QStringLiteral("Warning: ") + warning);
    }
    if (arguments.login.password) {
        complain(QStringLiteral("Using a password on the command line can be insecure."));
    }
    // The notice is registered before anything connects, so each session that goes unencrypted is
    // reported on standard error.
    db::setPlainTextNotice([](const QString& server) {
        complain(QStringLiteral(
                     "Warning: the session to %1 is not encrypted: the server offers no TLS, so "
                     "the data travels in plain text. --ssl-mode=REQUIRED refuses such a "
                     "server; --ssl-mode=DISABLED says that plain text is meant.")
                     .arg(server));
    });
    return options;
}

// What --print-defaults prints: the login's settings, then the session's own.
QString printedDefaults(const LoginSettings& login, const db::ClientOptions& options) {
    QString text = login.listing();
    const db::TlsPolicy tls = db::TlsPolicy::from(options);
    // A field width of -12 left-justifies the name in 12 characters, so the line reads "ssl-mode
    // " followed by the mode's name.
    text +=
        QStringLiteral("%1 %2").arg(QStringLiteral("ssl-mode"), -12).arg(db::sslModeName(tls.mode));
    // modeSetting names where the mode was set; an empty one means the built-in default.
    text += tls.modeSetting.isEmpty() ? QStringLiteral("  (the default)\n")
                                      : QStringLiteral("  (") + tls.modeSetting + u')' + u'\n';
    if (!tls.refusal.isEmpty()) {
        text += tls.refusal + u'\n';
    }
    // Without a max-sessions setting, the connection's default budget is printed and marked as the
    // default.
    const std::optional<db::OptionSetting> budget = options.setting(u"max-sessions");
    text +=
        QStringLiteral("%1 %2")
            .arg(QStringLiteral("max-sessions"), -12)
            .arg(budget ? budget->value : QString::number(db::Connection::kDefaultSessionBudget));
    text += budget ? QStringLiteral("  (") + budget->file + QStringLiteral(")\n")
                   : QStringLiteral("  (the default)\n");
    const QStringList files = db::ClientOptions::chosenFiles();
    text += QStringLiteral("option files: ") +
            (files.isEmpty() ? QStringLiteral("none") : files.join(QStringLiteral(", "))) + u'\n';
    return text;
}

// Options are prepared before the login is resolved, since resolveLogin reads them;
// --print-defaults returns 0 before any password is asked for or any connection is made.
int search(const SearchArguments& arguments) {
    const db::ClientOptions clientOptions = prepareLogins(arguments);
    const LoginSettings login = loginSettings(arguments, clientOptions);
    if (arguments.printDefaults) {
        writeText(stdout, printedDefaults(login, clientOptions));
        return 0;
    }
    const ConnectionProfile profile = loginProfile(arguments, login);
    QElapsedTimer searchTime;
    searchTime.start();
    SearchRequest request;
    request.login = profile;
    // No table means every table; allDatabases widens the run beyond the profile's database as
    // well.
    request.allTables = !arguments.table;
    request.allDatabases = arguments.allDatabases;
    // Every database's tables are listed by the run itself, each as its turn comes.
    const Discovery discovery =
        arguments.allDatabases ? Discovery{}
                               : discover(profile, arguments.table ? &*arguments.table : nullptr);
    // Any discovery failure ends the command before searching, and the login's description is
    // printed after the failures.
    if (discovery.failures > 0) {
        complain(login.describe());
        return kFailure;
    }
    if (arguments.table) {
        request.table = *arguments.table;
        // The asked fields are checked against what discovery listed, so a mistyped field ends the
        // command with status 2 through the caught Failure.
        request.fields = chosenFields(discovery.names, arguments.fields, *arguments.table);
    } else {
        // Without a table, the listed tables go into the request; with allDatabases this list
        // stays empty.
        request.tables = discovery.names;
    }
    request.criterion = arguments.criterion;
    request.compareMode = arguments.matchCase ? criteria::CompareMode::CaseSensitive
                                              : criteria::CompareMode::CaseInsensitive;
    request.userText = arguments.userText;
    const FixedOptions options(arguments.criterion, arguments.entireRow ? DisplayMode::EntireRow
                                                                        : DisplayMode::ExactCells);

    // Only the aligned text on standard output needs the hits kept.
    ResultsModel kept;
    // kept only receives hits when neither --quiet nor --json is given; otherwise it stays empty
    // and the aligned output below is skipped.
    StreamedHits hits(arguments.quiet || arguments.json ? nullptr : &kept, complain);
    SearchThread* running = nullptr;
    if (arguments.json) {
        // Once standard output fails, nothing more that is found can be written.
        hits.writeJson(profile.database, arguments.table.value_or(QString()),
                       isTerminal(STDOUT_FILENO), [&running] {
                           if (running) {
                               running->requestStop();
                           }
                       });
    }
    if (!arguments.csvFile.isEmpty()) {
        hits.addFile(arguments.csvFile, ResultsFileFormat::CommaDelimited);
    }
    if (!arguments.textFile.isEmpty()) {
        hits.addFile(arguments.textFile, ResultsFileFormat::Text);
    }
    SearchRun::Outcome outcome;
    int runFailures = 0;
    int signal = 0;
    int tablesSearched = 0;
    {
        const StopSignals stopSignals;
        TerminalFeedback feedback(isTerminal(STDERR_FILENO));
        // The run works on its own thread, as the window's does; this one waits for it.
        SearchThread run(request, options, hits, feedback);
        feedback.attach(&run);
        running = &run;
        run.start();
        // wait blocks this thread until the run ends; the outcome and counts are read only after
        // that.
        run.wait();
        running = nullptr;
        outcome = run.outcome();
        runFailures = feedback.failureCount();
        signal = StopSignals::caught();
        tablesSearched = run.tablesSearched();
    }
    // A stop without a caught signal, such as one requested by the JSON writer, prints no signal
    // message here.
    if (outcome == SearchRun::Outcome::Stopped && signal != 0) {
        complain(QStringLiteral("stopped by signal %1 (%2); %3 hit(s) found so far are kept")
                     .arg(signal)
                     .arg(QString::fromLocal8Bit(strsignal(signal)))
                     .arg(hits.hitCount()));
    }

    // Any of these outcomes marks the summary as covering an unfinished run.
    const bool stoppedEarly = outcome == SearchRun::Outcome::Stopped ||
                              outcome == SearchRun::Outcome::CriticalLoad ||
                              outcome == SearchRun::Outcome::MemoryFull;
    // Elapsed milliseconds become seconds, so 2500 ms gives 2.5. The files are committed before
    // standard output is written, so a failure on standard output leaves them in place.
    bool written = hits.commit(
        {hits.hitCount(), tablesSearched, stoppedEarly, double(searchTime.elapsed()) / 1000.0});
    if (!arguments.quiet && kept.rowTotal() > 0) {
        const Controls controls = controlsOn(STDOUT_FILENO);
        try {
            if (arguments.select) {
                // --select wants statements for every kept hit: for 3 rows, every holds {0, 1, 2}.
                std::vector<qsizetype> every(size_t(kept.rowTotal()));
                std::iota(every.begin(), every.end(), qsizetype(0));
                writeText(stdout, selectStatements(kept.hits(), every, controls));
            } else {
                writeText(stdout, resultsText(
                                      kept, [] {}, controls));
            }
        } catch (const Failure& failure) {
            complain(failure.description());
            written = false;
        }
    }

    // When nothing was searched and the run reported failures, the login's description follows
    // them.
    if (outcome == SearchRun::Outcome::NothingSearched && runFailures > 0) {
        complain(login.describe());
    }
    // Failures outrank a signal: a run stopped by Ctrl+C whose output failed still returns 2.
    if (runFailures > 0 || !written || outcome == SearchRun::Outcome::NothingSearched ||
        outcome == SearchRun::Outcome::ConnectionLost ||
        outcome == SearchRun::Outcome::CriticalLoad || outcome == SearchRun::Outcome::MemoryFull) {
        return kFailure;
    }
    if (outcome == SearchRun::Outcome::Stopped) {
        // SIGINT (2) gives 130 and SIGTERM (15) gives 143, the status a shell reports for a
        // process ended by that signal.
        return 128 + signal;
    }
    return hits.hitCount() > 0 ? kHitsFound : kNoHits;
}

}  // namespace

bool isSearchCommand(int argc, const char* const argv[]) {
    // argv[1] must be exactly "search"; the word does not count in any other position.
    return argc >= 2 && std::strcmp(argv[1], "search") == 0;
}

int runSearchCommand(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        // argv[0] is kept and only argv[1] is dropped, so the parser gets the program name
        // followed by the search arguments.
        if (i != 1) {  // the word "search" itself
            arguments << QString::fromLocal8Bit(argv[i]);
        }
    }
    // Parsing comes before the masking, because the parsed copy must still hold the password.
    const ParsedArguments parsed = parseSearchArguments(arguments);
    // A password given on the command line is not left for others to read in /proc.
    for (int i = 2; i < argc; ++i) {
        if (const qsizetype offset = passwordOffset(argv[i]); offset >= 0) {
            // Overwriting in place keeps the argument's length: "-psecret" with an offset of 2
            // becomes "-pxxxxxx".
            std::memset(argv[i] + offset, 'x', std::strlen(argv[i] + offset));
        }
    }
    if (!parsed.arguments) {
        writeText(parsed.toStandardError ? stderr : stdout, parsed.text);
        return parsed.exitStatus;
    }
    // The application object is created only for a real search, after argv is masked; help and
    // usage errors return before it exists.
    QCoreApplication application(argc, argv);
    try {
        return search(*parsed.arguments);
    } catch (const Failure& failure) {
        complain(failure.description());
        return kFailure;
    }
}

}  // namespace fs::cli
