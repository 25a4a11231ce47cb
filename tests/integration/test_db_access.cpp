/*
 * Integration tests of fs::db Connection, RecordSet and Session against the shared test server:
 * how each column type reads back as text, streaming and early close of long results, row counts
 * on a second session, connection and command timeouts, lost connections and wait hooks.
 * initTestCase creates a database with the tables v, empty_one, mix and streamed that most tests
 * read through openAdmin. The tests that freeze a server with SIGSTOP share one PrivateServer,
 * which stoppableServer starts on first use, and each of them resumes it with SIGCONT through a
 * scope guard so the next one finds it running. A few tests build raw sockets to stand in for a
 * server that never answers or never greets.
 */
#include <arpa/inet.h>
#include <mysql.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTcpServer>
#include <QtTest>
#include <memory>
#include <vector>

#include "core/db/Connection.h"
#include "core/db/Error.h"
#include "core/db/RecordSet.h"
#include "core/db/Session.h"
#include "core/login/ConnectionString.h"
#include "support/PrivateServer.h"
#include "support/TestServer.h"

using fs::ValueKind;
using fs::db::Connection;
using fs::db::RecordSet;
using fs::test::TestServer;

class DbAccessTest : public QObject {
    Q_OBJECT

    QString database_;
    // A server of the test's own that it may stop, started once for the tests that stop it.
    std::unique_ptr<fs::test::PrivateServer> stoppable_;

    // Starts the private server on the first call and hands back the same one afterwards. On a
    // failed start it returns null with the reason in *error and leaves stoppable_ empty, so a
    // later call tries again.
    fs::test::PrivateServer* stoppableServer(QString* error) {
        if (!stoppable_) {
            auto server = std::make_unique<fs::test::PrivateServer>();
            if (!server->start(error)) {
                return nullptr;
            }
            // Kept only once the start has succeeded.
            stoppable_ = std::move(server);
        }
        return stoppable_.get();
    }

    // Logs in as the administrator on this test's database; a failed login throws fs::db::Error
    // out of the calling test.
    Connection openAdmin() {
        Connection connection;
        connection.open(fs::BuildConnectionString(TestServer::adminProfile(database_)));
        return connection;
    }

private Q_SLOTS:
    void initTestCase() {
        FS_REQUIRE_SERVER();
        database_ = TestServer::createDatabase("dbaccess");
        // Row by row, v holds escaped control characters, non-ASCII text with an emoji, empty
        // values, a 70000-character text and a row of nulls. mix puts short bound columns beside
        // long ones, and streamed takes 3000 rows from the seq_1_to_3000 sequence table.
        TestServer::exec(
            {"CREATE TABLE v (id INT PRIMARY KEY, t MEDIUMTEXT, n INT, d DECIMAL(10,2), dt "
             "DATETIME, "
             "day DATE, b VARBINARY(64), bits BIT(8), r DOUBLE)",
             "INSERT INTO v VALUES (1, 'a\\tb\\r\\nc', -42, 12345.67, '2024-02-29 13:45:59', "
             "'2024-02-29', 'plain', b'00000101', 0.1)",
             "INSERT INTO v VALUES (2, 'café 日本 😀', NULL, NULL, NULL, NULL, x'00FF41', NULL, "
             "NULL)",
             "INSERT INTO v VALUES (3, '', 0, -0.5, NULL, NULL, x'', b'11111111', -2.5)",
             "INSERT INTO v VALUES (4, REPEAT('x', 70000), 1, 1, NULL, NULL, x'C3A9', NULL, NULL)",
             "INSERT INTO v VALUES (5, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
             "CREATE TABLE empty_one (a INT, `b c` TEXT)",
             "CREATE TABLE mix (short3 VARCHAR(3), long_text MEDIUMTEXT, "
             "wide VARCHAR(2000), n DECIMAL(30,10))",
             "INSERT INTO mix VALUES ('😀😀😀', REPEAT('ab', 5000), REPEAT('é', 2000), "
             "-12345678901234567890.0123456789), (NULL, '', NULL, NULL), "
             "('a', NULL, 'z', 0)",
             "CREATE TABLE streamed (id INT PRIMARY KEY, t VARCHAR(60))",
             "INSERT INTO streamed SELECT seq, REPEAT('x', 50) FROM seq_1_to_3000"},
            database_);
    }

