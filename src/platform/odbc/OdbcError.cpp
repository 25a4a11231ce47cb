#include "platform/odbc/OdbcError.h"

#include <sqlext.h>

#include <QStringList>

namespace fs::odbc {
namespace {

QString fromSqlWChar(const SQLWCHAR* text, qsizetype length) {
    static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's SQLWCHAR is UTF-16");
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

Error collectDiagnostics(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle,
                         const char* operation) {
    QStringList messages;
    QString firstState;
    for (SQLSMALLINT record = 1; handle != SQL_NULL_HANDLE; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER nativeError = 0;
        SQLWCHAR message[2048] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN diag = SQLGetDiagRecW(handleType, handle, record, state, &nativeError,
                                              message, SQLSMALLINT(std::size(message)), &length);
        if (!SQL_SUCCEEDED(diag)) {
            break;
        }
        if (firstState.isEmpty()) {
            firstState = fromSqlWChar(state, 5);
        }
        messages << fromSqlWChar(message, std::min<qsizetype>(length, std::size(message) - 1));
    }
    if (messages.isEmpty()) {
        messages << QStringLiteral("%1 failed (ODBC return code %2)")
                        .arg(QLatin1String(operation))
                        .arg(rc);
    }
    return Error(messages.join(QLatin1Char('\n')), firstState);
}

}  // namespace

SQLRETURN check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const char* operation) {
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) {
        return rc;
    }
    throw collectDiagnostics(rc, handleType, handle, operation);
}

}  // namespace fs::odbc
