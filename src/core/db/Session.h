#pragma once

#include <QByteArray>
#include <atomic>
#include <memory>
#include <optional>

#include "core/db/ConnectionAttributes.h"
#include "core/db/Error.h"
#include "core/db/WaitHook.h"

struct st_mysql;
struct st_mysql_res;

namespace fs::db {

// What a session is wanted for, which decides whether it may be logged in within the budget.
enum class SessionUse {
    Statement,  // a statement the caller cannot do without
    Count,      // a row count beside the rows, which only serves the progress
    Ahead,      // a statement sent ahead of its turn, which can also go out at its turn
};

// One logged-in session of the client library, and the one way to its statements: every call that
// can fail goes through here, turns a failure into Error, and marks a lost connection (see
// failure()). Threads: the thread that holds the session (the one a record set reads on, or a
// stream's reader thread while a result streams) calls everything; interrupt(), broken(), lost()
// and lostError() may be called from any thread, lostError() once lost() is true.
class Session {
public:
    // The library's result sets, freed when they go.
    struct FreeResult {
        void operator()(st_mysql_res* result) const;
    };
    using Result = std::unique_ptr<st_mysql_res, FreeResult>;

    // Logs in; throws Error with the library's description. With a hook, the login waits for the
    // server in slices, calling it after each one, and gives up when it returns false.
    Session(const ConnectionAttributes& attributes, unsigned connectTimeout, unsigned readTimeout,
            const WaitHook& hook = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    unsigned readTimeout() const { return readTimeout_; }
    // Whether the link is compressed.
    bool compressed() const;
    // The server's number for the session (CONNECTION_ID()), as the process list shows it.
    unsigned long serverThreadId() const;

    // Sends `statement`; throws its failure().
    void send(const QByteArray& statement);
    // The rows of the statement sent, read whole; null for a statement without rows. Throws
    // failure() when they cannot be had.
    Result storeResult();
    // The same, streaming: its rows are read as they come (mysql_fetch_row), and nothing else may
    // run on the session until it is freed.
    Result useResult();
    // The library's last failure on this session as Error, nullopt when its last call succeeded.
    // The one place a lost connection is marked (but for a count's session): every later request
    // on the connection then fails with the same error.
    std::optional<Error> failure();

    // A record set reads from it; no other statement may run meanwhile.
    bool busy() const { return busy_; }
    void setBusy(bool busy) {
        if (busy != busy_ && busyCount_) {
            busyCount_->fetch_add(busy ? 1 : -1, std::memory_order_relaxed);
        }
        busy_ = busy;
    }
    // The count of its connection's busy sessions, which setBusy() keeps.
    void countBusyIn(std::shared_ptr<std::atomic<int>> count) { busyCount_ = std::move(count); }
    // What it was last handed out for.
    SessionUse use() const { return use_; }
    void setUse(SessionUse use) { use_ = use; }

    // Shuts the socket down, so a read waiting on it returns at once. The session is then broken
    // and only good for closing.
    void interrupt();
    bool broken() const { return broken_; }
    // Leaves it to be closed, for a result that ended in a failure.
    void retire() { broken_ = true; }

    // A wait for the server was given up (Error::cancelled()): nothing more may wait on the
    // session, so every later request fails at once, as after a lost connection.
    void markCancelled();
    bool lost() const { return lost_.load(std::memory_order_acquire); }
    // The failure that broke it, for every later request on this session's connection.
    Error lostError() const;

    // Its connection was closed: record sets opened on it are closed too.
    void markClosed() { closed_ = true; }
    bool closed() const { return closed_; }

private:
    [[noreturn]] void fail();
    void markLost(const Error& error);

    struct Close {
        void operator()(st_mysql* mysql) const;
    };
    std::unique_ptr<st_mysql, Close> mysql_;
    int socket_ = -1;  // our duplicate of the library's socket, for interrupt()
    unsigned readTimeout_;
    bool busy_ = false;
    std::shared_ptr<std::atomic<int>> busyCount_;
    SessionUse use_ = SessionUse::Statement;
    bool closed_ = false;
    std::atomic<bool> broken_ = false;
    QString lostDescription_;
    QString lostState_;
    unsigned lostCode_ = 0;
    std::atomic<bool> lost_ = false;
};

}  // namespace fs::db
