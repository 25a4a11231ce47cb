// Times the search against the raw transfer of the same rows, phase by phase.
//
// Needs a MariaDB server (scripts/bench provides one) and these variables:
// FIELDSIFTER_BENCH_HOST, _PORT, _USER, _PASSWORD (an account that may create databases).
// FIELDSIFTER_BENCH_QUICK=1 uses a tenth of the rows and tables and three runs instead of five
// (over a slow link, and behind the relay, there are always three).
// FIELDSIFTER_BENCH_REUSE=1 keeps the databases of an earlier run; FIELDSIFTER_BENCH_ONLY picks
// phases by their keys ("1m,3m,8t,tables,wide,de,delay,cli"). FIELDSIFTER_BENCH_LINK names a slow
// link the server is reached over (scripts/bench runs the process again in a network namespace
// whose loopback is limited so); the searches are then compressed, as the program's rule decides
// for a server elsewhere.
//
// Every phase alternates its floor (the `mariadb` client reading the same rows) with the search,
// run by run, and prints medians with min and max, the ratio of the medians, the growth of the
// resident memory during the search (high-water mark minus the size before) and the longest
// stall of the event loop during the search (the lateness of a 10 ms timer on the window's
// thread while the search runs on its own). Against a server with TLS the (b) phase of 1 M rows
// runs twice, over TLS and in plain text, and prints what TLS costs. Every phase prints the bytes
// the server sent and the statements per table; the (b) phase also runs with the other
// compression choice, and the floor compressed, for the figures behind the compression rule;
// "de" runs (b) in a child process under de_DE; "delay" runs the 2,000 tables through a relay
// that delays each direction by 10 ms, and counts the round trips; "cli" runs (b) through the
// window and with `fieldsifter search`, run by run, and prints the ratio of their medians.
#include <malloc.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

#include "BenchUi.h"
#include "DelayRelay.h"
#include "Measure.h"
#include "MixedTable.h"
#include "ServerCounters.h"
#include "SessionOptions.h"
#include "core/criteria/Criterion.h"
#include "core/db/Connection.h"
#include "core/db/RecordSet.h"
#include "core/login/ConnectionString.h"
#include "core/results/ResultsModel.h"
#include "core/settings/SettingsStore.h"
#include "gui/app/Application.h"
#include "gui/login/LoginWindow.h"
#include "gui/search/SearchWindow.h"
#include "gui/shell/AppContext.h"
#include "gui/shell/Chooser.h"

