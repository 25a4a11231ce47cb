/*
 * Runs one SearchRun on a std::thread of its own, keeping its outcome and then calling the
 * finished callback there, so the callback sees the same value outcome() later returns.
 */
#include "core/search/SearchThread.h"

#include <utility>

namespace fs {

SearchThread::SearchThread(SearchRequest request, const SearchOptions& options, HitSink& hits,
                           SearchFeedback& feedback)
    : run_(std::move(request), options, hits, feedback) {}

void SearchThread::start(Finished finished) {
    thread_ = std::thread([this, finished = std::move(finished)] {
        outcome_ = run_.execute();
        if (finished) {
            finished(outcome_);
        }
    });
}

SearchThread::~SearchThread() {
    // Without the stop, the join below would block until the whole search had finished.
    requestStop();
    wait();
}

void SearchThread::wait() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

}  // namespace fs
