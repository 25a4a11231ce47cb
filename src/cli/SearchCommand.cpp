#include "cli/SearchCommand.h"

#include <unistd.h>

#include <QCoreApplication>
#include <cstring>
#include <numeric>

#include "cli/SearchArguments.h"
#include "cli/StopSignals.h"
#include "cli/StreamedHits.h"
#include "cli/Terminal.h"
#include "cli/TerminalFeedback.h"
#include "core/discovery/TableDiscovery.h"
#include "core/results/ResultsModel.h"
#include "core/results/ResultsText.h"
#include "core/results/RowSelect.h"
#include "core/search/SearchRun.h"
#include "core/settings/SettingsStore.h"
#include "keyring/DesktopKeyring.h"

namespace fs::cli {
namespace {

const QString kPrefix = QStringLiteral("fieldsifter search: ");

void complain(const QString& text) {
    writeText(stderr, kPrefix + text + QLatin1Char('\n'));
}

// The saved login with the command line's overrides; throws Failure when the password cannot be
// had.
ConnectionProfile loginProfile(const SearchArguments& arguments) {
    DesktopKeyring keyring;
    SettingsStore settings;
    // The same defaults as the login window's fields.
    ConnectionProfile profile{settings.readText(keys::kServer, QStringLiteral("localhost")),
                              settings.readText(keys::kUser, QString()), QString(),
                              settings.readText(keys::kDatabase, QString()),
                              settings.readText(keys::kPort, QStringLiteral("3306"))};
    profile.server = arguments.server.value_or(profile.server);
    profile.user = arguments.user.value_or(profile.user);
    profile.database = arguments.database.value_or(profile.database);
    profile.port = arguments.port.value_or(profile.port);
    if (arguments.passwordFile) {
        profile.password = readFirstLine(*arguments.passwordFile);
    } else if (arguments.askPassword) {
        const std::optional<QString> typed =
            askPasswordOnTerminal(QStringLiteral("Enter password: "));
        if (!typed) {
            throw Failure(QStringLiteral("--password needs a terminal to ask on"));
        }
        profile.password = *typed;
    } else {
        // Where the login window keeps it: the keyring when one answers, else the file. Asked
        // only here, so a password given otherwise never waits for a keyring.
        settings.keepSecretsIn(&keyring);
        profile.password = settings.readText(keys::kPassword, QString());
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

struct Discovery {
    QStringList names;
    int failures = 0;
};

// The database's tables, or (with `table`) the table's fields, as the search window lists them.
Discovery discover(const ConnectionProfile& profile, const QString* table) {
    Discovery found;
    NameList list;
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
        found.names = list.names.mid(kFirstTableRow);  // without the headings
    }
    return found;
}

// The fields to search, in the table's order, as the window's ticks give them; throws Failure
// for a name the table does not have.
QStringList chosenFields(const QStringList& tableFields, const QStringList& asked,
                         const QString& table) {
    if (asked.isEmpty()) {
        return tableFields;
    }
    for (const QString& name : asked) {
        if (!tableFields.contains(name)) {
            throw Failure(QStringLiteral("table '%1' has no field '%2'").arg(table, name));
        }
    }
    QStringList fields;
    for (const QString& name : tableFields) {
        if (asked.contains(name)) {
            fields << name;
        }
    }
    return fields;
}

int search(const SearchArguments& arguments) {
    const ConnectionProfile profile = loginProfile(arguments);
    SearchRequest request;
    request.login = profile;
    request.allTables = !arguments.table;
    request.allDatabases = arguments.allDatabases;
    // Every database's tables are listed by the run itself, each as its turn comes.
    const Discovery discovery =
        arguments.allDatabases ? Discovery{}
                               : discover(profile, arguments.table ? &*arguments.table : nullptr);
    if (discovery.failures > 0) {
        return kFailure;
    }
    if (arguments.table) {
        request.table = *arguments.table;
        request.fields = chosenFields(discovery.names, arguments.fields, *arguments.table);
    } else {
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
    StreamedHits hits(arguments.quiet ? nullptr : &kept, complain);
    if (!arguments.csvFile.isEmpty()) {
        hits.addFile(arguments.csvFile, ResultsFileFormat::CommaDelimited);
    }
    if (!arguments.textFile.isEmpty()) {
        hits.addFile(arguments.textFile, ResultsFileFormat::Text);
    }
    SearchRun::Outcome outcome;
    int runFailures = 0;
    int signal = 0;
    {
        const StopSignals stopSignals;
        TerminalFeedback feedback(isTerminal(STDERR_FILENO));
        SearchRun run(request, options, hits, feedback);
        feedback.attach(&run);
        outcome = run.execute();
        runFailures = feedback.failureCount();
        signal = StopSignals::caught();
    }
    if (outcome == SearchRun::Outcome::Stopped) {
        complain(QStringLiteral("stopped by signal %1 (%2); %3 hit(s) found so far are kept")
                     .arg(signal)
                     .arg(QString::fromLocal8Bit(strsignal(signal)))
                     .arg(hits.hitCount()));
    }

    bool written = hits.commit();
    if (!arguments.quiet && kept.rowTotal() > 0) {
        try {
            if (arguments.select) {
                std::vector<qsizetype> every(size_t(kept.rowTotal()));
                std::iota(every.begin(), every.end(), qsizetype(0));
                writeText(stdout, selectStatements(kept.hits(), every));
            } else {
                writeText(stdout, resultsText(kept, [] {}));
            }
        } catch (const Failure& failure) {
            complain(failure.description());
            written = false;
        }
    }

    if (runFailures > 0 || !written || outcome == SearchRun::Outcome::NothingSearched ||
        outcome == SearchRun::Outcome::ConnectionLost ||
        outcome == SearchRun::Outcome::MemoryFull) {
        return kFailure;
    }
    if (outcome == SearchRun::Outcome::Stopped) {
        return 128 + signal;
    }
    return hits.hitCount() > 0 ? kHitsFound : kNoHits;
}

}  // namespace

bool isSearchCommand(int argc, const char* const argv[]) {
    return argc >= 2 && std::strcmp(argv[1], "search") == 0;
}

int runSearchCommand(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        if (i != 1) {  // the word "search" itself
            arguments << QString::fromLocal8Bit(argv[i]);
        }
    }
    const ParsedArguments parsed = parseSearchArguments(arguments);
    if (!parsed.arguments) {
        writeText(parsed.toStandardError ? stderr : stdout, parsed.text);
        return parsed.exitStatus;
    }
    QCoreApplication application(argc, argv);
    try {
        return search(*parsed.arguments);
    } catch (const Failure& failure) {
        complain(failure.description());
        return kFailure;
    }
}

}  // namespace fs::cli
