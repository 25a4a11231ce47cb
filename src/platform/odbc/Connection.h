#pragma once

#include <sql.h>

#include <QString>
#include <memory>

#include "platform/odbc/Handle.h"

namespace fs::odbc {

class RecordSet;

// Where results are kept. The MariaDB driver always keeps a whole result on the client, so both
// give record sets that know their row count; the setting is kept for the callers' intent.
enum class CursorLocation { Server = 2, Client = 3 };
enum class ConnectMode { Read = 1, Write = 2, ReadWrite = 3 };

// One connection to the server through the ODBC driver manager. Move-only; closes when it goes.
class Connection {
public:
    // Seconds an open may take before it gives up when the caller sets nothing.
    static constexpr int kDefaultConnectionTimeout = 15;
    static constexpr int kDefaultCommandTimeout = 30;

    Connection();
    ~Connection();
    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;

    void setCursorLocation(CursorLocation location) { cursorLocation_ = location; }
    void setCommandTimeout(int seconds) { commandTimeout_ = seconds; }
    void setConnectionTimeout(int seconds) { connectionTimeout_ = seconds; }
    void setMode(ConnectMode mode) { mode_ = mode; }
    CursorLocation cursorLocation() const { return cursorLocation_; }
    int commandTimeout() const { return commandTimeout_; }
    int connectionTimeout() const { return connectionTimeout_; }
    ConnectMode mode() const { return mode_; }

    // Opens with a DSN-less connection string; throws Error with the driver's description.
    void open(const QString& connectionString);
    bool isOpen() const { return session_ != nullptr; }
    void close();

    // Runs a statement and returns its result, positioned on the first row.
    RecordSet execute(const QString& statement);

    SQLHDBC nativeHandle() const { return dbc_.get(); }

    // Shared with the record sets opened on this connection. Closing the connection frees their
    // statements with it, so they must not free them again.
    struct Session {
        bool connected = true;
    };
    std::shared_ptr<const Session> session() const { return session_; }

private:
    Handle<SQL_HANDLE_DBC> dbc_;
    std::shared_ptr<Session> session_;
    CursorLocation cursorLocation_ = CursorLocation::Server;
    ConnectMode mode_ = ConnectMode::ReadWrite;
    int commandTimeout_ = kDefaultCommandTimeout;
    int connectionTimeout_ = kDefaultConnectionTimeout;
};

}  // namespace fs::odbc
