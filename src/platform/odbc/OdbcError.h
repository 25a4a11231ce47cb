#pragma once

#include <sql.h>

#include "platform/Failure.h"

namespace fs::odbc {

// A failed ODBC call. The description holds every diagnostic record the driver manager and the
// driver gave, in their own words.
class Error : public Failure {
public:
    Error(QString description, QString sqlState)
        : Failure(std::move(description)), sqlState_(std::move(sqlState)) {}

    // The SQLSTATE of the first diagnostic record, empty when there was none.
    const QString& sqlState() const noexcept { return sqlState_; }

private:
    QString sqlState_;
};

// Throws Error unless `rc` is SQL_SUCCESS, SQL_SUCCESS_WITH_INFO or SQL_NO_DATA. Every ODBC call of
// the access layer goes through this check.
SQLRETURN check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const char* operation);

}  // namespace fs::odbc
