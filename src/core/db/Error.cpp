/*
 * Classifies client and server error numbers and builds Error values. fromLibrary reads the
 * handle's last error number, message and SQLSTATE, and marks the error as a lost connection when
 * isConnectionLoss matches the number. cancelled builds an HY008 error with code 0 that also
 * counts as lost.
 */
#include "core/db/Error.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

namespace fs::db {

bool isInterruption(unsigned code) {
    // MySQL's own number for its max_execution_time: it has no name in MariaDB's headers.
    constexpr unsigned kMySqlQueryTimeout = 3024;
    return code == ER_QUERY_INTERRUPTED || code == ER_STATEMENT_TIMEOUT ||
           code == kMySqlQueryTimeout;
}

bool isConnectionLoss(unsigned code) {
    switch (code) {
        case CR_CONNECTION_ERROR:
        case CR_CONN_HOST_ERROR:
        case CR_SERVER_GONE_ERROR:
        case CR_SERVER_LOST:
        case CR_SERVER_LOST_EXTENDED:
        case CR_UNKNOWN_HOST:
            return true;
        default:
            return false;
    }
}

Error Error::fromLibrary(st_mysql* mysql) {
    const unsigned code = mysql_errno(mysql);
    // The message is decoded as UTF-8 and the SQLSTATE as Latin-1.
    return Error(QString::fromUtf8(mysql_error(mysql)), QString::fromLatin1(mysql_sqlstate(mysql)),
                 code, isConnectionLoss(code));
}

Error Error::cancelled() {
    return Error(QStringLiteral("The operation was cancelled."), QStringLiteral("HY008"), 0, true);
}

}  // namespace fs::db
