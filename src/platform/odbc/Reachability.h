#pragma once

#include <QString>

namespace fs::odbc {

// The driver ignores the login timeout and waits on a host that never answers for over two
// minutes. Before an open over TCP this checks, within `timeoutSeconds`, that SERVER:PORT of the
// connection string answers at all, and throws Error when it does not. Anything else (refused,
// unknown host, a local socket) is left to the driver, which describes it in its own words.
void ensureServerAnswers(const QString& connectionString, int timeoutSeconds);

// The value of one attribute of a connection string ("SERVER"), braces removed; empty when absent.
QString connectionAttribute(const QString& connectionString, const QString& name);

}  // namespace fs::odbc
