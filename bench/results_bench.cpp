// Times the results handling on a large results list: the clipboard copy and both saves.
//
// Needs no server. Optional: FIELDSIFTER_BENCH_ROWS (default 1000000). The list has four
// columns, like the all-tables search's.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>

#include "BenchUi.h"
#include "Measure.h"
#include "core/results/ResultsModel.h"
#include "core/results/ResultsText.h"
#include "gui/platform/QtUiServices.h"
#include "gui/results/ResultsActions.h"
#include "gui/shell/WindowPointer.h"

namespace {

// The peak is VmHWM since the last resetPeakMemory, so each line shows the peak of its own step;
// the fill step's peak counts from the process start.
void print(const char* what, double seconds, const QString& detail) {
    std::printf("%-34s %8.3f s   peak RSS %7.1f MiB   %s\n", what, seconds, peakMemoryMiB(),
                qPrintable(detail));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // A value that is not a number gives 0 rows.
    const qsizetype rows = qEnvironmentVariableIsSet("FIELDSIFTER_BENCH_ROWS")
                               ? qEnvironmentVariableIntValue("FIELDSIFTER_BENCH_ROWS")
                               : 1000000;

    QWidget window;
    fs::WindowPointer pointer(window);
    fs::ResultsModel results;
    BenchUi ui;
    const fs::ResultsActionContext context{ui, &window, pointer, results};
    QTemporaryDir dir;

    QElapsedTimer clock;
    clock.start();
    for (const char* header : {"Results", "Table Name", "Row", "Column"}) {
        results.addColumn(QLatin1String(header));
    }
    for (qsizetype row = 0; row < rows; ++row) {
        // row * 7919 % 100003 scatters the value numbers (row 2 gives 15838), and row % 13 spreads
        // the rows over 13 table names.
        results.appendRow({QStringLiteral("value %1 of the results").arg(row * 7919 % 100003),
                           QStringLiteral("table_%1").arg(row % 13), QString::number(row + 1),
                           QString::number(row % 8)});
    }
    print("fill the results list", clock.elapsed() / 1000.0,
          QStringLiteral("%1 rows x 4 columns").arg(rows));

    {
        // The block frees the rendered text before the copy is measured, so the copy's peak does
        // not include it.
        resetPeakMemory();
        clock.restart();
        const QString text = fs::resultsText(results, [&ui] { ui.yield(); });
        print("clipboard text (rendering only)", clock.elapsed() / 1000.0,
              QStringLiteral("%1 characters").arg(text.size()));
    }

    resetPeakMemory();
    clock.restart();
    // BenchUi keeps only the text's length and counts the messages, so the figure leaves out a
    // real clipboard's cost.
    fs::copyResultsToClipboard(context);
    print("Copy Results To Clipboard", clock.elapsed() / 1000.0,
          QStringLiteral("%1 characters, %2 message").arg(ui.clipboardChars).arg(ui.messages));

    const struct {
        const char* what;
        fs::ResultsFileFormat format;
        const char* name;
    } saves[] = {
        {"Save As Comma Delimited Text File", fs::ResultsFileFormat::CommaDelimited, "out.csv"},
        {"Save Results As Text File", fs::ResultsFileFormat::Text, "out.txt"},
    };
    for (const auto& save : saves) {
        // askSaveFileName returns saveName, so it must be set before each save.
        ui.saveName = dir.filePath(QLatin1String(save.name));
        resetPeakMemory();
        clock.restart();
        fs::saveResults(context, save.format);
        print(save.what, clock.elapsed() / 1000.0,
              QStringLiteral("%1 bytes").arg(QFileInfo(ui.saveName).size()));
    }
    return 0;
}