    void readsEveryKindOfValueExactly() {
        Connection connection = openAdmin();
        RecordSet rows;
        // Counting::Now asks for the row count at open, so recordCount is known before any row is
        // read.
        rows.open("select * from `v` order by id", connection, RecordSet::Counting::Now);
        QCOMPARE(rows.recordCount(), qint64(5));
        QCOMPARE(rows.fieldCount(), 9);
        QCOMPARE(rows.fieldName(1), QString("t"));
        QCOMPARE(rows.field(0).kind, ValueKind::Integer);
        QCOMPARE(rows.field(1).kind, ValueKind::Text);
        QCOMPARE(rows.field(3).kind, ValueKind::Decimal);
        QCOMPARE(rows.field(4).kind, ValueKind::DateTime);
        QCOMPARE(rows.field(5).kind, ValueKind::Date);
        QCOMPARE(rows.field(6).kind, ValueKind::Binary);
        QCOMPARE(rows.field(8).kind, ValueKind::Real);

        auto text = [&](int i) { return rows.field(i).text.toString(); };
        QVERIFY(!rows.eof());
        QCOMPARE(text(1), QString("a\tb\r\nc"));
        QCOMPARE(text(2), QString("-42"));
        QCOMPARE(text(3), QString("12345.67"));
        QCOMPARE(text(4), QString("2024-02-29 13:45:59"));
        QCOMPARE(text(5), QString("2024-02-29"));
        QCOMPARE(text(6), QString("plain"));
        QCOMPARE(text(7), QString("5"));
        QCOMPARE(text(8), QString("0.1"));

        rows.moveNext();
        QCOMPARE(text(1), QString::fromUtf8("café 日本 😀"));
        QVERIFY(rows.field(2).isNull);
        // By contrast, x'C3A9' in row 4 is valid UTF-8 and reads back as the text "é".
        QCOMPARE(text(6), QString("0x00FF41"));  // not text: shown as hexadecimal
        QVERIFY(rows.field(7).isNull);

        rows.moveNext();
        QVERIFY(!rows.field(1).isNull);  // empty text is not null
        QCOMPARE(text(1), QString());
        // DECIMAL(10,2) keeps both places, so -0.5 reads as "-0.50".
        QCOMPARE(text(3), QString("-0.50"));
        QVERIFY(!rows.field(6).isNull);
        QCOMPARE(text(6), QString());
        // A BIT(8) value reads as its number: b'11111111' gives 255, and b'00000101' in row 1 gave
        // 5.
        QCOMPARE(text(7), QString("255"));

        rows.moveNext();
        QCOMPARE(text(1), QString(70000, 'x'));  // longer than any first buffer
        QCOMPARE(text(6), QString::fromUtf8("é"));

        rows.moveNext();
        // Starts at 1 because the id in column 0 is the only non-null value of row 5.
        for (int i = 1; i < rows.fieldCount(); ++i) {
            QVERIFY2(rows.field(i).isNull, qPrintable(rows.fieldName(i)));
        }
        rows.moveNext();
        QVERIFY(rows.eof());
        // Moving past the end throws instead of staying at eof.
        QVERIFY_THROWS_EXCEPTION(fs::db::Error, rows.moveNext());
    }

