#include "core/search/BackgroundSearch.h"

#include <chrono>
#include <utility>

#include "core/search/SearchThread.h"

namespace fs {
namespace {

using namespace std::chrono_literals;

// A batch goes to the front end this long after the last one at the latest, so hits show as
// they are found; or sooner once it holds this much.
constexpr qint64 kHandOverEveryMs = 20;
constexpr qint64 kHandOverBytes = 256 << 10;
// Batches the front end has not taken yet hold at most about this much before the run waits
// for it: a busy window slows the search down instead of growing without bound, and a run
// passes its memory budget by little (see Batcher::bytesHeld).
constexpr qint64 kMaxQueuedBytes = 1 << 20;
// How often the hand-over clock is read, in calls: reading it costs more than a record's test.
constexpr unsigned kCallsPerClockCheck = 64;

}  // namespace

BackgroundSearch::BackgroundSearch(SearchRequest request, DisplayMode displayMode, qint64 heldBytes,
                                   QObject* parent)
    : QObject(parent),
      request_(std::move(request)),
      options_(request_.criterion, displayMode),
      heldBytes_(heldBytes) {}

BackgroundSearch::~BackgroundSearch() {
    requestStop();
    thread_.reset();
}

void BackgroundSearch::start() {
    thread_ = std::make_unique<SearchThread>(request_, options_, batcher_, feedback_);
    thread_->start([this](SearchRun::Outcome outcome) {
        batcher_.handOver();
        post([this, outcome] { Q_EMIT finished(outcome); });
    });
}

void BackgroundSearch::requestStop() {
    {
        // Under the lock, so a run just about to wait for the front end sees it.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    drained_.notify_all();
    if (thread_) {
        thread_->requestStop();
    }
}

void BackgroundSearch::setCriterion(std::optional<criteria::Criterion> criterion) {
    options_.setCriterion(criterion);
}

void BackgroundSearch::setDisplayMode(DisplayMode displayMode) {
    options_.setDisplayMode(displayMode);
}

void BackgroundSearch::post(std::function<void()> report) {
    const std::lock_guard lock(mutex_);
    reports_.push_back(std::move(report));
    if (!std::exchange(deliveryPosted_, true)) {
        QMetaObject::invokeMethod(this, "deliverReports", Qt::QueuedConnection);
    }
}

void BackgroundSearch::deliverReports() {
    std::vector<std::function<void()>> reports;
    {
        const std::lock_guard lock(mutex_);
        reports.swap(reports_);
        deliveryPosted_ = false;
    }
    for (const std::function<void()>& report : reports) {
        report();
    }
}

void BackgroundSearch::queueBatch(HitBatch batch) {
    const qint64 bytes = batch.bytes();
    bool announce = false;
    {
        const std::lock_guard lock(mutex_);
        announce = queue_.empty();
        queue_.push_back(std::move(batch));
        queuedBytes_ += bytes;
    }
    // Announced among the reports, so every batch handed over before a report is in reach when
    // that report arrives.
    if (announce) {
        post([this] { Q_EMIT hitsReady(); });
    }
    std::unique_lock lock(mutex_);
    drained_.wait(lock, [this] { return queuedBytes_ <= kMaxQueuedBytes || stopping_; });
}

void BackgroundSearch::takeHits(HitSink& sink) {
    std::deque<HitBatch> batches;
    {
        const std::lock_guard lock(mutex_);
        batches.swap(queue_);
    }
    if (batches.empty()) {
        return;
    }
    qint64 taken = 0;
    for (const HitBatch& batch : batches) {
        batch.applyTo(sink, namings_);
        taken += batch.bytes();
    }
    heldBytes_ = sink.bytesHeld();
    {
        const std::lock_guard lock(mutex_);
        queuedBytes_ -= taken;
    }
    drained_.notify_all();
}

void BackgroundSearch::Batcher::appendHit(const Hit& hit) {
    batch_.appendHit(hit);
    if (batch_.bytes() >= kHandOverBytes) {
        handOver();
    }
}

void BackgroundSearch::Batcher::appendRow(const QStringView* texts, const quint8* nulls,
                                          qsizetype count, const RowKey& key) {
    batch_.appendRow(texts, nulls, count, key);
    if (batch_.bytes() >= kHandOverBytes) {
        handOver();
    }
}

quint32 BackgroundSearch::Batcher::addNaming(const RowNaming& naming) {
    batch_.addNaming(++namings_, naming);
    return namings_;
}

void BackgroundSearch::Batcher::publish() {
    batch_.publish();
    handOver();
}

qint64 BackgroundSearch::Batcher::bytesHeld() const {
    // What the sink holds, not what the batches on their way will add to it: that depends on how
    // the sink keeps them (a list counts its blocks as it makes them), so any guess could stop
    // the run before the budget. The batches on their way are few (kMaxQueuedBytes), so the run
    // passes its budget by at most what they hold.
    return owner_.heldBytes_;
}

void BackgroundSearch::Batcher::handOverWhenDue(bool now) {
    if (++callsSinceCheck_ < kCallsPerClockCheck && !now) {
        return;
    }
    callsSinceCheck_ = 0;
    if (!batch_.empty() &&
        (!sinceHandOver_.isValid() || sinceHandOver_.elapsed() >= kHandOverEveryMs)) {
        handOver();
    }
}

void BackgroundSearch::Batcher::handOver() {
    sinceHandOver_.start();
    if (!batch_.empty()) {
        owner_.queueBatch(std::exchange(batch_, HitBatch()));
    }
}

void BackgroundSearch::Feedback::setPointer(MousePointer pointer) {
    owner_.post([owner = &owner_, pointer] { Q_EMIT owner->pointerChanged(pointer); });
}

void BackgroundSearch::Feedback::setProgress(int percent) {
    owner_.post([owner = &owner_, percent] { Q_EMIT owner->progressChanged(percent); });
}

void BackgroundSearch::Feedback::showSearching(bool searching) {
    owner_.post([owner = &owner_, searching] { Q_EMIT owner->searchingChanged(searching); });
}

void BackgroundSearch::Feedback::showMessage(const QString& text, MessageIcon icon) {
    owner_.batcher_.handOver();
    owner_.post([owner = &owner_, text, icon] { Q_EMIT owner->messageShown(text, icon); });
}

void BackgroundSearch::Feedback::reportFailure(const FailureReport& failure) {
    owner_.batcher_.handOver();
    owner_.post([owner = &owner_, failure] { Q_EMIT owner->failureReported(failure); });
}

void BackgroundSearch::Feedback::showLoadPause(const QString& reason) {
    owner_.post([owner = &owner_, reason] { Q_EMIT owner->loadPauseChanged(reason); });
}

}  // namespace fs
