// Times the search against the raw transfer of the same rows, phase by phase.
//
// Needs a MariaDB server (scripts/bench provides one) and these variables:
// FIELDSIFTER_BENCH_HOST, _PORT, _USER, _PASSWORD (an account that may create databases).
// FIELDSIFTER_BENCH_QUICK=1 uses a tenth of the rows and tables and three runs instead of five.
// FIELDSIFTER_BENCH_REUSE=1 keeps the databases of an earlier run; FIELDSIFTER_BENCH_ONLY picks
// phases by their keys ("1m,3m,tables,wide").
//
// Every phase alternates its floor (the `mariadb` client reading the same rows) with the search,
// run by run, and prints medians with min and max, the ratio of the medians, the growth of the
// resident memory during the search (high-water mark minus the size before) and the longest
// stall of the event loop during the search (the lateness of a 10 ms timer, which fires only
// when the search's yields process events). Against a server with TLS the (b) phase of 1 M rows
// runs twice, over TLS and in plain text, and prints what TLS costs.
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
#include <vector>

#include "BenchUi.h"
#include "Measure.h"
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

fs::ConnectionProfile profile(const QString& database) {
    return {env("FIELDSIFTER_BENCH_HOST", "127.0.0.1"), env("FIELDSIFTER_BENCH_USER"),
            env("FIELDSIFTER_BENCH_PASSWORD"), database, env("FIELDSIFTER_BENCH_PORT")};
}

void exec(const QString& database, const QStringList& statements) {
    fs::db::Connection connection;
    connection.open(fs::BuildConnectionString(profile(database)));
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
    exec(database,
         {"CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(40), code VARCHAR(16), qty INT, "
          "price DECIMAL(10,2), created DATETIME, note TEXT, city VARCHAR(30))",
          QStringLiteral(
              "INSERT INTO t SELECT seq, CONCAT('name ', seq), "
              "CONCAT('C', LPAD(seq MOD 100000, 6, '0')), seq MOD 1000, (seq MOD 100000) / 100, "
              "'2024-01-01 00:00:00' + INTERVAL seq SECOND, "
              "CASE WHEN seq MOD 10 = 0 THEN NULL "
              "WHEN seq MOD 1000 = 1 THEN CONCAT('tab\\there ', seq) "
              "WHEN seq MOD 1000 = 2 THEN CONCAT('line\\r\\nbreak ', seq) "
              "ELSE CONCAT('plain note ', seq) END, "
              "ELT(1 + seq MOD 4, 'Zürich', 'Köln', '東京', 'Lyon') FROM seq_1_to_%1")
              .arg(rows)});
}

