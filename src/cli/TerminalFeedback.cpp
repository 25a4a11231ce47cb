/*
 * Redraws one progress line in place on standard error from the table, percent and pause state
 * that tableStarted, setProgress and showLoadPause store; warnings and failures erase that line
 * before printing a whole line. Polling in yield and waitingForServer turns a caught stop signal
 * into one stop request to the attached run.
 */
#include "cli/TerminalFeedback.h"

#include "cli/StopSignals.h"
#include "cli/Terminal.h"
#include "core/search/SearchRun.h"
#include "core/search/SearchThread.h"

namespace fs::cli {

void writeText(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // Flushed at once so a progress line, which has no line end, appears without waiting for more
    // output.
    std::fflush(stream);
}

void writeLine(std::FILE* stream, const QString& message) {
    writeText(stream, shownText(message, controlsOn(fileno(stream))) + QLatin1Char('\n'));
}

std::optional<QString> TerminalFeedback::askUserText(const QString& prompt) {
    Q_UNUSED(prompt);
    return std::nullopt;  // the command line gives the text before the run starts
}

void TerminalFeedback::checkSignals() {
    // Asks only once; before attach there is no run to stop.
    if (!stopAsked_ && StopSignals::caught() != 0 && run_) {
        stopAsked_ = true;
        run_->requestStop();
    }
}

void TerminalFeedback::setProgress(int percent) {
    percent_ = percent;
    writeProgress();
}

// The index is zero-based: index 0 with count 3 reads "table 1 of 3 (name)", and the percent
// restarts for the new table.
void TerminalFeedback::tableStarted(int index, int count, const QString& table) {
    // Progress goes to a terminal only: the name's control characters are shown, never obeyed.
    table_ = QStringLiteral("table %1 of %2 (%3)")
                 .arg(index + 1)
                 .arg(count)
                 .arg(visibleText(table, Escaped::Controls));
    percent_ = 0;
    writeProgress();
}

void TerminalFeedback::showLoadPause(const QString& reason) {
    pause_ = reason;
    writeProgress();
}

void TerminalFeedback::showSearching(bool searching) {
    if (!searching) {
        clearProgress();
    }
}

void TerminalFeedback::showMessage(const QString& text, MessageIcon icon) {
    // The endings ("Done.", "Search stopped.") are the command's to word; warnings are shown.
    if (icon == MessageIcon::Exclamation) {
        clearProgress();
        writeLine(stderr, QStringLiteral("fieldsifter search: ") + text);
    }
}

void TerminalFeedback::reportFailure(const FailureReport& failure) {
    ++failures_;
    // Erased first so the failure text starts on a clean line; the next progress update is drawn
    // on the line after it.
    clearProgress();
    writeLine(stderr, QStringLiteral("fieldsifter search: ") + failure.description);
}

void TerminalFeedback::writeProgress() {
    if (!showProgress_) {
        return;
    }
    // Carriage return and erase-line: the line is rewritten in place.
    QString line = QStringLiteral("\r\x1b[K");
    // For example "table 2 of 5 (orders): 40%, paused: reason" after the erase prefix; the pause
    // part stays until showLoadPause gets an empty reason.
    if (!table_.isEmpty()) {
        line += table_ + QStringLiteral(": ");
    }
    line += QString::number(percent_) + QLatin1Char('%');
    if (!pause_.isEmpty()) {
        line += QStringLiteral(", paused: ") + pause_;
    }
    writeText(stderr, line);
    progressShown_ = true;
}

void TerminalFeedback::clearProgress() {
    if (progressShown_) {
        writeText(stderr, QStringLiteral("\r\x1b[K"));
        progressShown_ = false;
    }
}

}  // namespace fs::cli
