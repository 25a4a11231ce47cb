// The "8 M hits" phase: an all-tables "Find record(s) not containing tab(s)" over 1 M rows x 8
// columns lists nearly every cell, then the list is copied and saved both ways. Run once as it
// is and once with the accessibility bridge active and a client listening (scripts/bench runs
// it both ways).
//
// Needs a MariaDB server and FIELDSIFTER_BENCH_HOST, _PORT, _USER, _PASSWORD, as search_bench.
// FIELDSIFTER_BENCH_QUICK=1 uses a tenth of the rows; FIELDSIFTER_BENCH_REUSE=1 keeps the table
// of an earlier run, and FIELDSIFTER_BENCH_CREATE_ONLY=1 only creates it (so that the server's
// writing it out does not slow the first measured run). FIELDSIFTER_BENCH_LABEL names the run
// in the output, and FIELDSIFTER_BENCH_BASELINE_SECONDS (the search time of the run without the
// bridge) makes the run print its ratio to it.
#include <malloc.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <cstdio>
#include <functional>

#include "BenchUi.h"
#include "Measure.h"
#include "MixedTable.h"
#include "core/criteria/Criterion.h"
#include "core/db/Connection.h"
#include "core/db/RecordSet.h"
#include "core/login/ConnectionString.h"
#include "core/results/ResultsModel.h"
#include "core/settings/SettingsStore.h"
#include "gui/app/Application.h"
#include "gui/login/LoginWindow.h"
#include "gui/platform/QtUiServices.h"
#include "gui/search/SearchWindow.h"
#include "gui/shell/AppContext.h"
#include "gui/shell/Chooser.h"