namespace {

using fs::criteria::Criterion;

QString env(const char* name, const QString& fallback = QString()) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// The server's own port, for the set-up and the counters.
fs::ConnectionProfile directProfile(const QString& database) {
    return {env("FIELDSIFTER_BENCH_HOST", "127.0.0.1"), env("FIELDSIFTER_BENCH_USER"),
            env("FIELDSIFTER_BENCH_PASSWORD"), database, env("FIELDSIFTER_BENCH_PORT")};
}

// The port the floor and the search reach the server by: a relay's while a phase runs through
// one.
QString phasePort;

fs::ConnectionProfile profile(const QString& database) {
    fs::ConnectionProfile login = directProfile(database);
    if (!phasePort.isEmpty()) {
        login.port = phasePort;
    }
    return login;
}

ServerCounters serverCounters() {
    return ServerCounters::read(fs::BuildConnectionString(directProfile(QString())));
}

void exec(const QString& database, const QStringList& statements) {
    fs::db::Connection connection;
    connection.open(fs::BuildConnectionString(directProfile(database)));
    for (const QString& statement : statements) {
        fs::db::RecordSet ignored = connection.execute(statement);
    }
}

void recreate(const QString& database) {
    exec(QString(), {"DROP DATABASE IF EXISTS " + database,
                     "CREATE DATABASE " + database + " CHARACTER SET utf8mb4"});
}

// 8 mixed columns: varchar, int, decimal, datetime, text with NULLs, tabs (one row in a
// thousand) and CR LF, and non-ASCII city names.
void createMixedTable(const QString& database, qint64 rows) {
    recreate(database);
    exec(database, mixedTableStatements(rows));
}

QString tableName(int i) {
    return QStringLiteral("t%1").arg(i, 4, 10, QLatin1Char('0'));
}

// `tables` mixed tables t1, t2, ... of `rows` rows each.
void createMixedTables(const QString& database, int tables, qint64 rows) {
    recreate(database);
    for (int i = 1; i <= tables; ++i) {
        exec(database, mixedTableStatements(rows, QStringLiteral("t%1").arg(i)));
    }
}

void createManyTables(const QString& database, int tables) {
    recreate(database);
    QStringList statements;
    for (int i = 1; i <= tables; ++i) {
        statements << QStringLiteral(
                          "CREATE TABLE %1 (id INT PRIMARY KEY, name VARCHAR(40), "
                          "note TEXT)")
                          .arg(tableName(i))
                   << QStringLiteral(
                          "INSERT INTO %1 SELECT seq, CONCAT('name ', seq), "
                          "IF(seq = 7, 'a\\tb', 'plain') FROM seq_1_to_10")
                          .arg(tableName(i));
    }
    exec(database, statements);
}

// 200 columns: the id, 149 varchar and int columns and 50 TEXT columns.
void createWideTable(const QString& database, qint64 rows) {
    recreate(database);
    QStringList columns{"id INT PRIMARY KEY"};
    QStringList values{"seq"};
    for (int i = 1; i < 150; ++i) {
        if (i % 3 == 0) {
            columns << QStringLiteral("n%1 INT").arg(i);
            values << QStringLiteral("seq MOD %1").arg(i * 7);
        } else {
            columns << QStringLiteral("v%1 VARCHAR(12)").arg(i);
            values << QStringLiteral("CONCAT('v%1 ', seq MOD 997)").arg(i);
        }
    }
    for (int i = 1; i <= 50; ++i) {
        columns << QStringLiteral("x%1 TEXT").arg(i);
        values << QStringLiteral(
                      "IF(seq MOD 1000 = %1, CONCAT('tab\\t', seq), "
                      "CONCAT('text value number ', seq))")
                      .arg(i);
    }
    exec(database, {"CREATE TABLE w (" + columns.join(',') + ")",
                    QStringLiteral("INSERT INTO w SELECT %1 FROM seq_1_to_%2")
                        .arg(values.join(','))
                        .arg(rows)});
}

// How the sessions of this process and of the floor's client log in now. Against a server with
// TLS, the program uses TLS unless an option file says ssl-enforce=0.
SessionOptions sessionOptions;

void setSessionOptions(const SessionOptions& options) {
    sessionOptions = options;
    if (!useSessionOptions(options)) {
        std::fprintf(stderr, "cannot write the benchmark's option file\n");
        std::exit(1);
    }
}

// Seconds the mariadb client takes to run `statements` in one session, output to /dev/null;
// with the protocol's compression when `compressed`.
double clientSeconds(const QString& database, const QString& statements, bool compressed = false) {
    QProcess client;
    client.setStandardOutputFile(QProcess::nullDevice());
    const fs::ConnectionProfile login = profile(database);
    QStringList arguments{"--no-defaults", sessionOptions.plainText ? "--skip-ssl" : "--ssl",
                          "--quick", "--batch"};
    if (compressed) {
        arguments << "--compress";
    }
    arguments << QStringList{
        "-h",       login.server,          "-P",           login.port, "-u",
        login.user, "-p" + login.password, login.database, "-e",       statements};
    QElapsedTimer timer;
    timer.start();
    client.start("mariadb", arguments);
    if (!client.waitForFinished(-1) || client.exitCode() != 0) {
        std::fprintf(stderr, "mariadb client failed: %s\n",
                     client.readAllStandardError().constData());
    }
    return timer.elapsed() / 1000.0;
}

template <class Control>
Control& control(QWidget& window, const char* name) {
    auto* found = window.findChild<Control*>(QLatin1String(name));
    if (!found) {
        std::fprintf(stderr, "no control named %s\n", name);
        std::exit(1);
    }
    return *found;
}

struct SearchFigures {
    double seconds = 0;
    double growthMiB = 0;
    double stallMs = 0;
    qint64 hits = 0;
};

// One "Start Searching" over every table of the database the search window lists.
SearchFigures search(fs::SearchWindow& window, BenchUi& ui, Criterion criterion,
                     const QString& userText) {
    window.results().clearRows();
    fs::chooseRow(control<QComboBox>(window, "criterionChooser"), int(criterion) - 1);
    ui.promptAnswer = userText;
    ui.lastMessage.clear();
    QElapsedTimer sinceTick;
    double stall = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        stall = std::max(stall, sinceTick.nsecsElapsed() / 1e6 - 10.0);
        sinceTick.start();
    });
    malloc_trim(0);  // memory freed by earlier runs must not hide this run's growth
    const double before = currentMemoryMiB();
    resetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    tick.start();
    sinceTick.start();
    control<QPushButton>(window, "startButton").click();
    // The run works on its own thread; the window's events go on until it has shown its end.
    while (window.searching()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const double seconds = timer.elapsed() / 1000.0;
    tick.stop();
    const double growth = peakMemoryMiB() - before;
    if (ui.lastMessage != "Done.") {
        std::fprintf(stderr, "search ended with: %s\n", qPrintable(ui.lastMessage));
    }
    return {seconds, growth, std::max(stall, 0.0), window.results().rowTotal()};
}

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

