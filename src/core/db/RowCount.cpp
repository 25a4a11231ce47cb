/*
 * Counts a SELECT's rows off the caller's thread. The constructor starts a thread that wraps the
 * statement in `SELECT COUNT(*)`, sends it on its own session and publishes the number, or
 * kUncountable on any failure, through an atomic guarded by a mutex and condition variable. wait()
 * and waitFor() block on that variable, and stop() shuts a pending session's socket before
 * joining.
 */
#include "core/db/RowCount.h"

#include <mysql.h>

#include <cstdlib>

#include "core/db/Error.h"
#include "core/db/Session.h"
#include "core/db/ThreadSignals.h"

namespace fs::db {

RowCount::RowCount(std::shared_ptr<Session> session, QByteArray statement)
    : session_(std::move(session)) {
    // thread_ is declared last, so the session, value and mutex already exist when run() starts.
    thread_ = std::thread([this, statement = std::move(statement)] {
        blockSignalsOnThisThread();
        run(statement);
    });
}

RowCount::~RowCount() {
    stop();
}

void RowCount::run(const QByteArray& statement) {
    const QByteArray count = "SELECT COUNT(*) FROM (" + statement + ") AS counted";
    // Only the progress needs the count: a count that fails is never reported, and whatever broke
    // its connection shows on the rows' own session.
    Session::Result result;
    try {
        session_->send(count);
        result = session_->storeResult();
    } catch (const Error&) {
        // A failed count is never thrown; it only becomes kUncountable.
        session_->retire();
        arrive(kUncountable);
        return;
    }
    MYSQL_ROW row = result ? mysql_fetch_row(result.get()) : nullptr;
    // No row or a NULL cell gives kUncountable; otherwise the server's decimal text, e.g.
    // "3000000", is parsed.
    arrive(row && row[0] ? std::strtoll(row[0], nullptr, 10) : kUncountable);
}

void RowCount::arrive(qint64 value) {
    {
        // Stored under the lock so a waiter between its predicate check and its sleep cannot miss
        // the notify.
        std::lock_guard lock(mutex_);
        value_.store(value, std::memory_order_release);
    }
    arrived_.notify_all();
}

bool RowCount::wait(const WaitHook& hook) {
    for (;;) {
        waitFor(kWaitSlice);
        if (value() != kPending) {
            return true;
        }
        if (hook && !hook()) {
            return false;
        }
    }
}

void RowCount::waitFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, limit, [this] { return value() != kPending; });
}

void RowCount::stop() {
    if (!thread_.joinable()) {
        return;
    }
    // Only a pending count may still be blocked on the server; once a value has arrived the thread
    // is already returning.
    if (value() == kPending) {
        session_->interrupt();
    }
    thread_.join();
}

}  // namespace fs::db