    void boundAndLongColumnsAlternateCorrectly() {
        Connection connection = openAdmin();
        RecordSet rows;
        rows.open("select * from `mix`", connection);
        // Each emoji takes four bytes in UTF-8, so three characters of a VARCHAR(3) come to twelve
        // bytes.
        QCOMPARE(rows.field(0).text.toString(), QString::fromUtf8("😀😀😀"));  // fills its buffer
        QCOMPARE(rows.field(1).text.toString(), QString("ab").repeated(5000));
        QCOMPARE(rows.field(2).text.toString(), QString::fromUtf8("é").repeated(2000));
        QCOMPARE(rows.field(3).text.toString(), QString("-12345678901234567890.0123456789"));
        rows.moveNext();
        QVERIFY(rows.field(0).isNull);
        QVERIFY(!rows.field(1).isNull);
        QVERIFY(rows.field(1).text.isEmpty());
        QVERIFY(rows.field(2).isNull);
        QVERIFY(rows.field(3).isNull);
        rows.moveNext();
        QCOMPARE(rows.field(0).text.toString(), QString("a"));
        QVERIFY(rows.field(1).isNull);
        QCOMPARE(rows.field(2).text.toString(), QString("z"));
        // A zero in DECIMAL(30,10) keeps all ten places.
        QCOMPARE(rows.field(3).text.toString(), QString("0.0000000000"));
        rows.moveNext();
        QVERIFY(rows.eof());
    }

    void anEmptyResultIsAtItsEndAtOnceAndStillNamesItsFields() {
        Connection connection = openAdmin();
        RecordSet rows;
        // LIMIT 0 yields no rows but still carries the column metadata.
        rows.open("SELECT * FROM `empty_one` LIMIT 0", connection);
        QVERIFY(rows.eof());
        QCOMPARE(rows.recordCount(), qint64(0));
        QCOMPARE(rows.fieldCount(), 2);
        QCOMPARE(rows.fieldName(1), QString("b c"));
    }

    void showTablesListsTables() {
        Connection connection = openAdmin();
        RecordSet rows = connection.execute("SHOW TABLES;");
        QStringList names;
        for (; !rows.eof(); rows.moveNext()) {
            names << rows.field(0).text.toString();
        }
        names.sort();
        // Sorted, so the comparison does not depend on the order SHOW TABLES returns.
        QCOMPARE(names, QStringList({"empty_one", "mix", "streamed", "v"}));
    }

    void failuresCarryTheDriversDescription() {
        auto profile = TestServer::adminProfile(database_);
        profile.password = "wrong";
        Connection connection;
        try {
            connection.open(fs::BuildConnectionString(profile));
            QFAIL("a wrong password connected");
        } catch (const fs::db::Error& error) {
            QVERIFY2(error.description().contains("Access denied"),
                     qPrintable(error.description()));
            // 28000 is the SQLSTATE class for an invalid authorization.
            QCOMPARE(error.sqlState(), QString("28000"));
        }
        // A failed login leaves the connection closed, and a failed open leaves the record set
        // closed below.
        QVERIFY(!connection.isOpen());

        Connection good = openAdmin();
        RecordSet rows;
        try {
            rows.open("select * from `no_such_table`", good);
            QFAIL("a missing table opened");
        } catch (const fs::db::Error& error) {
            QVERIFY2(error.description().contains("doesn't exist"),
                     qPrintable(error.description()));
        }
        QVERIFY(!rows.isOpen());
    }