namespace {

using fs::criteria::Criterion;

const QString kDatabase = QStringLiteral("fs_bench_hits");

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

// The mixed table of search_bench: 8 columns, NULLs, a tab in one row of a thousand.
void createTable(qint64 rows) {
    exec(QString(), {"DROP DATABASE IF EXISTS " + kDatabase,
                     "CREATE DATABASE " + kDatabase + " CHARACTER SET utf8mb4"});
    exec(kDatabase, mixedTableStatements(rows));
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

const char* verdict(bool met) {
    return met ? "met" : "MISSED";
}

// Runs `act` and returns the seconds until it returns, with the growth of the resident memory
// meanwhile.
std::pair<double, double> measure(const std::function<void()>& act) {
    malloc_trim(0);
    const double before = currentMemoryMiB();
    resetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    act();
    return {timer.elapsed() / 1000.0, peakMemoryMiB() - before};
}

std::pair<double, double> press(QPushButton& button) {
    return measure([&button] { button.click(); });
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const bool quick = env("FIELDSIFTER_BENCH_QUICK") == "1";
    const qint64 rows = quick ? 100'000 : 1'000'000;
    const QString label = env("FIELDSIFTER_BENCH_LABEL", "without the accessibility bridge");

    if (env("FIELDSIFTER_BENCH_REUSE") != "1") {
        createTable(rows);
    }
    if (env("FIELDSIFTER_BENCH_CREATE_ONLY") == "1") {
        return 0;
    }

    QTemporaryDir dir;
    BenchUi ui;
    fs::SettingsStore settings(dir.filePath("settings.conf"));
    fs::AppContext context{ui, settings, dir.path(), 0};
    fs::Application program(context);
    fs::LoginWindow& login = program.loginWindow();
    const fs::ConnectionProfile target = profile(kDatabase);
    control<QLineEdit>(login, "serverEdit").setText(target.server);
    control<QLineEdit>(login, "userEdit").setText(target.user);
    control<QLineEdit>(login, "passwordEdit").setText(target.password);
    control<QLineEdit>(login, "databaseEdit").setText(target.database);
    control<QLineEdit>(login, "portEdit").setText(target.port);
    control<QPushButton>(login, "nextButton").click();
    fs::SearchWindow& window = program.searchWindow();
    fs::chooseRow(control<QComboBox>(window, "criterionChooser"),
                  int(Criterion::NotContainingTabs) - 1);
    control<QWidget>(window, "resultsView").setFocus();
    if (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")) {
        // The bridge connects to the accessibility bus in the background, then asks which
        // events its listeners want.
        QElapsedTimer waited;
        waited.start();
        while ((!QAccessible::isActive() && waited.elapsed() < 10000) || waited.elapsed() < 500) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }

    std::printf("8 M hits (%lld rows x 8, all tables, not containing tabs), %s%s\n",
                static_cast<long long>(rows), qPrintable(label),
                QAccessible::isActive() ? " (bridge active)" : " (bridge inactive)");
    // The search works on its own thread: the press returns at once, the run's end later.
    const auto [searchSeconds, searchGrowth] = measure([&window] {
        control<QPushButton>(window, "startButton").click();
        while (window.searching()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    });
    const qint64 hits = window.results().rowTotal();
    const double bytesPerHit = hits > 0 ? searchGrowth * 1024 * 1024 / double(hits) : 0;
    // Every cell but the notes with a tab (one row in a thousand); NULL has none either.
    const qint64 expected = rows * 8 - rows / 1000;
    std::printf(
        "  search: %7.3f s  memory growth %7.1f MiB (%.0f bytes a hit)  %lld hits%s  "
        "ending \"%s\"\n",
        searchSeconds, searchGrowth, bytesPerHit, static_cast<long long>(hits),
        hits == expected ? "" : " (WRONG: not the hits the data holds)",
        qPrintable(ui.lastMessage));
    const double scale = double(rows) / 1'000'000;
    const double baseline = env("FIELDSIFTER_BENCH_BASELINE_SECONDS").toDouble();
    if (baseline > 0) {
        const double ratio = searchSeconds / baseline;
        std::printf("  with the bridge %.2f x the search without (target <= 2 x: %s)\n", ratio,
                    verdict(ratio <= 2.0));
    } else {
        std::printf("  targets at this size: <= %.1f s: %s, <= %.0f MiB growth: %s\n", 4 * scale,
                    verdict(searchSeconds <= 4 * scale), 1024 * scale,
                    verdict(searchGrowth <= 1024 * scale));
    }
    std::printf("SEARCH_SECONDS=%.3f\n", searchSeconds);

    const auto [copySeconds, copyGrowth] = press(control<QPushButton>(window, "copyButton"));
    std::printf(
        "  Copy Results To Clipboard          %7.3f s  growth %7.1f MiB  %lld characters "
        "(target <= %.1f s: %s)\n",
        copySeconds, copyGrowth, static_cast<long long>(ui.clipboardChars), 3 * scale,
        verdict(copySeconds <= 3 * scale));
    const struct {
        const char* caption;
        const char* button;
        const char* name;
    } saves[] = {
        {"Save As Comma Delimited Text File", "saveCommaDelimitedButton", "hits.csv"},
        {"Save Results As Text File", "saveTextButton", "hits.txt"},
    };
    for (const auto& save : saves) {
        ui.saveName = dir.filePath(QLatin1String(save.name));
        const auto [seconds, growth] = press(control<QPushButton>(window, save.button));
        std::printf("  %-34s %7.3f s  growth %7.1f MiB  %lld bytes (target <= %.1f s: %s)\n",
                    save.caption, seconds, growth,
                    static_cast<long long>(QFileInfo(ui.saveName).size()), 3 * scale,
                    verdict(seconds <= 3 * scale));
    }
    // The statements that return the rows of every hit, as the list's menu copies them.
    auto& view = control<QTreeView>(window, "resultsView");
    view.selectAll();
    QAction* copySelect = view.actions().value(0);
    if (copySelect) {
        const auto [seconds, growth] = measure([copySelect] { copySelect->trigger(); });
        std::printf("  %-34s %7.3f s  growth %7.1f MiB  %lld characters (no target set)\n",
                    "Copy SELECT for selected hits, all", seconds, growth,
                    static_cast<long long>(ui.clipboardChars));
    }
    std::fflush(stdout);
    return 0;
}
