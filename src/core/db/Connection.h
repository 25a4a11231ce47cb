#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "core/db/ConnectionAttributes.h"
#include "core/db/RowStream.h"
#include "core/db/Session.h"

namespace fs::db {

class RecordSet;

// One connection to the server through the client library. Move-only; closes when it goes.
// It logs in once on open(); a statement issued while another result of it still streams gets a
// session of its own, logged in with the same attributes.
class Connection {
public:
    static constexpr int kDefaultConnectionTimeout = 15;
    static constexpr int kDefaultCommandTimeout = 30;

    Connection();
    ~Connection();
    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;

    // Seconds a read from the server may wait; rows arriving keep it from running out.
    void setCommandTimeout(int seconds) { commandTimeout_ = seconds; }
    // Seconds an open may take, covering hosts that never answer and servers that never greet.
    void setConnectionTimeout(int seconds) { connectionTimeout_ = seconds; }
    int commandTimeout() const { return commandTimeout_; }
    int connectionTimeout() const { return connectionTimeout_; }

    // Called while a record set of this connection waits for rows (see RowStream), and while a
    // session logs in, at the open or later for one of its statements. Set it before open().
    void setWaitHook(WaitHook hook) { waitHook_ = std::move(hook); }
    const WaitHook& waitHook() const { return waitHook_; }

    // Opens with an ODBC-style connection string (see readConnectionString); throws Error with
    // the server's or library's description.
    void open(const QString& connectionString);
    bool isOpen() const { return attributes_.has_value(); }
    // Whether the login's link uses the protocol's compression (see LinkCompression.h): the
    // server is elsewhere, or the option files ask for it.
    bool compressed() const;
    void close();

    // Runs a statement and returns its result, positioned on the first row.
    RecordSet execute(const QString& statement);

    // The most sessions this connection holds at once (`max-sessions` of the option files and
    // the command line, kDefaultSessionBudget without): accounts that may hold only so many
    // connections, and servers busy with other work, are never asked for more. open() reads it.
    static constexpr int kDefaultSessionBudget = 4;
    int sessionBudget() const { return budget_; }
    // The sessions a record set (or a count, or the load watch) reads from now.
    int busySessions() const;
    // The same, kept as each session is taken and given back, for another thread to read (the
    // load watch's, which does not count the search's own statements as the server's load).
    std::shared_ptr<const std::atomic<int>> busyCount() const { return busyCount_; }

    // A session no record set reads from, with the given read timeout; logs in a new one when
    // none is free and the budget allows. A count may take the budget's last session, which a
    // statement that needs it takes back; a statement sent ahead always leaves one. A server
    // that refuses one more session ("max_user_connections", "Too many connections") lowers the
    // budget to the sessions there are. Null for a count or a statement sent ahead for which there
    // is no room; throws Error when the connection is closed or was lost, or a statement can
    // have no session at all.
    std::shared_ptr<Session> freeSession(unsigned readTimeout,
                                         SessionUse use = SessionUse::Statement);

private:
    std::optional<ConnectionAttributes> attributes_;
    std::shared_ptr<Session> logIn(unsigned readTimeout, SessionUse use);
    std::shared_ptr<Session> endACount();

    std::vector<std::shared_ptr<Session>> sessions_;
    std::shared_ptr<std::atomic<int>> busyCount_ = std::make_shared<std::atomic<int>>(0);
    int budget_ = kDefaultSessionBudget;
    WaitHook waitHook_;
    int commandTimeout_ = kDefaultCommandTimeout;
    int connectionTimeout_ = kDefaultConnectionTimeout;
};

}  // namespace fs::db
