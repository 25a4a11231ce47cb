#pragma once

#include <atomic>
#include <memory>

#include "core/db/ConnectionAttributes.h"
#include "core/db/Error.h"
#include "core/db/WaitHook.h"

struct st_mysql;

namespace fs::db {

// What a session is wanted for, which decides whether it may be logged in within the budget.
enum class SessionUse {
    Statement,  // a statement the caller cannot do without
    Count,      // a row count beside the rows, which only serves the progress
    Ahead,      // a statement sent ahead of its turn, which can also go out at its turn
};

// One logged-in session of the client library. While a result streams, a reader thread owns the
// session; interrupt() may be called from any thread to end a read that would otherwise wait.
class Session {
public:
    // Logs in; throws Error with the library's description. With a hook, the login waits for the
    // server in slices, calling it after each one, and gives up when it returns false.
    Session(const ConnectionAttributes& attributes, unsigned connectTimeout, unsigned readTimeout,
            const WaitHook& hook = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    st_mysql* handle() const { return mysql_.get(); }
    unsigned readTimeout() const { return readTimeout_; }

    // A record set reads from it; no other statement may run meanwhile.
    bool busy() const { return busy_; }
    void setBusy(bool busy) { busy_ = busy; }
    // What it was last handed out for.
    SessionUse use() const { return use_; }
    void setUse(SessionUse use) { use_ = use; }

    // Shuts the socket down, so a read waiting on it returns at once. The session is then broken
    // and only good for closing.
    void interrupt();
    bool broken() const { return broken_; }
    // Leaves it to be closed, for a result that ended in a failure.
    void retire() { broken_ = true; }

    // The connection to the server broke while reading; called by the reader thread.
    void markLost(QString description, QString sqlState, unsigned code);
    bool lost() const { return lost_.load(std::memory_order_acquire); }
    // The failure that broke it, for every later request on this session's connection.
    Error lostError() const;

    // Its connection was closed: record sets opened on it are closed too.
    void markClosed() { closed_ = true; }
    bool closed() const { return closed_; }

private:
    struct Close {
        void operator()(st_mysql* mysql) const;
    };
    std::unique_ptr<st_mysql, Close> mysql_;
    int socket_ = -1;  // our duplicate of the library's socket, for interrupt()
    unsigned readTimeout_;
    bool busy_ = false;
    SessionUse use_ = SessionUse::Statement;
    bool closed_ = false;
    std::atomic<bool> broken_ = false;
    QString lostDescription_;
    QString lostState_;
    unsigned lostCode_ = 0;
    std::atomic<bool> lost_ = false;
};

}  // namespace fs::db
