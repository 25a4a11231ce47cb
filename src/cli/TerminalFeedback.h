#pragma once

#include <QString>
#include <cstdio>

#include "core/search/SearchFeedback.h"

namespace fs {
class SearchThread;
}

namespace fs::cli {

// A search run's feedback on a terminal: progress on standard error while it is a terminal,
// failures there always, and a stop when SIGINT or SIGTERM arrives (see StopSignals).
class TerminalFeedback final : public SearchFeedback {
public:
    explicit TerminalFeedback(bool showProgress) : showProgress_(showProgress) {}
    ~TerminalFeedback() override { clearProgress(); }

    // The run a signal stops; before it starts.
    void attach(SearchThread* run) { run_ = run; }
    int failureCount() const { return failures_; }

    std::optional<QString> askUserText(const QString& prompt) override;
    void setPointer(MousePointer) override {}
    void setProgress(int percent) override;
    void tableStarted(int index, int count, const QString& table) override;
    void showSearching(bool searching) override;
    void showMessage(const QString& text, MessageIcon icon) override;
    void reportFailure(const FailureReport& failure) override;
    void yield() override { checkSignals(); }
    void waitingForServer() override { checkSignals(); }
    void showLoadPause(const QString& reason) override;

private:
    void checkSignals();
    void writeProgress();
    void clearProgress();

    bool showProgress_;
    SearchThread* run_ = nullptr;
    bool stopAsked_ = false;
    QString table_;
    int percent_ = 0;
    QString pause_;  // why the run pauses, while it does
    bool progressShown_ = false;
    int failures_ = 0;
};

// Writes `text` to a standard stream as the locale encodes it.
void writeText(std::FILE* stream, const QString& text);
// Writes a message and a line end to a standard stream; where the stream is a terminal, the
// control characters in the message (names and texts the server sent) are shown as escapes.
void writeLine(std::FILE* stream, const QString& message);

}  // namespace fs::cli