Spread spread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

// A session status value of a session of this program, such as its cipher.
QString sessionStatus(const char* name) {
    fs::db::Connection connection;
    connection.open(fs::BuildConnectionString(directProfile(QString())));
    fs::db::RecordSet rows =
        connection.execute(QStringLiteral("SHOW SESSION STATUS LIKE '%1'").arg(name));
    return rows.eof() ? QString() : rows.field(1).text.toString();
}

// The cipher of a session of this program, or "plain text".
QString sessionCipher() {
    const QString cipher = sessionStatus("Ssl_cipher");
    return cipher.isEmpty() ? QStringLiteral("plain text") : cipher;
}

struct Phase {
    const char* key;
    QByteArray label;
    QString database;
    Criterion criterion;
    QString userText;
    QString floorStatements;
    const char* floorLabel;
    double target;    // the search's median may take at most this many times the floor's; 0: none
    QString counted;  // the table whose COUNT(*) the search runs first, timed alone; or empty
    qint64 expectedHits;
    bool tlsComparison = false;  // run once more in plain text and print what TLS costs
    int tables = 1;              // the tables it reads, for the figures per table
    // Each run also searches with the other compression choice and runs the floor compressed.
    bool compressionComparison = false;
    // The search runs in a child process under this locale, paired with one under C.
    const char* locale = nullptr;
    bool throughRelay = false;  // the floor and the search reach the server through the relay
    int runs = 0;               // 0: the benchmark's number
};

struct PhaseFigures {
    double search = 0;
    double floor = 0;
    double cpu = 0;  // the search's CPU seconds (user and system, this process)
};

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The program with its two windows, logged in to the benchmark's server.
class BenchProgram {
public:
    BenchProgram() : settings_(dir_.filePath("settings.conf")), program_(context_) {}

    void logIn() {
        fs::LoginWindow& login = program_.loginWindow();
        const fs::ConnectionProfile target = profile("fs_bench_1m");
        control<QLineEdit>(login, "serverEdit").setText(target.server);
        control<QLineEdit>(login, "userEdit").setText(target.user);
        control<QLineEdit>(login, "passwordEdit").setText(target.password);
        control<QLineEdit>(login, "databaseEdit").setText(target.database);
        control<QLineEdit>(login, "portEdit").setText(target.port);
        control<QPushButton>(login, "nextButton").click();
    }

    // Lists the tables of `database`, reached by the port the phase uses.
    void useDatabase(const QString& database) {
        control<QLineEdit>(program_.loginWindow(), "portEdit").setText(profile(database).port);
        control<QLineEdit>(program_.loginWindow(), "databaseEdit").setText(database);
        window().listTables();
    }

