#include "gui/results/ResultsActions.h"

#include <QScopeGuard>
#include <QStringList>

#include "core/AppTitle.h"
#include "core/report/ErrorReport.h"
#include "core/results/ResultsFile.h"
#include "core/results/ResultsModel.h"
#include "core/results/ResultsText.h"
#include "core/results/RowSelect.h"
#include "core/results/RowWatch.h"
#include "gui/platform/UiServices.h"
#include "gui/platform/WindowReports.h"
#include "gui/results/ResultsSteps.h"
#include "gui/shell/ProgramFiles.h"
#include "gui/shell/WindowPointer.h"

namespace fs {
namespace {

struct SaveKind {
    QStringList filters;
    MousePointer pointerAfter;
};

static_assert(kSaveCommaDelimitedSteps.lines == kSaveTextSteps.lines);
consteval int saveLine(std::string_view statement) {
    return kSaveCommaDelimitedSteps.line(statement);
}

// "*.*" matches every file only where every name has a dot; "*" matches every file anywhere.
const QString kAllFiles = QStringLiteral("All Files (*)");

SaveKind saveKind(ResultsFileFormat format) {
    if (format == ResultsFileFormat::CommaDelimited) {
        return {{QStringLiteral("Comma Delimited Files (*.csv)"), kAllFiles}, MousePointer::Arrow};
    }
    return {{QStringLiteral("Text Files (*.txt)"), kAllFiles}, MousePointer::Default};
}

// The first column of every row the list still holds, in list order. Rows removed meanwhile are
// reported once and left out; a file that cannot be written ends the save.
bool writeRows(const ResultsActionContext& context, ResultsFileWriter& writer,
               ErrorReport& report) {
    const RowWatch watch(context.results);
    CellBuffer buffer;
    for (qsizetype row = 0; row < watch.rows(); ++row) {
        context.ui.yield();
        if (!watch.readable(row)) {
            // Rows leave the list only all at once, so none of the rest is there either.
            report.report(saveLine("write"),
                          QStringLiteral("Rows of the results list were removed while it "
                                         "was being saved; they are left out of the file."));
            return true;
        }
        if (!report.step(saveLine("write"),
                         [&] { writer.addValue(context.results.cellText(row, 0, buffer)); })) {
            return false;
        }
    }
    return true;
}

}  // namespace

void CopyListToClipboard(const ResultsModel& list, UiServices& ui) {
    if (list.rowTotal() == 0) {
        return;
    }
    const QString text = resultsText(list, [&ui] { ui.yield(); });
    ui.setClipboardText(text);
}

void copyResultsToClipboard(const ResultsActionContext& context) {
    ErrorReport report(reportsTo(context.ui, context.window), kCopySteps);
    // After a failure the results have not been copied, so the message would be wrong.
    if (!report.step(kCopySteps.line("copy"),
                     [&] { CopyListToClipboard(context.results, context.ui); })) {
        return;
    }
    report.step(kCopySteps.line("message"), [&] {
        context.ui.showMessage(
            context.window,
            QStringLiteral("Results have been copied to the clipboard.\r\rClick a text area where "
                           "you normally type and press Ctrl+V to paste the clipboard."),
            kAppTitle);
    });
}

void saveResults(const ResultsActionContext& context, ResultsFileFormat format) {
    const SaveKind kind = saveKind(format);
    ErrorReport report =
        format == ResultsFileFormat::CommaDelimited
            ? ErrorReport(reportsTo(context.ui, context.window), kSaveCommaDelimitedSteps)
            : ErrorReport(reportsTo(context.ui, context.window), kSaveTextSteps);

    QString name;
    report.step(saveLine("askName"), [&] {
        name = context.ui.askSaveFileName(context.window, QStringLiteral("Save"), kind.filters);
    });
    if (name.isEmpty()) {
        return;
    }
    bool overwrite = true;
    report.step(saveLine("confirmOverwrite"), [&] {
        if (FileExists(name)) {
            overwrite = context.ui.showMessage(
                            context.window,
                            QStringLiteral("Are you sure you wish to overwrite ") + name +
                                QStringLiteral(" ?"),
                            kAppTitle, UiServices::Buttons::YesNo) == UiServices::Answer::Yes;
        }
    });
    if (!overwrite) {
        return;
    }

    context.pointer.set(MousePointer::Hourglass);
    const auto pointerBack = qScopeGuard([&] { context.pointer.set(kind.pointerAfter); });
    // Each failure of the file is reported once and ends the save; the file is left as it was.
    ResultsFileWriter writer(name, format);
    if (!report.step(saveLine("open"), [&] { writer.open(); })) {
        return;
    }
    if (!writeRows(context, writer, report)) {
        return;
    }
    report.step(saveLine("commit"), [&] { writer.commit(); });
}

void copySelectForHits(const ResultsActionContext& context, const std::vector<qsizetype>& rows) {
    if (rows.empty()) {
        return;
    }
    context.ui.setClipboardText(selectStatements(context.results.hits(), rows));
}

void clearResults(const ResultsActionContext& context) {
    ErrorReport report(reportsTo(context.ui, context.window), kClearSteps);
    report.step(kClearSteps.line("clear"), [&] { context.results.clearRows(); });
}

}  // namespace fs
