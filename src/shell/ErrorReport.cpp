#include "shell/ErrorReport.h"

#include "platform/UiServices.h"
#include "shell/ProgramEnd.h"

namespace fs {

QString errorReportText(const QString& description, const QString& location, int line) {
    return description + QStringLiteral("\r\nin Sifterbox11/7/2013.") + location +
           QStringLiteral(" at line ") + QString::number(line) +
           QStringLiteral("\r\rPlease email screenshot of this message to ") +
           QLatin1String(kSupportAddress);
}

void ErrorReport::report(int line, const QString& description) {
    if (silenced_) {
        return;
    }
    ++reportCount_;
    if (programEnding()) {
        return;  // the windows are gone; a loop unwinding after its wait was given up says nothing
    }
    ui_.showMessage(parent_, errorReportText(description, location_, line),
                    QStringLiteral("Application Error"), UiServices::Buttons::Ok,
                    UiServices::Icon::Exclamation);
}

}  // namespace fs