    SearchFigures search(Criterion criterion, const QString& userText) {
        return ::search(window(), ui, criterion, userText);
    }
    fs::SearchWindow& window() { return program_.searchWindow(); }

private:
    QTemporaryDir dir_;

public:
    BenchUi ui;

private:
    fs::SettingsStore settings_;
    fs::AppContext context_{ui, settings_, dir_.path(), 0};
    fs::Application program_;
};

// A search in a child process of this program under another locale: the program formats values
// by the system locale, which Qt reads once per process. The child logs in once and then runs a
// search for each request line ("database criterion user-text") and answers with its figures.
class LocaleWorker {
public:
    explicit LocaleWorker(const QByteArray& locale) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("FIELDSIFTER_BENCH_WORKER", "1");
        environment.insert("LC_ALL", locale);
        environment.insert("LANG", locale);
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(), QStringList());
    }
    ~LocaleWorker() {
        process_.closeWriteChannel();
        process_.waitForFinished(10'000);
    }

    SearchFigures search(const QString& database, Criterion criterion, const QString& userText) {
        process_.write(QStringLiteral("%1\t%2\t%3\n")
                           .arg(database)
                           .arg(int(criterion))
                           .arg(userText)
                           .toUtf8());
        while (!process_.canReadLine() && process_.waitForReadyRead(-1)) {
        }
        const QList<QByteArray> figures = process_.readLine().trimmed().split(' ');
        if (figures.size() != 4) {
            std::fprintf(stderr, "the %s search gave no figures\n",
                         qPrintable(process_.processEnvironment().value("LC_ALL")));
            return {};
        }
        return {figures[0].toDouble(), figures[1].toDouble(), figures[2].toDouble(),
                figures[3].toLongLong()};
    }

private:
    QProcess process_;
};

// The child's side of LocaleWorker.
int serveSearches() {
    BenchProgram program;
    program.logIn();
    QString database;
    char line[4096];
    while (std::fgets(line, sizeof line, stdin)) {
        const QStringList request = QString::fromUtf8(line).chopped(1).split('\t');
        if (request.size() != 3) {
            break;
        }
        if (request[0] != database) {
            database = request[0];
            program.useDatabase(database);
        }
        const SearchFigures figures = program.search(Criterion(request[1].toInt()), request[2]);
        std::printf("%.6f %.3f %.3f %lld\n", figures.seconds, figures.growthMiB, figures.stallMs,
                    static_cast<long long>(figures.hits));
        std::fflush(stdout);
    }
    return 0;
}

// What one read cost the server, per table.
struct Traffic {
    std::vector<double> bytes;
    std::vector<double> statements;  // per table
    std::vector<double> roundTrips;  // per table, through the relay only
};

// Where the phases read from and what they take off the counters.
struct PhaseContext {
    BenchProgram& program;
    ServerCounters overhead;
    DelayRelay* relay = nullptr;
    LocaleWorker* worker = nullptr;
};

// Runs `read` between two readings of the server's counters and the relay's round trips.
template <class Read>
auto counted(const Phase& phase, const PhaseContext& context, Traffic& traffic, Read read) {
    const ServerCounters before = serverCounters();
    const std::uint64_t tripsBefore = context.relay ? context.relay->roundTrips() : 0;
    auto result = read();
    const ServerCounters used = serverCounters() - before - context.overhead;
    traffic.bytes.push_back(double(used.bytesSent));
    traffic.statements.push_back(double(used.statements) / phase.tables);
    if (phase.throughRelay && context.relay) {
        traffic.roundTrips.push_back(double(context.relay->roundTrips() - tripsBefore) /
                                     phase.tables);
    }
    return result;
}

double megabytes(double bytes) {
    return bytes / 1e6;
}

const char* verdict(bool met) {
    return met ? "met" : "MISSED";
}

// Whether this process's sessions are compressed now.
bool sessionsCompressed() {
    return sessionStatus("Compression") == QLatin1String("ON");
}

