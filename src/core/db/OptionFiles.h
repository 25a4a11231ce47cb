#pragma once

#include <QString>
#include <QStringList>

namespace fs::db {

// The option group of this program in the standard MySQL option files, read after [client],
// [client-server] and [client-mariadb].
inline constexpr char kOptionGroup[] = "fieldsifter";

// The standard option files the client library reads, in its order, that exist now:
// /etc/my.cnf, /etc/mysql/my.cnf, $MARIADB_HOME/my.cnf (or $MYSQL_HOME/my.cnf), ~/.my.cnf.
QStringList standardOptionFiles();

// The text of the option file a login reads: every standard file, then a [fieldsifter] group
// that puts back what only the login window and the program decide. The files bring the TLS
// set-up (ssl-ca, ssl-verify-server-cert, ssl-cert, ...), but an empty user or database in the
// login window stays empty (the library would otherwise take the files' one) and values are
// always exchanged as utf8mb4.
QString loginOptionText(const QStringList& files);

// A private file (mode 0600, removed at exit) holding loginOptionText() of the files there are
// now; rewritten only when that text changes. Safe to call from any thread. Empty when no such
// file can be written: the login then reads no option file at all.
QString loginOptionFile();

}  // namespace fs::db
