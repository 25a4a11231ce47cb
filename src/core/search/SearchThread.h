#pragma once

#include <functional>
#include <thread>

#include "core/search/SearchRun.h"

namespace fs {

// A search run on a thread of its own: the run calls `hits` and `feedback` on that thread, and
// reads `options` there once per record, so each must be its alone while it runs or safe to
// share. The front end's thread starts it, asks it to stop, and waits for it.
class SearchThread {
public:
    // Called on the run's thread as its last act, with how it ended.
    using Finished = std::function<void(SearchRun::Outcome outcome)>;

    SearchThread(SearchRequest request, const SearchOptions& options, HitSink& hits,
                 SearchFeedback& feedback);
    // Stops the run and waits for its thread.
    ~SearchThread();
    SearchThread(const SearchThread&) = delete;
    SearchThread& operator=(const SearchThread&) = delete;

    void start(Finished finished = {});
    // From any thread: the run stops after the record it tests, or at once while it waits for
    // the server.
    void requestStop() { run_.requestStop(); }
    // Waits for the run's end. What follows reads the ended run.
    void wait();
    SearchRun::Outcome outcome() const { return outcome_; }
    qint64 hitCount() const { return run_.hitCount(); }
    int tablesSearched() const { return run_.tablesSearched(); }

private:
    SearchRun run_;
    SearchRun::Outcome outcome_ = SearchRun::Outcome::NothingSearched;
    std::thread thread_;
};

}  // namespace fs
