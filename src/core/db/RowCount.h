#pragma once

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/db/WaitHook.h"

namespace fs::db {

class Session;

// The exact row count of a SELECT, asked on a session of its own by a thread of its own while
// the rows themselves stream on another: the count never holds up the first row, and a server
// that stops answering is found by the read of the rows, at their read timeout, while the count
// waits through its long one. The count arrives whenever the server has it; nobody waits for it
// unless they ask to.
class RowCount {
public:
    static constexpr qint64 kPending = -2;
    static constexpr qint64 kUncountable = -1;

    // Sends `SELECT COUNT(*)` over `statement` (without a trailing ';') on `session`.
    RowCount(std::shared_ptr<Session> session, QByteArray statement);
    ~RowCount();
    RowCount(const RowCount&) = delete;
    RowCount& operator=(const RowCount&) = delete;

    // The count; kPending until it has arrived, kUncountable when the server could not count
    // the statement this way (it then says itself what is wrong with it, or the rows are
    // counted as they are read).
    qint64 value() const { return value_.load(std::memory_order_acquire); }
    // Waits until the count has arrived, calling `hook` every slice; false when the hook gave
    // up first.
    bool wait(const WaitHook& hook);
    // Waits at most `limit` for the count.
    void waitFor(std::chrono::milliseconds limit);
    // Ends the count: one still waiting for the server has its session's socket shut, so the
    // thread ends at once and the session is only good for closing.
    void stop();

private:
    void run(const QByteArray& statement);
    void arrive(qint64 value);

    std::shared_ptr<Session> session_;
    std::atomic<qint64> value_ = kPending;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::thread thread_;
};

}  // namespace fs::db
