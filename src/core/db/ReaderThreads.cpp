#include "core/db/ReaderThreads.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "core/db/ThreadSignals.h"

namespace fs::db {
namespace {

class Pool {
public:
    void run(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            if (unclaimed_ > 0) {
                --unclaimed_;
                jobs_.push_back(std::move(job));
                wake_.notify_one();
                return;
            }
        }
        std::thread([this, first = std::move(job)]() mutable {
            blockSignalsOnThisThread();
            std::exchange(first, nullptr)();
            serve();
        }).detach();
    }

private:
    // The threads that wait are unclaimed_ plus the jobs queued, each job for one of them.
    [[noreturn]] void serve() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                ++unclaimed_;
                wake_.wait(lock, [this] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            std::exchange(job, nullptr)();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    int unclaimed_ = 0;
};

}  // namespace

void ReaderThreads::run(std::function<void()> job) {
    // Never destroyed: its threads may still be waiting for work when the program ends.
    static Pool* const pool = new Pool;
    pool->run(std::move(job));
}

}  // namespace fs::db
