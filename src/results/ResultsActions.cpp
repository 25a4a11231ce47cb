#include "results/ResultsActions.h"

#include <QScopeGuard>
#include <QStringList>

#include "platform/UiServices.h"
#include "results/ResultsFile.h"
#include "results/ResultsModel.h"
#include "results/ResultsText.h"
#include "results/RowWatch.h"
#include "shell/AppContext.h"
#include "shell/ErrorReport.h"
#include "shell/ProgramFiles.h"
#include "shell/WindowPointer.h"

namespace fs {
namespace {

struct SaveKind {
    QStringList filters;
    MousePointer pointerAfter;
};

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
    for (qsizetype row = 0; row < watch.rows(); ++row) {
        context.ui.yield();
        if (!watch.readable(row)) {
            // Rows leave the list only all at once, so none of the rest is there either.
            report.report(108, QStringLiteral("Rows of the results list were removed while it "
                                              "was being saved; they are left out of the file."));
            return true;
        }
        if (!report.step(108, [&] { writer.addValue(context.results.cell(row, 0)); })) {
            return false;
        }
    }
    return true;
}

}  // namespace

void copyResultsToClipboard(const ResultsActionContext& context) {
    ErrorReport report(context.ui, context.window, context.location);
    // After a failure the results have not been copied, so the message would be wrong.
    if (!report.step(100, [&] { CopyListToClipboard(context.results, context.ui); })) {
        return;
    }
    report.step(102, [&] {
        context.ui.showMessage(
            context.window,
            QStringLiteral("Results have been copied to the clipboard.\r\rClick a text area where "
                           "you normally type and press Ctrl+V to paste the clipboard."),
            kAppTitle);
    });
}

void saveResults(const ResultsActionContext& context, ResultsFileFormat format) {
    const SaveKind kind = saveKind(format);
    ErrorReport report(context.ui, context.window, context.location);

    QString name;
    report.step(100, [&] {
        name = context.ui.askSaveFileName(context.window, QStringLiteral("Save"), kind.filters);
    });
    if (name.isEmpty()) {
        return;
    }
    bool overwrite = true;
    report.step(102, [&] {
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
    if (!report.step(106, [&] { writer.open(); })) {
        return;
    }
    if (!writeRows(context, writer, report)) {
        return;
    }
    report.step(110, [&] { writer.commit(); });
}

void clearResults(const ResultsActionContext& context) {
    ErrorReport report(context.ui, context.window, context.location);
    report.step(100, [&] { context.results.clearRows(); });
}

}  // namespace fs
