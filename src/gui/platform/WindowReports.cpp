/*
 * Turns failure reports and notices into message boxes shown through UiServices.
 */
#include "gui/platform/WindowReports.h"

#include "core/AppTitle.h"
#include "core/ProgramEnd.h"
#include "gui/platform/UiServices.h"

namespace fs {

ReportSink reportsTo(UiServices& ui, QWidget* window) {
    // The sink keeps a reference to ui, so that service must outlive every copy of the returned
    // function.
    return [&ui, window](const FailureReport& failure) {
        if (programEnding()) {
            return;  // the windows are gone; a loop unwinding after its wait says nothing
        }
        ui.showMessage(window, errorReportText(failure), QStringLiteral("Application Error"),
                       UiServices::Buttons::Ok, UiServices::Icon::Exclamation);
    };
}

std::function<void(const QString&)> noticesTo(UiServices& ui) {
    return [&ui](const QString& text) {
        // A null parent ties the notice to no window.
        ui.showMessage(nullptr, text, kAppTitle, UiServices::Buttons::Ok,
                       UiServices::Icon::Information);
    };
}

}  // namespace fs
