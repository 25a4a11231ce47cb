#include "platform/odbc/Environment.h"

#include <sqlext.h>

#include "platform/odbc/Handle.h"
#include "platform/odbc/OdbcError.h"

namespace fs::odbc {
namespace {

Handle<SQL_HANDLE_ENV> makeEnvironment() {
    SQLHANDLE env = SQL_NULL_HANDLE;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        throw Error(QStringLiteral("The ODBC driver manager could not create an environment."),
                    QString());
    }
    Handle<SQL_HANDLE_ENV> handle(env);
    check(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
          SQL_HANDLE_ENV, env, "SQLSetEnvAttr");
    return handle;
}

}  // namespace

SQLHENV environment() {
    static const Handle<SQL_HANDLE_ENV> env = makeEnvironment();
    return env.get();
}

}  // namespace fs::odbc
