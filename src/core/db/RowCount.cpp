#include "core/db/RowCount.h"

#include <mysql.h>

#include <cstdlib>

#include "core/db/Error.h"
#include "core/db/Session.h"
#include "core/db/ThreadSignals.h"

namespace fs::db {

RowCount::RowCount(std::shared_ptr<Session> session, QByteArray statement)
    : session_(std::move(session)) {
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
    MYSQL* mysql = session_->handle();
    if (mysql_real_query(mysql, count.constData(), static_cast<unsigned long>(count.size())) != 0) {
        if (isConnectionLoss(mysql_errno(mysql))) {
            // Its connection is gone; whatever broke it shows on the rows' own session.
            session_->retire();
        }
        arrive(kUncountable);
        return;
    }
    MYSQL_RES* result = mysql_store_result(mysql);
    if (!result) {
        session_->retire();
        arrive(kUncountable);
        return;
    }
    MYSQL_ROW row = mysql_fetch_row(result);
    const qint64 rows = row && row[0] ? std::strtoll(row[0], nullptr, 10) : kUncountable;
    mysql_free_result(result);
    arrive(rows);
}

void RowCount::arrive(qint64 value) {
    {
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
    if (value() == kPending) {
        session_->interrupt();
    }
    thread_.join();
}

}  // namespace fs::db
