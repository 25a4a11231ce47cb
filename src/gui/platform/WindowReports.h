#pragma once

#include "core/report/ErrorReport.h"

class QWidget;

namespace fs {

class UiServices;

// Error reports as the windows show them: a message box titled "Application Error" with the
// exclamation icon, over `window`. Once the program is ending nothing is shown any more.
ReportSink reportsTo(UiServices& ui, QWidget* window);

// A notice from outside any window (settings that cannot be saved) as an information message.
std::function<void(const QString&)> noticesTo(UiServices& ui);

}  // namespace fs
