#pragma once

#include <sql.h>

namespace fs::odbc {

// The process-wide ODBC environment (ODBC 3 behaviour), created on first use.
SQLHENV environment();

}  // namespace fs::odbc