PhaseFigures runPhase(const Phase& phase, int runs, PhaseContext& context) {
    if (phase.runs > 0) {
        runs = phase.runs;
    }
    phasePort =
        phase.throughRelay && context.relay ? QString::number(context.relay->port()) : QString();
    BenchProgram& program = context.program;
    program.useDatabase(phase.database);
    const bool compressed = sessionsCompressed();
    SessionOptions other = sessionOptions;
    other.compress = !compressed;
    const SessionOptions usual = sessionOptions;
    std::vector<double> floors;
    std::vector<double> searches;
    std::vector<double> growths;
    std::vector<double> counts;
    std::vector<double> cpus;
    std::vector<double> compressedFloors;
    std::vector<double> otherSearches;  // with the other compression choice, or under C
    Traffic floorTraffic;
    Traffic searchTraffic;
    Traffic compressedFloorTraffic;
    Traffic otherTraffic;
    double stall = 0;
    qint64 hits = 0;
    for (int run = 0; run < runs; ++run) {
        floors.push_back(counted(phase, context, floorTraffic, [&] {
            return clientSeconds(phase.database, phase.floorStatements);
        }));
        if (phase.compressionComparison) {
            compressedFloors.push_back(counted(phase, context, compressedFloorTraffic, [&] {
                return clientSeconds(phase.database, phase.floorStatements, true);
            }));
        }
        if (!phase.counted.isEmpty()) {
            counts.push_back(clientSeconds(phase.database, "SELECT COUNT(*) FROM (select * from " +
                                                               phase.counted + ") AS counted"));
        }
        const double cpuBefore = cpuSeconds();
        const SearchFigures figures = counted(phase, context, searchTraffic, [&] {
            return phase.locale && context.worker
                       ? context.worker->search(phase.database, phase.criterion, phase.userText)
                       : program.search(phase.criterion, phase.userText);
        });
        cpus.push_back(cpuSeconds() - cpuBefore);
        searches.push_back(figures.seconds);
        growths.push_back(figures.growthMiB);
        stall = std::max(stall, figures.stallMs);
        hits = figures.hits;
        if (phase.compressionComparison) {
            setSessionOptions(other);
        }
        if (phase.compressionComparison || phase.locale) {
            const SearchFigures again = counted(phase, context, otherTraffic, [&] {
                return program.search(phase.criterion, phase.userText);
            });
            otherSearches.push_back(again.seconds);
            setSessionOptions(usual);
        }
    }
    program.window().results().clearRows();
    phasePort.clear();
    const Spread f = spread(floors);
    const Spread s = spread(searches);
    const Spread g = spread(growths);
    std::printf(
        "%s%s (%d runs, %lld hits%s)\n", phase.label.constData(),
        phase.tlsComparison ? (sessionOptions.plainText ? ", plain text" : ", over TLS") : "", runs,
        static_cast<long long>(hits),
        hits == phase.expectedHits ? "" : ", WRONG: not the hits the data holds");
    std::printf("  floor:  %-40s median %7.3f s  (min %7.3f, max %7.3f)\n", phase.floorLabel,
                f.median, f.min, f.max);
    std::printf("  search: %-40s median %7.3f s  (min %7.3f, max %7.3f)\n",
                compressed ? "Start Searching, compressed" : "Start Searching", s.median, s.min,
                s.max);
    if (!counts.empty()) {
        const Spread c = spread(counts);
        std::printf(
            "  (the search's row count alone:           median %7.3f s  (min %7.3f, max "
            "%7.3f))\n",
            c.median, c.min, c.max);
    }
    const double ratio = s.median / f.median;
    if (phase.target > 0) {
        std::printf("  ratio %.2f x (target <= %.2f x: %s)", ratio, phase.target,
                    verdict(ratio <= phase.target));
    } else {
        std::printf("  ratio %.2f x (no target)", ratio);
    }
    std::printf(
        "  memory growth median %.1f MiB (max %.1f, target <= 30: %s)  longest stall %.0f ms "
        "(target <= 100: %s)\n",
        g.median, g.max, verdict(g.max <= 30), stall, verdict(stall <= 100));
    const double searchBytes = spread(searchTraffic.bytes).median;
    const double floorBytes = spread(floorTraffic.bytes).median;
    std::printf(
        "  server sent: search %.2f MB, floor %.2f MB (%.3f x); statements per table: search "
        "%.2f, floor %.2f\n",
        megabytes(searchBytes), megabytes(floorBytes), searchBytes / floorBytes,
        spread(searchTraffic.statements).median, spread(floorTraffic.statements).median);
    if (!searchTraffic.roundTrips.empty()) {
        std::printf("  round trips per table: search %.2f, floor %.2f\n",
                    spread(searchTraffic.roundTrips).median,
                    spread(floorTraffic.roundTrips).median);
    }
    if (phase.compressionComparison) {
        const Spread o = spread(otherSearches);
        const Spread cf = spread(compressedFloors);
        std::printf(
            "  compression: search %s %.3f s (min %.3f, max %.3f), %.2f MB sent; floor "
            "compressed %.3f s (min %.3f, max %.3f), %.2f MB sent\n",
            compressed ? "not compressed" : "compressed", o.median, o.min, o.max,
            megabytes(spread(otherTraffic.bytes).median), cf.median, cf.min, cf.max,
            megabytes(spread(compressedFloorTraffic.bytes).median));
    }
    if (phase.locale) {
        const Spread c = spread(otherSearches);
        const double localeRatio = s.median / c.median;
        std::printf(
            "  the same search under C: median %.3f s (min %.3f, max %.3f); %s / C %.2f x "
            "(target <= 1.1 x: %s)\n",
            c.median, c.min, c.max, phase.locale, localeRatio, verdict(localeRatio <= 1.1));
    }
    std::printf("\n");
    std::fflush(stdout);
    return {s.median, f.median, spread(cpus).median};
}

}  // namespace

