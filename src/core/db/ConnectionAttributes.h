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
};

// Reads `KEY=value;` pairs: keys are case-insensitive; a value in braces may hold ';' and '{',
// "}}" stands for '}' and blanks inside the braces are kept; other values lose surrounding
// blanks. Throws Error when the driver is not the one above or the port is not a number.
ConnectionAttributes readConnectionString(const QString& connectionString);

}  // namespace fs::db
