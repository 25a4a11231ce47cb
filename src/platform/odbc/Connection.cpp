#include "platform/odbc/Connection.h"

#include <sqlext.h>

#include "platform/odbc/Environment.h"
#include "platform/odbc/OdbcError.h"
#include "platform/odbc/Reachability.h"
#include "platform/odbc/RecordSet.h"

namespace fs::odbc {

Connection::Connection() {
    SQLHENV env = environment();
    SQLHANDLE dbc = SQL_NULL_HANDLE;
    check(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_HANDLE_ENV, env, "SQLAllocHandle");
    dbc_ = Handle<SQL_HANDLE_DBC>(dbc);
}

Connection::~Connection() {
    close();
}

Connection::Connection(Connection&& other) noexcept
    : dbc_(std::move(other.dbc_)),
      session_(std::move(other.session_)),
      cursorLocation_(other.cursorLocation_),
      mode_(other.mode_),
      commandTimeout_(other.commandTimeout_),
      connectionTimeout_(other.connectionTimeout_) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        dbc_ = std::move(other.dbc_);
        session_ = std::move(other.session_);
        cursorLocation_ = other.cursorLocation_;
        mode_ = other.mode_;
        commandTimeout_ = other.commandTimeout_;
        connectionTimeout_ = other.connectionTimeout_;
    }
    return *this;
}

void Connection::open(const QString& connectionString) {
    if (session_) {
        throw Error(QStringLiteral("The connection is already open."), QStringLiteral("08002"));
    }
    ensureServerAnswers(connectionString, connectionTimeout_);
    SQLHDBC dbc = dbc_.get();
    // The MariaDB driver ignores this, but another driver may honour it.
    SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(connectionTimeout_)), 0);
    const std::u16string text = connectionString.toStdU16String();
    SQLSMALLINT outLength = 0;
    check(SQLDriverConnectW(dbc, nullptr,
                            reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.c_str())),
                            SQLSMALLINT(text.size()), nullptr, 0, &outLength, SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, dbc, "SQLDriverConnect");
    session_ = std::make_shared<Session>();
}

void Connection::close() {
    if (session_) {
        std::exchange(session_, nullptr)->connected = false;
        SQLDisconnect(dbc_.get());
    }
}

RecordSet Connection::execute(const QString& statement) {
    RecordSet records;
    records.open(statement, *this);
    return records;
}

}  // namespace fs::odbc
