#pragma once

#include <QString>
#include <optional>

#include "core/feedback/MousePointer.h"
#include "core/report/ErrorReport.h"
#include "core/results/HitSink.h"

namespace fs {

enum class MessageIcon { None, Exclamation };

// What a search run needs from the front end it runs for: somewhere to show progress, pointer,
// messages and failures, and the user-specified characters when it must ask for them. Every
// call comes on the run's own thread (see SearchThread); a front end with windows hands each on
// to its own thread (BackgroundSearch).
class SearchFeedback {
public:
    virtual ~SearchFeedback() = default;

    // The prompt's text (the title is the program's); nullopt when the user cancelled.
    virtual std::optional<QString> askUserText(const QString& prompt) = 0;
    virtual void setPointer(MousePointer pointer) = 0;
    // Percent of the current table's records.
    virtual void setProgress(int percent) = 0;
    // Each table of an all-tables search as it starts, `index` counting from 0.
    virtual void tableStarted(int index, int count, const QString& table) {
        Q_UNUSED(index);
        Q_UNUSED(count);
        Q_UNUSED(table);
    }
    // Whether a run is searching and can be stopped.
    virtual void showSearching(bool searching) = 0;
    // "Done.", "Search stopped.", "No fields selected.": the run's endings.
    virtual void showMessage(const QString& text, MessageIcon icon) = 0;
    virtual void reportFailure(const FailureReport& failure) = 0;

    // Called once per record (so it must be cheap) and in slices while the run waits for the
    // server: the moments a front end may pass on what the run found so far, or note a stop.
    virtual void yield() = 0;
    virtual void waitingForServer() = 0;
    // The run pauses because the server's load is over a max-load limit (`reason` says which),
    // or, with an empty reason, goes on.
    virtual void showLoadPause(const QString& reason) { Q_UNUSED(reason); }
};

}  // namespace fs
