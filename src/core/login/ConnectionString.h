#pragma once

#include <QString>

namespace fs {

// The five login values, exactly as the user typed them; the command line may also name the
// local socket and the protocol (empty: the library's choice).
struct ConnectionProfile {
    QString server;
    QString user;
    QString password;
    QString database;
    QString port;
    QString socket{};
    QString protocol{};  // "TCP" or "SOCKET"
};

// The one ODBC connection string every operation opens with:
// DRIVER={MySQL ODBC 5.1 Driver};SERVER=..;USER=..;PASSWORD=..;DATABASE=..;PORT=..;
// followed by SOCKET=..; and PROTOCOL=..; where they are set.
// Values pass unchanged, except that a value holding ';', '{' or '}' is put in braces (a '}' in
// it doubled), so it cannot end its pair early or add pairs of its own, and so is a value that
// starts or ends with a blank, which the driver would otherwise trim.
QString BuildConnectionString(const ConnectionProfile& profile);

// A connection string value, braced only when it must be.
QString connectionStringValue(const QString& value);

}  // namespace fs
