#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/search/HitBatch.h"
#include "core/search/SearchFeedback.h"
#include "core/search/SearchRequest.h"
#include "core/search/SearchRun.h"

namespace fs {

class SearchThread;

// A search for a front end with an event loop: the run works on a thread of its own, and what
// it reports arrives here, on the thread that made this, as signals in the order the run
// reported it: hits in batches (hitsReady, then takeHits), progress, pointer, messages,
// failures, and last its end (finished). The front end never waits for the run; it sends it
// the options of the moment and, when the user asks, a stop.
//
// Every hit reported before a message, a failure or the end is in takeHits' reach by the time
// that signal arrives.
class BackgroundSearch : public QObject {
    Q_OBJECT

public:
    // `heldBytes` is what the front end's sink holds as the run starts; the run's memory budget
    // counts from there.
    BackgroundSearch(SearchRequest request, DisplayMode displayMode, qint64 heldBytes,
                     QObject* parent = nullptr);
    // Stops the run and waits for its thread.
    ~BackgroundSearch() override;

    void start();
    void requestStop();
    // Count from the next record the run tests.
    void setCriterion(std::optional<criteria::Criterion> criterion);
    void setDisplayMode(DisplayMode displayMode);

    // Hands every hit the run reported so far to `sink`, in order; on this object's thread.
    void takeHits(HitSink& sink);

Q_SIGNALS:
    void hitsReady();
    void pointerChanged(fs::MousePointer pointer);
    void progressChanged(int percent);
    void searchingChanged(bool searching);
    void messageShown(const QString& text, fs::MessageIcon icon);
    void failureReported(const fs::FailureReport& failure);
    void loadPauseChanged(const QString& reason);
    void finished(fs::SearchRun::Outcome outcome);

private:
    // The run's sink, on the run's thread: hits gathered into batches for this thread.
    class Batcher final : public HitSink {
    public:
        explicit Batcher(BackgroundSearch& owner) : owner_(owner) {}
        void clearColumns() override { batch_.clearColumns(); }
        void addColumn(const QString& header, int widthTwips) override {
            batch_.addColumn(header, widthTwips);
        }
        void appendHit(const Hit& hit) override;
        void appendRow(const QStringView* texts, const quint8* nulls, qsizetype count,
                       const RowKey& key) override;
        quint32 addNaming(const RowNaming& naming) override;
        void publish() override;
        qint64 bytesHeld() const override;
        // Hands the batch over once it has waited long enough; `now` reads the clock at once
        // rather than every so many calls.
        void handOverWhenDue(bool now = false);
        void handOver();

    private:
        BackgroundSearch& owner_;
        HitBatch batch_;
        QElapsedTimer sinceHandOver_;
        quint32 namings_ = 0;
        unsigned callsSinceCheck_ = 0;
    };

    // The run's feedback, on the run's thread: each report posted to this object's thread.
    class Feedback final : public SearchFeedback {
    public:
        explicit Feedback(BackgroundSearch& owner) : owner_(owner) {}
        // The front end asks for the user text before the run starts (SearchRequest::userText).
        std::optional<QString> askUserText(const QString&) override { return std::nullopt; }
        void setPointer(MousePointer pointer) override;
        void setProgress(int percent) override;
        void showSearching(bool searching) override;
        void showMessage(const QString& text, MessageIcon icon) override;
        void reportFailure(const FailureReport& failure) override;
        void yield() override { owner_.batcher_.handOverWhenDue(); }
        // A wait is slow anyway: the hits before it show while it lasts.
        void waitingForServer() override { owner_.batcher_.handOverWhenDue(true); }
        void showLoadPause(const QString& reason) override;

    private:
        BackgroundSearch& owner_;
    };

    // Runs `report` on this object's thread, after every report before it.
    void post(std::function<void()> report);
    void queueBatch(HitBatch batch);
    // On this object's thread: runs the reports posted so far.
    Q_INVOKABLE void deliverReports();

    SearchRequest request_;
    LiveOptions options_;
    Batcher batcher_{*this};
    Feedback feedback_{*this};

    std::mutex mutex_;                 // guards queue_, reports_ and deliveryPosted_
    std::condition_variable drained_;  // the front end took batches
    std::deque<HitBatch> queue_;
    // The run's reports, in order, with the news of each batch among them; handed over under the
    // lock (the event that wakes this thread carries none of them).
    std::vector<std::function<void()>> reports_;
    bool deliveryPosted_ = false;
    std::atomic<qint64> queuedBytes_ = 0;  // of the batches in queue_
    std::atomic<qint64> heldBytes_;        // what the front end's sink holds
    std::atomic<bool> stopping_ = false;
    std::vector<quint32> namings_;  // the run's naming numbers to the sink's

    std::unique_ptr<SearchThread> thread_;  // last: it ends before what it uses goes
};

}  // namespace fs
