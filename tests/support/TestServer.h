#pragma once

#include <QString>
#include <QStringList>

#include "core/login/ConnectionString.h"

namespace fs::test {

// The throwaway server that scripts/test starts, reached through the same access layer the program
// uses. Only tests write to it: they create their own databases, tables and users.
class TestServer {
public:
    // Whether scripts/test described a server in the environment.
    static bool available();
    static QString host();
    static QString port();

    // A login of the administrative test user, optionally on a database.
    static ConnectionProfile adminProfile(const QString& database = QString());

    // Runs statements as the administrator, one after the other.
    static void exec(const QStringList& statements, const QString& database = QString());

    // Creates an empty utf8mb4 database with a fresh name starting with `prefix`.
    static QString createDatabase(const QString& prefix);

    // Creates a user allowed to read `database` from 127.0.0.1 and localhost.
    static void createReader(const QString& user, const QString& password, const QString& database);

    // `name` as a quoted identifier for test set-up statements.
    static QString quoted(const QString& name);
    // `text` as a quoted string literal for test set-up statements.
    static QString literal(const QString& text);
};

}  // namespace fs::test

// Fails the current test when the server is not there, so a missing server never passes silently.
#define FS_REQUIRE_SERVER()                                                                 \
    do {                                                                                    \
        if (!fs::test::TestServer::available())                                             \
            QFAIL("No test server: run the tests through scripts/test, which starts one."); \
    } while (false)