// Seconds `fieldsifter search` takes for the all-tables search of `database` with `criterion`
// (its name on the command line), counting its hits; it reads the option files the window does.
double commandLineSeconds(const QString& database, const char* criterion) {
    QProcess program;
    program.setStandardOutputFile(QProcess::nullDevice());
    const fs::ConnectionProfile login = profile(database);
    QElapsedTimer timer;
    timer.start();
    program.start(
        QStringLiteral(FIELDSIFTER_PROGRAM),
        {"search", "--no-saved-login", "-h", login.server, "-P", login.port, "-u", login.user,
         "-p" + login.password, "-D", database, "--criterion", criterion, "--quiet"});
    if (!program.waitForFinished(-1) || program.exitCode() != 0) {
        std::fprintf(stderr, "fieldsifter search failed: %s\n",
                     program.readAllStandardError().constData());
    }
    return timer.elapsed() / 1000.0;
}

// (b) through the window against the same search from the command line, alternated run by run.
void windowAgainstCommandLine(const QByteArray& label, BenchProgram& program, int runs) {
    std::vector<double> windows;
    std::vector<double> commandLines;
    double stall = 0;
    for (int run = 0; run < runs; ++run) {
        commandLines.push_back(commandLineSeconds("fs_bench_1m", "tabs"));
        program.useDatabase("fs_bench_1m");
        const SearchFigures figures = program.search(Criterion::ContainingTabs, QString());
        windows.push_back(figures.seconds);
        stall = std::max(stall, figures.stallMs);
    }
    program.window().results().clearRows();
    const Spread w = spread(windows);
    const Spread c = spread(commandLines);
    const double ratio = w.median / c.median;
    std::printf("%s, the window against the command line (%d runs)\n", label.constData(), runs);
    std::printf("  fieldsifter search --quiet:  median %7.3f s  (min %7.3f, max %7.3f)\n", c.median,
                c.min, c.max);
    std::printf("  Start Searching:             median %7.3f s  (min %7.3f, max %7.3f)\n", w.median,
                w.min, w.max);
    std::printf(
        "  ratio %.2f x (target <= 1.10 x: %s)  longest stall %.0f ms (target <= 50: %s)\n\n",
        ratio, verdict(ratio <= 1.10), stall, verdict(stall <= 50));
    std::fflush(stdout);
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (env("FIELDSIFTER_BENCH_WORKER") == "1") {
        return serveSearches();
    }
    // A slow link: the server is reached over it and counts as elsewhere. Times over it vary
    // little (the link is the limit), so three runs do.
    const QString link = env("FIELDSIFTER_BENCH_LINK");
    const bool slowLink = !link.isEmpty();
    const bool quick = env("FIELDSIFTER_BENCH_QUICK") == "1";
    const int runs = quick || slowLink ? 3 : 5;
    const qint64 scale = quick ? 10 : 1;
    const qint64 rows1 = 1'000'000 / scale;
    const qint64 rows3 = 3'000'000 / scale;
    const int tables = int(2000 / scale);
    const qint64 wideRows = 50'000 / scale;
    const int mixedTables = 8;
    const qint64 mixedRows = 500'000 / scale;
    const QString only =
        env("FIELDSIFTER_BENCH_ONLY", slowLink ? "1m,tables" : "1m,3m,8t,tables,wide,de,delay,cli");
    const QStringList keys = only.split(',');

    if (env("FIELDSIFTER_BENCH_REUSE") != "1") {
        std::printf("Creating the tables...\n");
        std::fflush(stdout);
        QElapsedTimer timer;
        timer.start();
        if (keys.contains("1m") || keys.contains("de") || keys.contains("cli")) {
            createMixedTable("fs_bench_1m", rows1);
        }
        if (keys.contains("3m")) {
            createMixedTable("fs_bench_3m", rows3);
        }
        if (keys.contains("tables") || keys.contains("delay")) {
            createManyTables("fs_bench_tables", tables);
        }
        if (keys.contains("wide")) {
            createWideTable("fs_bench_wide", wideRows);
        }
        if (keys.contains("8t")) {
            createMixedTables("fs_bench_8t", mixedTables, mixedRows);
        }
        std::printf("  done in %.0f s\n\n", timer.elapsed() / 1000.0);
    }

    // Every session uses TLS when the server offers it; the plain runs say ssl-enforce=0. Over
    // the slow link the server is on this machine as far as the rule can tell, so the option
    // file asks for the compression the rule gives a server elsewhere.
    SessionOptions usual;
    if (slowLink) {
        usual.compress = true;
    }
    setSessionOptions(usual);
    BenchProgram program;
    program.logIn();
    std::printf("Baseline RSS after start-up: %.1f MiB\n\n", currentMemoryMiB());

    QStringList manySelects;
    for (int i = 1; i <= tables; ++i) {
        manySelects << "select * from " + tableName(i);
    }
    QStringList mixedSelects;
    for (int i = 1; i <= mixedTables; ++i) {
        mixedSelects << QStringLiteral("select * from t%1").arg(i);
    }
    const auto count = [](qint64 n) { return QString::number(n); };
    const QByteArray over = slowLink ? ", over " + link.toUtf8() : QByteArray();
    const QByteArray b1 = "(b) " + count(rows1).toUtf8() + " rows x 8, all tables, tabs";
    std::vector<Phase> phases = {
        {"1m", b1 + over, "fs_bench_1m", Criterion::ContainingTabs, QString(), "select * from t",
         "raw transfer", slowLink ? 0.15 : 0.8, "t", rows1 / 1000, !slowLink, 1, true},
        {"1m", "(c) " + count(rows1).toUtf8() + " rows x 8, all tables, user text \"name\"" + over,
         "fs_bench_1m", Criterion::ContainingUserText, "name", "select * from t", "raw transfer",
         slowLink ? 0.5 : 1.2, "t", rows1},
        {"3m", "(b) " + count(rows3).toUtf8() + " rows x 8, all tables, tabs" + over, "fs_bench_3m",
         Criterion::ContainingTabs, QString(), "select * from t", "raw transfer", 0.8, "t",
         rows3 / 1000},
        {"tables", count(tables).toUtf8() + " tables x 10 rows, all tables, tabs" + over,
         "fs_bench_tables", Criterion::ContainingTabs, QString(), manySelects.join(';'),
         "the same SELECTs in one session", slowLink ? 0 : 1.2, QString(), tables, false, tables},
        {"wide",
         "200 columns (50 TEXT) x " + count(wideRows).toUtf8() + " rows, all tables, tabs" + over,
         "fs_bench_wide", Criterion::ContainingTabs, QString(), "select * from w", "raw transfer",
         1.0, "w", wideRows / 1000 * 50},
        {"8t",
         count(mixedTables).toUtf8() + " tables x " + count(mixedRows).toUtf8() +
             " rows x 8, all tables, tabs" + over,
         "fs_bench_8t", Criterion::ContainingTabs, QString(), mixedSelects.join(';'),
         "mariadb, the same SELECTs one by one", slowLink ? 0 : 0.6, QString(),
         mixedTables * mixedRows / 1000, false, mixedTables},
        {"de", b1 + ", under de_DE" + over, "fs_bench_1m", Criterion::ContainingTabs, QString(),
         "select * from t", "raw transfer", 0, QString(), rows1 / 1000, false, 1, false,
         "de_DE.UTF-8"},
        {"delay",
         count(tables).toUtf8() + " tables x 10 rows behind 10 ms each way, all tables, tabs",
         "fs_bench_tables", Criterion::ContainingTabs, QString(), manySelects.join(';'),
         "mariadb, the same SELECTs one by one", 0.6, QString(), tables, false, tables, false,
         nullptr, true, 3},
    };
    PhaseContext context{
        program, ServerCounters::overhead(fs::BuildConnectionString(directProfile(QString())))};
    std::optional<DelayRelay> relay;
    if (keys.contains("delay")) {
        relay.emplace(quint16(directProfile(QString()).port.toUInt()),
                      std::chrono::milliseconds(10));
        if (relay->port() == 0) {
            std::fprintf(stderr, "the delaying relay could not listen\n");
            return 1;
        }
        context.relay = &*relay;
    }
    std::optional<LocaleWorker> worker;
    if (keys.contains("de")) {
        worker.emplace("de_DE.UTF-8");
        context.worker = &*worker;
    }

    const QString tlsCipher = sessionCipher();
    std::printf("Sessions: %s", qPrintable(tlsCipher));
    setSessionOptions({true, usual.compress});
    std::printf("; with ssl-enforce=0: %s\n", qPrintable(sessionCipher()));
    setSessionOptions(usual);
    std::printf("Compression: %s%s\n\n", sessionsCompressed() ? "on" : "off",
                slowLink ? " (the option file's compress: the rule's choice for a server "
                           "elsewhere)"
                         : " (the program's rule: the server is on this machine)");
    for (const Phase& phase : phases) {
        if (!keys.contains(phase.key)) {
            continue;
        }
        const PhaseFigures tls = runPhase(phase, runs, context);
        if (!phase.tlsComparison || tlsCipher == QLatin1String("plain text")) {
            continue;
        }
        setSessionOptions({true, usual.compress});
        Phase plainPhase = phase;
        plainPhase.compressionComparison = false;  // measured once is enough
        const PhaseFigures plain = runPhase(plainPhase, runs, context);
        setSessionOptions(usual);
        std::printf(
            "  what TLS costs: search %.3f s vs %.3f s plain (%+.0f %%), its CPU %.2f s "
            "vs %.2f s (%+.0f %%); floor %.3f s vs %.3f s (%+.0f %%)\n\n",
            tls.search, plain.search, (tls.search / plain.search - 1) * 100, tls.cpu, plain.cpu,
            (tls.cpu / plain.cpu - 1) * 100, tls.floor, plain.floor,
            (tls.floor / plain.floor - 1) * 100);
        std::fflush(stdout);
    }
    if (keys.contains("cli") && !slowLink) {
        windowAgainstCommandLine(b1, program, runs);
    }
    return 0;
}
