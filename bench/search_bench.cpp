// Times the search against the raw transfer of the same rows.
//
// Needs a MariaDB server (scripts/bench provides one) and
// these variables: FIELDSIFTER_BENCH_HOST, _PORT, _USER, _PASSWORD (an account that may create a
// database). Optional: FIELDSIFTER_BENCH_ROWS (default 1000000).
//
// (a) `mariadb --quick --batch -e 'select * from t'` to /dev/null: the floor.
// (b) the all-tables search with a criterion that hits rarely (tabs: one record in a thousand).
// (c) the same with a criterion that hits one value in every record.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "BenchUi.h"
#include "Measure.h"
#include "app/Application.h"
#include "connection/ConnectionString.h"
#include "connection/LoginWindow.h"
#include "platform/SettingsStore.h"
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"
#include "results/ResultsModel.h"
#include "search/SearchWindow.h"
#include "search/criteria/Criterion.h"
#include "shell/AppContext.h"
#include "shell/Chooser.h"

namespace {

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

void createTable(qint64 rows) {
    exec(QString(), {"DROP DATABASE IF EXISTS fieldsifter_bench",
                     "CREATE DATABASE fieldsifter_bench CHARACTER SET utf8mb4"});
    exec("fieldsifter_bench",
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

struct Figures {
    double seconds = 0;
    double peakMiB = 0;
    qint64 hits = 0;
};

Figures rawTransfer() {
    QProcess client;
    client.setStandardOutputFile(QProcess::nullDevice());
    const fs::ConnectionProfile login = profile("fieldsifter_bench");
    QElapsedTimer timer;
    timer.start();
    client.start("mariadb",
                 {"--no-defaults", "--quick", "--batch", "-h", login.server, "-P", login.port, "-u",
                  login.user, "-p" + login.password, login.database, "-e", "select * from t"});
    if (!client.waitForFinished(-1) || client.exitCode() != 0) {
        std::fprintf(stderr, "mariadb client failed: %s\n",
                     client.readAllStandardError().constData());
    }
    return Figures{timer.elapsed() / 1000.0, 0, 0};
}

// Every value of the table fetched and decoded by the access layer, with no search at all: what
// the driver itself costs.
Figures walk() {
    resetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    fs::db::Connection connection;
    connection.open(fs::BuildConnectionString(profile("fieldsifter_bench")));
    fs::db::RecordSet records;
    records.open("select * from `t`", connection);
    qint64 characters = 0;
    for (; !records.eof(); records.moveNext()) {
        for (int i = 0; i < records.fieldCount(); ++i) {
            characters += records.field(i).text.size();
        }
    }
    return Figures{timer.elapsed() / 1000.0, peakMemoryMiB(), 0};
}

// The control of `window` with the object name `name`.
template <class Control>
Control& control(QWidget& window, const char* name) {
    auto* found = window.findChild<Control*>(QLatin1String(name));
    if (!found) {
        std::fprintf(stderr, "no control named %s\n", name);
        std::exit(1);
    }
    return *found;
}

Figures search(fs::Application& program, BenchUi& ui, fs::criteria::Criterion criterion,
               const QString& userText) {
    fs::SearchWindow& window = program.searchWindow();
    window.results().clearRows();
    fs::chooseRow(control<QComboBox>(window, "criterionChooser"), int(criterion) - 1);
    ui.promptAnswer = userText;
    resetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    control<QPushButton>(window, "startButton").click();
    const double seconds = timer.elapsed() / 1000.0;
    if (ui.lastMessage != "Done.") {
        std::fprintf(stderr, "search ended with: %s\n", qPrintable(ui.lastMessage));
    }
    return Figures{seconds, peakMemoryMiB(), window.results().rowTotal()};
}

void print(const char* label, const Figures& figures, qint64 rows, const Figures& floor) {
    std::printf("%-44s %8.2f s %12.0f rows/s", label, figures.seconds, rows / figures.seconds);
    if (figures.peakMiB > 0) {
        std::printf("  peak RSS %7.1f MiB", figures.peakMiB);
    }
    if (floor.seconds > 0 && &figures != &floor) {
        std::printf("  ratio to (a) %5.2f", figures.seconds / floor.seconds);
    }
    if (figures.hits > 0) {
        std::printf("  hits %lld", static_cast<long long>(figures.hits));
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const qint64 rows = env("FIELDSIFTER_BENCH_ROWS", "1000000").toLongLong();
    QTemporaryDir settingsDir;
    BenchUi ui;
    fs::SettingsStore settings(settingsDir.filePath("settings.conf"));
    fs::AppContext context{ui, settings, settingsDir.path(), 0};

    std::printf("Creating a table of %lld rows x 8 columns...\n", static_cast<long long>(rows));
    std::fflush(stdout);
    // FIELDSIFTER_BENCH_REUSE=1 keeps the table of an earlier run (for profiling).
    if (env("FIELDSIFTER_BENCH_REUSE") != "1") {
        createTable(rows);
    }

    fs::Application program(context);
    fs::LoginWindow& login = program.loginWindow();
    const fs::ConnectionProfile target = profile("fieldsifter_bench");
    control<QLineEdit>(login, "serverEdit").setText(target.server);
    control<QLineEdit>(login, "userEdit").setText(target.user);
    control<QLineEdit>(login, "passwordEdit").setText(target.password);
    control<QLineEdit>(login, "databaseEdit").setText(target.database);
    control<QLineEdit>(login, "portEdit").setText(target.port);
    control<QPushButton>(login, "nextButton").click();
    std::printf("Baseline RSS after start-up: %.1f MiB\n", currentMemoryMiB());

    // FIELDSIFTER_BENCH_ONLY (for profiling) picks phases by letter: "c" runs only (c).
    const QString only = env("FIELDSIFTER_BENCH_ONLY", "awbc");
    const Figures floor = only.contains('a') ? rawTransfer() : Figures{};
    if (only.contains('a')) {
        print("(a) mariadb --quick --batch", floor, rows, floor);
    }
    if (only.contains('w')) {
        print("    access layer alone: fetch every value", walk(), rows, floor);
    }
    using fs::criteria::Criterion;
    if (only.contains('b')) {
        const Figures rare = search(program, ui, Criterion::ContainingTabs, QString());
        print("(b) all tables, tabs (rare hits)", rare, rows, floor);
    }
    if (only.contains('c')) {
        const Figures dense = search(program, ui, Criterion::ContainingUserText, "name");
        print("(c) all tables, \"name\" (one hit per record)", dense, rows, floor);
    }
    return 0;
}
