#pragma once

#include <QString>

#include "results/ResultsFileFormat.h"

class QWidget;

namespace fs {

class ResultsModel;
class UiServices;
class WindowPointer;

// What the results buttons of the search window act on, and the location their error reports
// name.
struct ResultsActionContext {
    UiServices& ui;
    QWidget* window;
    WindowPointer& pointer;
    ResultsModel& results;
    QString location;
};

// "Copy Results To Clipboard".
void copyResultsToClipboard(const ResultsActionContext& context);
// "Save As Comma Delimited Text File" and "Save Results As Text File".
void saveResults(const ResultsActionContext& context, ResultsFileFormat format);
// "Clear List".
void clearResults(const ResultsActionContext& context);

}  // namespace fs
