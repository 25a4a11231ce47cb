/*
 * Builds the text of the standard error report and hands each failure of a handler to its sink,
 * counting every one that arrives before silence.
 */
#include "core/report/ErrorReport.h"

namespace fs {

QString errorReportText(const QString& description, const QString& location, int line) {
    return description + QStringLiteral("\r\nin Sifterbox11/7/2013.") + location +
           QStringLiteral(" at line ") + QString::number(line) +
           QStringLiteral("\r\rPlease email screenshot of this message to ") +
           QLatin1String(kSupportAddress);
}

QString errorReportText(const FailureReport& failure) {
    return errorReportText(failure.description, failure.location, failure.line);
}

void ErrorReport::report(int line, const QString& description) {
    // Once silenced, failures are neither counted nor passed on, so reportCount keeps the number
    // reached before.
    if (silenced_) {
        return;
    }
    ++reportCount_;
    // Without a sink, a failure is still counted.
    if (sink_) {
        sink_(FailureReport{location_, line, description});
    }
}

}  // namespace fs
