#pragma once

#include "core/Failure.h"

struct st_mysql;

namespace fs::db {

// A failed call of the database client library or a refused request of the access layer. The
// description is the server's or the library's own text.
class Error : public Failure {
public:
    Error(QString description, QString sqlState = QString(), unsigned code = 0, bool lost = false)
        : Failure(std::move(description)),
          sqlState_(std::move(sqlState)),
          code_(code),
          lost_(lost) {}

    // The SQLSTATE the server or library gave, empty when there was none.
    const QString& sqlState() const noexcept { return sqlState_; }
    // The server's or library's error number, 0 for the access layer's own failures.
    unsigned code() const noexcept { return code_; }
    bool connectionLost() const noexcept override { return lost_; }

    // The last failure of `mysql`, classified by its error number.
    static Error fromLibrary(st_mysql* mysql);
    // A wait for the server that the caller gave up; the connection counts as lost.
    static Error cancelled();

private:
    QString sqlState_;
    unsigned code_;
    bool lost_;
};

// Whether a client error number means the connection itself is gone (as opposed to a statement
// the server refused).
bool isConnectionLoss(unsigned code);
// Whether a server error number means the server gave the statement up on the connection's
// behalf or another's (max_statement_time, KILL QUERY), the connection staying open.
bool isInterruption(unsigned code);

}  // namespace fs::db
