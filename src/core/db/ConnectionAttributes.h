#pragma once

#include <QString>

namespace fs::db {

// The driver name every connection string must give.
inline constexpr char kDriverName[] = "MySQL ODBC 5.1 Driver";

// What a connection string asks for, read the way an ODBC driver manager reads it.
struct ConnectionAttributes {
    QString server;  // empty or "localhost": the local socket
    QString user;
    QString password;
    QString database;
    unsigned port = 0;  // 0: the client library's default
    QString socket;     // empty: MYSQL_UNIX_PORT, else the library's default
    // "TCP": a TCP connection even to localhost; "SOCKET": the local socket whatever the server;
    // empty: the local socket for an empty server or "localhost", TCP otherwise.
    QString protocol;
};

// Reads `KEY=value;` pairs: keys are case-insensitive; a value in braces may hold ';' and '{',
// "}}" stands for '}' and blanks inside the braces are kept; other values lose surrounding
// blanks. Throws Error when the driver is not the one above, the port is not a number or the
// protocol is neither TCP nor SOCKET.
ConnectionAttributes readConnectionString(const QString& connectionString);

}  // namespace fs::db