QString tableName(int i) {
    return QStringLiteral("t%1").arg(i, 4, 10, QLatin1Char('0'));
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

// Seconds the mariadb client takes to run `statements` in one session, output to /dev/null.
// Whether the sessions of this process and of the floor's client go in plain text. Against a
// server with TLS, the program uses TLS unless an option file says ssl-enforce=0, which a HOME of
// the benchmark's own holds for the plain runs.
bool plainText = false;

void usePlainText(bool plain, const QString& plainHome, const QString& tlsHome) {
    plainText = plain;
    qputenv("HOME", (plain ? plainHome : tlsHome).toLocal8Bit());
}

double clientSeconds(const QString& database, const QString& statements) {
    QProcess client;
    client.setStandardOutputFile(QProcess::nullDevice());
    const fs::ConnectionProfile login = profile(database);
    QElapsedTimer timer;
    timer.start();
    client.start("mariadb", {"--no-defaults", plainText ? "--skip-ssl" : "--ssl", "--quick",
                             "--batch", "-h", login.server, "-P", login.port, "-u", login.user,
                             "-p" + login.password, login.database, "-e", statements});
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

// The cipher of a session of this program, or "plain text".
QString sessionCipher() {
    fs::db::Connection connection;
    connection.open(fs::BuildConnectionString(profile(QString())));
    fs::db::RecordSet rows = connection.execute("SHOW SESSION STATUS LIKE 'Ssl_cipher'");
    const QString cipher = rows.eof() ? QString() : rows.field(1).text.toString();
    return cipher.isEmpty() ? QStringLiteral("plain text") : cipher;
}

// The bytes the server has sent to all its clients so far.
qint64 serverBytesSent() {
    fs::db::Connection connection;
    connection.open(fs::BuildConnectionString(profile(QString())));
    fs::db::RecordSet rows = connection.execute("SHOW GLOBAL STATUS LIKE 'Bytes_sent'");
    return rows.eof() ? 0 : rows.field(1).text.toLongLong();
}

struct Phase {
    const char* key;
    QByteArray label;
    QString database;
    Criterion criterion;
    QString userText;
    QString floorStatements;
    const char* floorLabel;
    double target;
    QString counted;  // the table whose COUNT(*) the search runs first, timed alone; or empty
    qint64 expectedHits;
    // the search's median may take at most this many times the floor's
    bool tlsComparison = false;  // run once more in plain text and print what TLS costs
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

PhaseFigures runPhase(const Phase& phase, int runs, fs::LoginWindow& login,
                      fs::SearchWindow& window, BenchUi& ui) {
    control<QLineEdit>(login, "databaseEdit").setText(phase.database);
    window.listTables();
    std::vector<double> floors;
    std::vector<double> searches;
    std::vector<double> growths;
    std::vector<double> counts;
    std::vector<double> cpus;
    double stall = 0;
    qint64 hits = 0;
    qint64 floorBytes = 0;
    qint64 searchBytes = 0;
    for (int run = 0; run < runs; ++run) {
        const qint64 floorStart = serverBytesSent();
        floors.push_back(clientSeconds(phase.database, phase.floorStatements));
        floorBytes = serverBytesSent() - floorStart;
        if (!phase.counted.isEmpty()) {
            counts.push_back(clientSeconds(phase.database, "SELECT COUNT(*) FROM (select * from " +
                                                               phase.counted + ") AS counted"));
        }
        const qint64 searchStart = serverBytesSent();
        const double cpuBefore = cpuSeconds();
        const SearchFigures figures = search(window, ui, phase.criterion, phase.userText);
        cpus.push_back(cpuSeconds() - cpuBefore);
        searchBytes = serverBytesSent() - searchStart;
        searches.push_back(figures.seconds);
        growths.push_back(figures.growthMiB);
        stall = std::max(stall, figures.stallMs);
        hits = figures.hits;
    }
    window.results().clearRows();
    const Spread f = spread(floors);
    const Spread s = spread(searches);
    const Spread g = spread(growths);
    std::printf("%s%s (%d runs, %lld hits%s)\n", phase.label.constData(),
                phase.tlsComparison ? (plainText ? ", plain text" : ", over TLS") : "", runs,
                static_cast<long long>(hits),
                hits == phase.expectedHits ? "" : ", WRONG: not the hits the data holds");
    std::printf("  floor:  %-40s median %7.3f s  (min %7.3f, max %7.3f)\n", phase.floorLabel,
                f.median, f.min, f.max);
    std::printf("  search: %-40s median %7.3f s  (min %7.3f, max %7.3f)\n", "Start Searching",
                s.median, s.min, s.max);
    if (!counts.empty()) {
        const Spread c = spread(counts);
        std::printf(
            "  (the search's row count alone:           median %7.3f s  (min %7.3f, max "
            "%7.3f))\n",
            c.median, c.min, c.max);
    }
    std::printf("  bytes sent by the server: floor %.2f MB, search %.2f MB (%.3f x)\n",
                floorBytes / 1e6, searchBytes / 1e6, double(searchBytes) / double(floorBytes));
    const double ratio = s.median / f.median;
    std::printf(
        "  ratio %.2f x (target <= %.1f x: %s)  memory growth median %.1f MiB "
        "(max %.1f)  longest stall %.0f ms\n\n",
        ratio, phase.target, ratio <= phase.target ? "met" : "MISSED", g.median, g.max, stall);
    std::fflush(stdout);
    return {s.median, f.median, spread(cpus).median};
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const bool quick = env("FIELDSIFTER_BENCH_QUICK") == "1";
    const int runs = quick ? 3 : 5;
    const qint64 scale = quick ? 10 : 1;
    const qint64 rows1 = 1'000'000 / scale;
    const qint64 rows3 = 3'000'000 / scale;
    const int tables = int(2000 / scale);
    const qint64 wideRows = 50'000 / scale;
    const QString only = env("FIELDSIFTER_BENCH_ONLY", "1m,3m,tables,wide");
    const QStringList keys = only.split(',');

    QTemporaryDir settingsDir;
    BenchUi ui;
    fs::SettingsStore settings(settingsDir.filePath("settings.conf"));
    fs::AppContext context{ui, settings, settingsDir.path(), 0};

    if (env("FIELDSIFTER_BENCH_REUSE") != "1") {
        std::printf("Creating the tables...\n");
        std::fflush(stdout);
        QElapsedTimer timer;
        timer.start();
        if (keys.contains("1m")) {
            createMixedTable("fs_bench_1m", rows1);
        }
        if (keys.contains("3m")) {
            createMixedTable("fs_bench_3m", rows3);
        }
        if (keys.contains("tables")) {
            createManyTables("fs_bench_tables", tables);
        }
        if (keys.contains("wide")) {
            createWideTable("fs_bench_wide", wideRows);
        }
        std::printf("  done in %.0f s\n\n", timer.elapsed() / 1000.0);
    }

    fs::Application program(context);
    fs::LoginWindow& login = program.loginWindow();
    const fs::ConnectionProfile target = profile("fs_bench_1m");
    control<QLineEdit>(login, "serverEdit").setText(target.server);
    control<QLineEdit>(login, "userEdit").setText(target.user);
    control<QLineEdit>(login, "passwordEdit").setText(target.password);
    control<QLineEdit>(login, "databaseEdit").setText(target.database);
    control<QLineEdit>(login, "portEdit").setText(target.port);
    control<QPushButton>(login, "nextButton").click();
    fs::SearchWindow& window = program.searchWindow();
    std::printf("Baseline RSS after start-up: %.1f MiB\n\n", currentMemoryMiB());

    QStringList manySelects;
    for (int i = 1; i <= tables; ++i) {
        manySelects << "select * from " + tableName(i);
    }
    const auto count = [](qint64 n) { return QString::number(n); };
    const std::vector<Phase> phases = {
        {"1m", "(b) " + count(rows1).toUtf8() + " rows x 8, all tables, tabs", "fs_bench_1m",
         Criterion::ContainingTabs, QString(), "select * from t", "raw transfer", 1.0, "t",
         rows1 / 1000, true},
        {"1m", "(c) " + count(rows1).toUtf8() + " rows x 8, all tables, user text \"name\"",
         "fs_bench_1m", Criterion::ContainingUserText, "name", "select * from t", "raw transfer",
         1.8, "t", rows1},
        {"3m", "(b) " + count(rows3).toUtf8() + " rows x 8, all tables, tabs", "fs_bench_3m",
         Criterion::ContainingTabs, QString(), "select * from t", "raw transfer", 1.0, "t",
         rows3 / 1000},
        {"tables", count(tables).toUtf8() + " tables x 10 rows, all tables, tabs",
         "fs_bench_tables", Criterion::ContainingTabs, QString(), manySelects.join(';'),
         "the same SELECTs in one session", 2.5, QString(), tables},
        {"wide", "200 columns (50 TEXT) x " + count(wideRows).toUtf8() + " rows, all tables, tabs",
         "fs_bench_wide", Criterion::ContainingTabs, QString(), "select * from w", "raw transfer",
         1.5, "w", wideRows / 1000 * 50},
    };
    // Every session uses TLS when the server offers it; the plain runs say ssl-enforce=0.
    QTemporaryDir tlsHome;
    QTemporaryDir plainHome;
    QFile plainOptions(plainHome.filePath(".my.cnf"));
    if (!plainOptions.open(QIODevice::WriteOnly) ||
        plainOptions.write("[fieldsifter]\nssl-enforce=0\n") < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(plainOptions.fileName()));
        return 1;
    }
    plainOptions.close();
    usePlainText(false, plainHome.path(), tlsHome.path());
    const QString tlsCipher = sessionCipher();
    std::printf("Sessions: %s", qPrintable(tlsCipher));
    usePlainText(true, plainHome.path(), tlsHome.path());
    std::printf("; with ssl-enforce=0: %s\n\n", qPrintable(sessionCipher()));
    usePlainText(false, plainHome.path(), tlsHome.path());
    for (const Phase& phase : phases) {
        if (!keys.contains(phase.key)) {
            continue;
        }
        const PhaseFigures tls = runPhase(phase, runs, login, window, ui);
        if (!phase.tlsComparison || tlsCipher == QLatin1String("plain text")) {
            continue;
        }
        usePlainText(true, plainHome.path(), tlsHome.path());
        const PhaseFigures plain = runPhase(phase, runs, login, window, ui);
        usePlainText(false, plainHome.path(), tlsHome.path());
        std::printf(
            "  what TLS costs: search %.3f s vs %.3f s plain (%+.0f %%), its CPU %.2f s "
            "vs %.2f s (%+.0f %%); floor %.3f s vs %.3f s (%+.0f %%)\n\n",
            tls.search, plain.search, (tls.search / plain.search - 1) * 100, tls.cpu, plain.cpu,
            (tls.cpu / plain.cpu - 1) * 100, tls.floor, plain.floor,
            (tls.floor / plain.floor - 1) * 100);
        std::fflush(stdout);
    }
    return 0;
}