    void aClosedPortFailsQuickly() {
        auto profile = TestServer::adminProfile();
        // Port 1 on the loopback refuses at once; nobody listens there.
        profile.port = "1";
        Connection connection;
        QElapsedTimer timer;
        timer.start();
        QVERIFY_THROWS_EXCEPTION(fs::db::Error,
                                 connection.open(fs::BuildConnectionString(profile)));
        QVERIFY(timer.elapsed() < 10'000);
    }

    void aServerThatNeverAnswersFailsWithinTheConnectionTimeout() {
        // A listening socket whose accept queue is full drops every further handshake, like a
        // host behind a firewall: without a timeout of its own the driver would wait minutes.
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // A backlog of 0 lets the kernel queue very few connections; the four connects below fill
        // the queue, so the driver's handshake gets no reply.
        QCOMPARE(::listen(listener, 0), 0);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        std::vector<int> fillers;
        for (int i = 0; i < 4; ++i) {
            // Non-blocking, so each connect returns at once instead of waiting on the full queue.
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
            fillers.push_back(filler);
        }
        // Closes every socket on each way out of the test, including the early return of a failing
        // check.
        const auto closeAll = qScopeGuard([&] {
            for (int fd : fillers) {
                ::close(fd);
            }
            ::close(listener);
        });

        auto profile = TestServer::adminProfile();
        profile.port = QString::number(ntohs(address.sin_port));
        Connection connection;
        // One second, so the 5-second bound below shows the driver's own timeout ended the wait.
        connection.setConnectionTimeout(1);
        QElapsedTimer timer;
        timer.start();
        try {
            connection.open(fs::BuildConnectionString(profile));
            QFAIL("connected to a server that never answers");
        } catch (const fs::db::Error& error) {
            // The error text names the timeout in seconds, here 1.
            QVERIFY2(error.description().contains("no answer within 1 s"),
                     qPrintable(error.description()));
        }
        QVERIFY2(timer.elapsed() < 5'000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!connection.isOpen());
    }

    void aServerThatAcceptsButNeverGreetsFailsWithinTheConnectionTimeout() {
        QTcpServer silent;  // the kernel accepts connections; nobody ever answers them
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        auto profile = TestServer::adminProfile();
        profile.port = QString::number(silent.serverPort());
        Connection connection;
        connection.setConnectionTimeout(1);
        QElapsedTimer timer;
        timer.start();
        QVERIFY_THROWS_EXCEPTION(fs::db::Error,
                                 connection.open(fs::BuildConnectionString(profile)));
        QVERIFY2(timer.elapsed() < 10'000, qPrintable(QString::number(timer.elapsed())));
    }

    void aLongResultStreamsAndClosesAtOnce() {
        // The server pauses a minute before row 2500. The rows before it are there at once only
        // when they are read as the server sends them, and a close that read the rest of the
        // result would sit out the pause.
        Connection connection = openAdmin();
        QElapsedTimer timer;
        timer.start();
        RecordSet rows;
        rows.open("select id, t, IF(id = 2500, SLEEP(60), 0) from `streamed` order by id",
                  connection, RecordSet::Counting::Now);
        QCOMPARE(rows.recordCount(), qint64(3000));
        // 2000 rows, which are all read before the pause at row 2500 would be.
        for (int id = 1; id <= 2000; ++id) {
            QCOMPARE(rows.field(0).text.toString(), QString::number(id));
            rows.moveNext();
        }
        QCOMPARE(rows.field(1).text.toString(), QString(50, 'x'));
        // The 30-second bound is half the minute of SLEEP, so a close that read the rest of the
        // result would fail it.
        rows.close();
        QVERIFY2(timer.elapsed() < 30'000, qPrintable(QString::number(timer.elapsed())));
        // The connection still serves statements after a result closed halfway.
        RecordSet again;
        again.open("select count(*) from `streamed`", connection);
        QCOMPARE(again.field(0).text.toString(), QString("3000"));
    }

    // The count comes on its own session while the rows stream, asked for at once or, for a
    // statement sent ahead of its turn, when its rows have not all arrived by the first record.
    // The server pauses a minute before row 2500, so only the count can say 3000.
    void aCountArrivesWhileTheRowsStream_data() {
        QTest::addColumn<bool>("whenNeeded");
        QTest::newRow("counted at once") << false;
        QTest::newRow("counted when needed") << true;
    }
    void aCountArrivesWhileTheRowsStream() {
        QFETCH(bool, whenNeeded);
        Connection connection = openAdmin();
        QElapsedTimer timer;
        timer.start();
        RecordSet rows;
        // start and finishOpen split the open in two; the Counting choice decides when the count
        // is asked for.
        rows.start("select id, IF(id = 2500, SLEEP(60), 0) from `streamed` order by id", connection,
                   whenNeeded ? RecordSet::Counting::WhenNeeded : RecordSet::Counting::Now);
        rows.finishOpen();
        QCOMPARE(rows.field(0).text.toString(), QString("1"));
        // QTRY_COMPARE keeps polling, since the count comes from its own session while the rows
        // wait at the pause.
        QTRY_COMPARE(rows.knownRecordCount(), qint64(3000));
        // Rows after 2500 cannot have come yet, so 3000 can only be the count.
        QVERIFY(!rows.allRowsArrived());
        QCOMPARE(rows.recordCount(), qint64(3000));
        rows.close();
        QVERIFY2(timer.elapsed() < 30'000, qPrintable(QString::number(timer.elapsed())));
    }

    // Hundreds of chunks, each handed back for reuse while the reader fills the next ones: every
    // row must come exactly once and in order.
    void everyRowOfALongWideResultArrivesOnceInOrder() {
        Connection connection = openAdmin();
        RecordSet rows;
        rows.open("select seq, REPEAT('x', 3000) from seq_1_to_30000", connection,
                  RecordSet::Counting::Now);
        // Counting::Now makes the total known before the 30000 rows are read.
        QCOMPARE(rows.recordCount(), 30000);
        qint64 expected = 1;
        for (; !rows.eof(); rows.moveNext(), ++expected) {
            if (rows.field(0).text.toLongLong() != expected || rows.field(1).text.size() != 3000) {
                QFAIL(qPrintable(QStringLiteral("row %1 came as %2")
                                     .arg(expected)
                                     .arg(rows.field(0).text.toString())));
            }
        }
        // The loop leaves expected one past the last row, so 30001 means all 30000 came.
        QCOMPARE(expected, 30001);
    }

    void aStoppedServerEndsTheResultOnceWithinTheCommandTimeout() {
        QString error;
        fs::test::PrivateServer* stoppable = stoppableServer(&error);
        QVERIFY2(stoppable, qPrintable(error));
        fs::test::PrivateServer& server = *stoppable;
        QVERIFY2(server.exec("CREATE DATABASE p CHARACTER SET utf8mb4;"
                             "USE p; CREATE TABLE t (id INT PRIMARY KEY, t VARCHAR(60));"
                             "INSERT INTO t SELECT seq, REPEAT('x', 50) FROM seq_1_to_3000;",
                             &error),
                 qPrintable(error));
        Connection connection;
        // Three seconds, longer than the one-second SLEEP, so only the stopped server can make the
        // read time out.
        connection.setCommandTimeout(3);
        int waits = 0;
        // The hook counts each wait slice and returns true to keep waiting.
        connection.setWaitHook([&] {
            ++waits;
            return true;
        });
        connection.open(fs::BuildConnectionString(server.profile("p")));
        RecordSet rows;
        // Without the stop the pause before row 2500 is shorter than the command timeout.
        rows.open("select id, IF(id = 2500, SLEEP(1), 0) from t order by id", connection);
        // SIGSTOP freezes the server process, so no further rows come; the guard sends SIGCONT on
        // every way out.
        server.signal(SIGSTOP);
        const auto resume = qScopeGuard([&] { server.signal(SIGCONT); });
        QElapsedTimer timer;
        timer.start();
        int read = 0;
        try {
            for (; !rows.eof(); rows.moveNext()) {
                ++read;
            }
            QFAIL("the result ended although the server was stopped");
        } catch (const fs::db::Error& failure) {
            QVERIFY2(failure.connectionLost(), qPrintable(failure.description()));
        }
        // At least one row was already in hand at the stop, and the stop keeps the result from
        // reaching row 2500.
        QVERIFY(read >= 1 && read < 2500);
        QVERIFY2(timer.elapsed() < 20'000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(waits > 0);  // the wait went by in slices, each one handing control back
        // The next statement fails at once with the same loss instead of logging in again.
        timer.restart();
        try {
            // A lost connection is not logged in again: the next open on the same Connection fails
            // with the same loss.
            rows.open("select 1", connection);
            QFAIL("a statement ran on a lost connection");
        } catch (const fs::db::Error& failure) {
            QVERIFY(failure.connectionLost());
        }
        QVERIFY2(timer.elapsed() < 10'000, qPrintable(QString::number(timer.elapsed())));
    }

    // The row count runs off the caller's thread: while it waits on a stopped server the hook
    // keeps being called, and a hook that gives up ends the wait at once, not after the count's
    // long timeout.
    void aRowCountWaitsThroughTheHookAndAHookCanGiveUp() {
        QString error;
        fs::test::PrivateServer* stoppable = stoppableServer(&error);
        QVERIFY2(stoppable, qPrintable(error));
        fs::test::PrivateServer& server = *stoppable;
        QVERIFY2(server.exec("CREATE DATABASE c CHARACTER SET utf8mb4;"
                             "USE c; CREATE TABLE t (id INT PRIMARY KEY);"
                             "INSERT INTO t SELECT seq FROM seq_1_to_10;",
                             &error),
                 qPrintable(error));
        Connection connection;
        int waits = 0;
        // The hook returns false on its fifth call, which gives up the wait.
        connection.setWaitHook([&] { return ++waits < 5; });
        connection.open(fs::BuildConnectionString(server.profile("c")));
        RecordSet rows;
        rows.open("select * from t", connection,
                  RecordSet::Counting::Now);  // logs in the counting session too
        QCOMPARE(rows.recordCount(), 10);
        while (!rows.eof()) {
            rows.moveNext();  // read to the end, so both sessions stay fit for reuse
        }
        rows.close();
        server.signal(SIGSTOP);
        const auto resume = qScopeGuard([&] { server.signal(SIGCONT); });
        // Reset after the stop, so only waits on the stopped server are counted.
        waits = 0;
        QElapsedTimer timer;
        timer.start();
        try {
            rows.open("select * from t", connection);
            QFAIL("a result opened on a stopped server");
        } catch (const fs::db::Error& failure) {
            QVERIFY2(failure.connectionLost(), qPrintable(failure.description()));
        }
        // The hook was called until it gave up, exactly five times, and the give-up ended the wait
        // within the bound.
        QCOMPARE(waits, 5);
        QVERIFY2(timer.elapsed() < 5'000, qPrintable(QString::number(timer.elapsed())));
        timer.restart();
        // After the loss the next open fails within a second.
        QVERIFY_THROWS_EXCEPTION(fs::db::Error, rows.open("select 1", connection));
        QVERIFY2(timer.elapsed() < 1'000, qPrintable(QString::number(timer.elapsed())));
    }

    // A statement that needs a session of its own logs it in while waiting through the hook, so
    // a stopped server cannot hold the caller for the connection timeout.
    void aLoginForAStatementWaitsThroughTheHookAndAHookCanGiveUp() {
        QString error;
        fs::test::PrivateServer* stoppable = stoppableServer(&error);
        QVERIFY2(stoppable, qPrintable(error));
        fs::test::PrivateServer& server = *stoppable;
        QVERIFY2(server.exec("CREATE DATABASE l CHARACTER SET utf8mb4;"
                             "USE l; CREATE TABLE t (id INT PRIMARY KEY);",
                             &error),
                 qPrintable(error));
        Connection connection;
        // The second session's login is bounded by these 3 seconds.
        connection.setConnectionTimeout(3);
        // Counted only by the second hook below.
        int waits = 0;
        connection.open(fs::BuildConnectionString(server.profile("l")));
        server.signal(SIGSTOP);
        const auto resume = qScopeGuard([&] { server.signal(SIGCONT); });
        RecordSet rows;
        // A hook that keeps waiting still has the login end at the connection timeout.
        connection.setWaitHook([&] { return true; });
        try {
            rows.open("select * from t", connection, RecordSet::Counting::Now);  // a second session
            QFAIL("a result opened on a stopped server");
        } catch (const fs::db::Error& failure) {
            // With a hook that never gives up, the login ends at the connection timeout and the
            // text names those 3 seconds.
            QVERIFY2(failure.description().endsWith("(no answer within 3 s)"),
                     qPrintable(failure.description()));
        }
        // This hook gives up on its fifth call, before the 3 seconds run out.
        connection.setWaitHook([&] { return ++waits < 5; });
        try {
            rows.open("select * from t", connection);
            QFAIL("a result opened on a stopped server");
        } catch (const fs::db::Error& failure) {
            QCOMPARE(failure.sqlState(), QString("HY008"));  // given up, not timed out
        }
        QCOMPARE(waits, 5);
    }

    void anInterruptNeverReachesASocketThatTookOverItsNumber() {
        const fs::db::ConnectionAttributes attributes = fs::db::readConnectionString(
            fs::BuildConnectionString(TestServer::adminProfile(database_)));
        const auto openFiles = [] {
            // /proc/self/fd lists the process's open descriptors by number.
            const QStringList names = QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot);
            return QSet<QString>(names.begin(), names.end());
        };
        const QSet<QString> before = openFiles();
        fs::db::Session old(attributes, 15, 30);
        // The library's socket, and the session's own duplicate of it.
        const QSet<QString> ofTheSession = openFiles() - before;
        QCOMPARE(ofTheSession.size(), 2);
        // The server ends the session; the library closes its socket on the failed statement.
        TestServer::exec({QString("KILL CONNECTION %1").arg(old.serverThreadId())});
        const auto statementFails = [&old] {
            try {
                old.send("SELECT 1");
                old.storeResult();
                return false;
            } catch (const fs::db::Error&) {
                return true;
            }
        };
        // Retried until a statement fails, as the kill takes effect on the server in its own time.
        QTRY_VERIFY(statementFails());
        const QSet<QString> closed = ofTheSession - openFiles();
        // Only the library's socket closed; the session's duplicate is still open.
        QCOMPARE(closed.size(), 1);
        // The lowest free number goes to the next socket opened.
        fs::db::Session fresh(attributes, 15, 30);
        // The fresh session's socket now holds the number the old session's library socket had.
        QVERIFY(openFiles().contains(*closed.begin()));
        // The interrupt on the old session must not act on that number, which now belongs to the
        // fresh session; the statement below must still succeed.
        old.interrupt();
        fresh.send("SELECT 1");
        QVERIFY(fresh.storeResult());
    }

    void passwordsWithSeparatorsConnect() {
        // Semicolon and braces are connection string separators; the login succeeds only if
        // BuildConnectionString carries them through intact.
        const QString password = "x;y}z{w";
        TestServer::createReader("db_braces", password, database_);
        auto profile = TestServer::adminProfile(database_);
        profile.user = "db_braces";
        profile.password = password;
        Connection connection;
        connection.open(fs::BuildConnectionString(profile));
        QVERIFY(connection.isOpen());
        RecordSet rows = connection.execute("SELECT DATABASE()");
        // The reader lands on the test database named in the profile.
        QCOMPARE(rows.field(0).text.toString(), database_);
        connection.close();
        QVERIFY(!connection.isOpen());
    }

    void aRecordSetOnAClosedConnectionFails() {
        Connection connection;
        RecordSet rows;
        // A connection that was never opened makes open throw.
        QVERIFY_THROWS_EXCEPTION(fs::db::Error, rows.open("select 1", connection));
    }
};

QTEST_GUILESS_MAIN(DbAccessTest)
#include "test_db_access.moc"
