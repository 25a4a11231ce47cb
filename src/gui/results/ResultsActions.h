#pragma once

#include <QString>
#include <vector>

#include "core/results/ResultsFileFormat.h"

class QWidget;

namespace fs {

class ResultsModel;
class UiServices;
class WindowPointer;

// What the results buttons of the search window act on.
struct ResultsActionContext {
    UiServices& ui;
    QWidget* window;
    WindowPointer& pointer;
    ResultsModel& results;
};

// "Copy Results To Clipboard".
void copyResultsToClipboard(const ResultsActionContext& context);
// "Save As Comma Delimited Text File" and "Save Results As Text File".
void saveResults(const ResultsActionContext& context, ResultsFileFormat format);
// "Copy SELECT for selected hits": statements for the rows of the hits at `rows` (sorted) on the
// clipboard; the clipboard stays as it is when no row is selected.
void copySelectForHits(const ResultsActionContext& context, const std::vector<qsizetype>& rows);
// "Clear List".
void clearResults(const ResultsActionContext& context);

// Puts the results' aligned text on the clipboard; leaves the clipboard untouched when the list
// has no rows.
void CopyListToClipboard(const ResultsModel& list, UiServices& ui);

}  // namespace fs
