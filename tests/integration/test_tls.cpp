/*
 * Integration tests for TLS between the program and a private database server started with
 * certificates made for the run. initTestCase starts that server once with TLS switched on and
 * creates the shop data and the special accounts. Every test then logs in through tlsProfile or a
 * plain-text admin profile. The tests check that every session uses TLS when the server offers it,
 * and that servers requiring TLS can be reached. They also check that option-file verification
 * settings connect or fail with the expected messages, and that option files cannot change the
 * target server or the login details. Some tests freeze the server with SIGSTOP during a handshake
 * or statement to time a stop or a timeout; their scope guards send SIGCONT so that later tests
 * find it running.
 */
#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include "core/criteria/Criterion.h"
#include "core/db/Connection.h"
#include "core/db/Error.h"
#include "core/db/RecordSet.h"
#include "gui/login/LoginWindow.h"
#include "support/AppFixture.h"
#include "support/Controls.h"
#include "support/GreetingRelay.h"
#include "support/OptionHome.h"
#include "support/PrivateServer.h"
#include "support/TestCertificates.h"
#include "support/TestServer.h"
#include "support/WindowChecks.h"

using fs::ConnectionProfile;
using fs::criteria::Criterion;
using fs::db::Connection;
using fs::db::RecordSet;
using fs::test::AppFixture;
using fs::test::chooseCriterion;
using fs::test::OptionHome;
using fs::test::runSearch;
using fs::test::startButton;
using fs::test::TestServer;

namespace {

// Every failed Test Connection message starts with this text; verificationThroughTheOptionFiles
// expects "\r\r" and the library's words after it.
const QString kCouldNotConnect = QStringLiteral(
    "Could not connect. Please check with your administrator. Make sure you are allowed to "
    "connect to your database remotely and not just through web-based control panels.");

// The first value of the first row of `statement` on `connection`.
QString firstValue(Connection& connection, const QString& statement) {
    // Takes the last field of the first row. For SHOW STATUS and SHOW VARIABLES rows (name, value)
    // that is the value; for a one-column SELECT it is the only column. An empty result gives "(no
    // row)".
    RecordSet rows = connection.execute(statement);
    return rows.eof() ? QStringLiteral("(no row)")
                      : rows.field(rows.fieldCount() - 1).text.toString();
}

// What Test Connection showed for `profile`.
QString testConnection(const ConnectionProfile& profile) {
    // A fresh AppFixture per call, so Test Connection runs on its own login window and leaves the
    // caller's app and its messages untouched. The messages shown are joined with " | ".
    AppFixture app;
    if (!app.load()) {
        return QStringLiteral("(the login window did not load)");
    }
    fs::test::serverEdit(*app.login)->setText(profile.server);
    fs::test::userEdit(*app.login)->setText(profile.user);
    fs::test::passwordEdit(*app.login)->setText(profile.password);
    fs::test::databaseEdit(*app.login)->setText(profile.database);
    fs::test::portEdit(*app.login)->setText(profile.port);
    fs::test::testConnectionButton(*app.login)->click();
    return app.ui.messageTexts().join(QStringLiteral(" | "));
}

}  // namespace

class TlsTest : public QObject {
    Q_OBJECT

    fs::test::TestCertificates certificates_;
    // The server is configured and started in initTestCase, not here, so the certificates exist
    // before it reads them.
    fs::test::PrivateServer server_;  // TLS with the certificates above
    QString plainDatabase_;

    // Starts from the server's own profile for the shop database and only swaps the account; the
    // defaults are the account that every test logs in with unless it names another.
    ConnectionProfile tlsProfile(const QString& user = QStringLiteral("fs_private"),
                                 const QString& password = QStringLiteral("private-pass")) {
        ConnectionProfile profile = server_.profile(QStringLiteral("shop"));
        profile.user = user;
        profile.password = password;
        return profile;
    }

private Q_SLOTS:
    void initTestCase() {
        FS_REQUIRE_SERVER();
        QString error;
        QVERIFY2(certificates_.create(&error), qPrintable(error));
        // Must be set before start() so that the server comes up with TLS enabled.
        server_.setExtraArguments({"--ssl-ca=" + certificates_.caFile(),
                                   "--ssl-cert=" + certificates_.liveCertFile(),
                                   "--ssl-key=" + certificates_.liveKeyFile()});
        QVERIFY2(server_.start(&error), qPrintable(error));
        // In SQL '\t' is a tab, so items holds one tab in the first row's name and one in the
        // second row's note. The more table gets 50000 rows without tabs, so a search takes long
        // enough to be stopped. tls_only can only log in over TLS, and fs_ed uses the ed25519
        // plugin installed just before it.
        QVERIFY2(server_.exec("CREATE DATABASE shop CHARACTER SET utf8mb4;"
                              "CREATE TABLE shop.items (name VARCHAR(40), note VARCHAR(40));"
                              "INSERT INTO shop.items VALUES ('tab\\there', 'plain'),"
                              " ('café', 'x\\ty');"
                              "CREATE TABLE shop.more SELECT seq AS n, REPEAT('r', 40) AS filler"
                              " FROM shop.seq_1_to_50000;"
                              "CREATE DATABASE other;"
                              "CREATE USER 'tls_only'@'127.0.0.1' IDENTIFIED BY 'tls-pass' "
                              "REQUIRE SSL;"
                              "GRANT SELECT ON shop.* TO 'tls_only'@'127.0.0.1';"
                              "INSTALL SONAME 'auth_ed25519';"
                              "CREATE USER 'fs_ed'@'127.0.0.1' "
                              "IDENTIFIED VIA ed25519 USING PASSWORD('ed-pass');"
                              "GRANT SELECT ON shop.* TO 'fs_ed'@'127.0.0.1';",
                              &error),
                 qPrintable(error));
        // A separate server without TLS, used by the rows that need plain text.
        plainDatabase_ = TestServer::createDatabase("plain");
    }

    // Like the mariadb client: TLS whenever the server offers it, on every session, plain text
    // only where there is none; with or without a hook, the login on another thread or not.
    void everySessionUsesTlsWhenTheServerOffersIt_data() {
        QTest::addColumn<bool>("tlsServer");
        QTest::addColumn<bool>("hooked");
        QTest::newRow("TLS server, waiting through a hook") << true << true;
        QTest::newRow("TLS server, blocking login") << true << false;
        QTest::newRow("server without TLS") << false << true;
    }
    void everySessionUsesTlsWhenTheServerOffersIt() {
        QFETCH(bool, tlsServer);
        QFETCH(bool, hooked);
        Connection connection;
        int waits = 0;
        if (hooked) {
            // The hook counts its calls and always returns true.
            connection.setWaitHook([&] { return ++waits > 0; });
        }
        connection.open(fs::BuildConnectionString(
            tlsServer ? tlsProfile() : TestServer::adminProfile(plainDatabase_)));
        // SHOW on the login's session, SELECT on a reader session and a counting session.
        const QString cipher = firstValue(connection, "SHOW SESSION STATUS LIKE 'Ssl_cipher'");
        const QString selected =
            firstValue(connection,
                       "SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS"
                       " WHERE VARIABLE_NAME = 'SSL_CIPHER'");
        QCOMPARE(cipher.isEmpty(), !tlsServer);
        // The SELECT runs on another session; an equal cipher shows that session was set up the
        // same way.
        QCOMPARE(selected, cipher);
        QCOMPARE(firstValue(connection, "SHOW SESSION VARIABLES LIKE 'character_set_client'"),
                 QString("utf8mb4"));
    }

    // Servers that accept nothing but TLS: the login works, and so does an all-tables search.
    void serversThatRequireTlsAreReached_data() {
        QTest::addColumn<bool>("requireSecureTransport");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("require_secure_transport=ON") << true << "fs_private"
                                                     << "private-pass";
        QTest::newRow("a REQUIRE SSL user") << false << "tls_only"
                                            << "tls-pass";
    }
    void serversThatRequireTlsAreReached() {
        QFETCH(bool, requireSecureTransport);
        QFETCH(QString, user);
        QFETCH(QString, password);
        if (requireSecureTransport) {
            // Global, so it applies to the logins made below.
            QVERIFY(server_.exec("SET GLOBAL require_secure_transport = ON;"));
        }
        // Switches the setting off again when the test returns, even after a failed QCOMPARE.
        const auto reset =
            qScopeGuard([&] { server_.exec("SET GLOBAL require_secure_transport = OFF;"); });
        QCOMPARE(testConnection(tlsProfile(user, password)), QString("Connection successful."));

        // A second app goes through a full login and a search, not just Test Connection.
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(tlsProfile(user, password));
        chooseCriterion(window, Criterion::ContainingTabs);
        runSearch(window);
        QCOMPARE(app.ui.messageTexts(), QStringList({"Done."}));
        // The two tabbed values from items: the first row's first column and the second row's
        // second column.
        QCOMPARE(
            fs::test::resultRows(window.results()),
            QList<QStringList>({{"tab\there", "items", "1", "0"}, {"x\ty", "items", "2", "1"}}));
    }

    // Verification set up in ~/.my.cnf, in any of its forms: the right CA connects; anything
    // else fails closed, and Test Connection says why in the library's words after an empty
    // line. (%1 is the right CA's file, %2 another authority's.)
    void verificationThroughTheOptionFiles_data() {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("elsewhere");
        QTest::addColumn<bool>("tlsServer");
        QTest::addColumn<QString>("description");  // empty: the login works
        // The rows with only "TLS/SSL error: " are checked by prefix, because the library's
        // wording after it varies. VERIFY_CA rows pass despite a host name not in the certificate,
        // and REQUIRED passes with any certificate.
        const QString verify = QStringLiteral("[client]\nssl-ca=%1\nssl-verify-server-cert=1\n");
        QTest::newRow("right CA") << verify << false << true << "";
        QTest::newRow("unknown CA") << "[client]\nssl-ca=%2\nssl-verify-server-cert=1\n"
                                    << false << true << "TLS/SSL error: ";
        QTest::newRow("host name not in the certificate")
            << verify << true << true
            << "TLS/SSL error: Validation of SSL server certificate failed";
        const QString noTls =
            QStringLiteral("TLS/SSL error: SSL is required, but the server does not support it");
        QTest::newRow("server without TLS") << verify << false << false << noTls;
        QTest::newRow("bare switch in [client-server], server without TLS")
            << "[client-server]\nssl-ca=%1\nssl-verify-server-cert\n"
            << false << false << noTls;
        QTest::newRow("bare switch, unknown CA")
            << "[client-mariadb]\nssl-ca=%2\nssl-verify-server-cert\n"
            << false << true << "TLS/SSL error: ";
        QTest::newRow("ON in [fieldsifter], host name not in the certificate")
            << "[fieldsifter]\nssl-ca=%1\nssl-verify-server-cert=ON\n"
            << true << true << "TLS/SSL error: Validation of SSL server certificate failed";
        QTest::newRow("VERIFY_IDENTITY, host name not in the certificate")
            << "[fieldsifter]\nssl-ca=%1\nssl-mode=VERIFY_IDENTITY\n"
            << true << true << "TLS/SSL error: Validation of SSL server certificate failed";
        QTest::newRow("VERIFY_IDENTITY, server without TLS")
            << "[fieldsifter]\nssl-ca=%1\nssl-mode=VERIFY_IDENTITY\n"
            << false << false << noTls;
        QTest::newRow("VERIFY_CA, host name not in the certificate")
            << "[fieldsifter]\nssl-ca=%1\nssl-mode=VERIFY_CA\n"
            << true << true << "";
        QTest::newRow("VERIFY_CA, unknown CA") << "[fieldsifter]\nssl-ca=%2\nssl-mode=VERIFY_CA\n"
                                               << false << true << "TLS/SSL error: ";
        QTest::newRow("VERIFY_CA, server without TLS")
            << "[fieldsifter]\nssl-ca=%1\nssl-mode=VERIFY_CA\n"
            << false << false << "TLS/SSL error: ssl-mode=VERIFY_CA (";
        QTest::newRow("REQUIRED, server without TLS")
            << "[fieldsifter]\nssl-mode=REQUIRED\n"
            << false << false << "TLS/SSL error: ssl-mode=REQUIRED (";
        QTest::newRow("REQUIRED, any certificate") << "[fieldsifter]\nssl-mode=REQUIRED\n"
                                                   << true << true << "";
    }
    void verificationThroughTheOptionFiles() {
        QFETCH(QString, options);
        QFETCH(bool, elsewhere);
        QFETCH(bool, tlsServer);
        QFETCH(QString, description);
        // The plain-text rows use the other server, which offers no TLS.
        const ConnectionProfile profile =
            tlsServer ? tlsProfile() : TestServer::adminProfile(plainDatabase_);
        // In the search window before the files ask for verification.
        AppFixture app;
        // Moves on before OptionHome exists, so this first login happens without the option files.
        // runSearch below then logs in again with them in place.
        fs::SearchWindow& window = app.moveOn(profile);
        chooseCriterion(window, Criterion::ContainingTabs);

        // Not arg(): a text with %2 alone would get the first file for it.
        const OptionHome home(QString(options)
                                  .replace("%1", certificates_.caFile())
                                  .replace("%2", certificates_.otherCaFile()));
        // present(elsewhere) puts the certificate for the wrong host name in place when elsewhere
        // is true. FLUSH SSL makes the server reload its certificate files, and the guard puts the
        // right one back and reloads again.
        QVERIFY(certificates_.present(elsewhere));
        QVERIFY(server_.exec("FLUSH SSL;"));
        const auto restore = qScopeGuard([&] {
            certificates_.present(false);
            server_.exec("FLUSH SSL;");
        });
        const QString shown = testConnection(profile);
        runSearch(window);
        if (description.isEmpty()) {
            QCOMPARE(shown, QString("Connection successful."));
            QCOMPARE(app.ui.messageTexts().last(), QString("Done."));
            return;
        }
        QVERIFY2(shown.startsWith(kCouldNotConnect + "\r\r" + description), qPrintable(shown));
        // Drops the prefix and the two "\r" characters, leaving the library's text that starts
        // with description.
        const QString libraryText = shown.mid(kCouldNotConnect.size() + 2);
        // A search's own login fails the same way: its report begins with the library's words.
        QCOMPARE(app.ui.messages.size(), 1);
        // A search's failed login gives a single message whose first line is that same library
        // text.
        QVERIFY2(app.ui.messages.first().text.startsWith(libraryText + "\r\n"),
                 qPrintable(app.ui.messages.first().text));
    }

    // The files set up TLS only: server, user, password, database and port are the login
    // window's, and values always travel as utf8mb4.
    void aClientGroupNamingAnotherServerChangesNothing_data() {
        QTest::addColumn<QString>("database");
        QTest::newRow("with a database") << "shop";
        QTest::newRow("without one") << "";
    }
    void aClientGroupNamingAnotherServerChangesNothing() {
        QFETCH(QString, database);
        // The option file names another host, user, password, database, port, socket and character
        // set. The checks below show that the login window's values win and only the TLS options
        // are used.
        const OptionHome home(QStringLiteral("[client]\nhost=192.0.2.1\nuser=intruder\n"
                                             "password=wrong\ndatabase=other\nport=1\n"
                                             "socket=/nonexistent/sock\n"
                                             "default-character-set=latin1\n"
                                             "[client-mariadb]\nssl-ca=%1\n"
                                             "[fieldsifter]\nssl-verify-server-cert=1\n")
                                  .arg(certificates_.caFile()));
        ConnectionProfile profile = tlsProfile();
        profile.database = database;
        Connection connection;
        // The hook always returns true.
        connection.setWaitHook([] { return true; });
        connection.open(fs::BuildConnectionString(profile));
        RecordSet rows = connection.execute(
            "SELECT CURRENT_USER(), IFNULL(DATABASE(), '(none)'), @@port, "
            "@@character_set_client, 'é'");
        QCOMPARE(rows.field(0).text.toString(), QString("fs_private@127.0.0.1"));
        // With no database in the profile the server reports NULL, shown here as "(none)"; the
        // "other" database from the file must never appear.
        QCOMPARE(rows.field(1).text.toString(), database.isEmpty() ? QString("(none)") : database);
        QCOMPARE(rows.field(2).text.toString(), QString::number(server_.port()));
        QCOMPARE(rows.field(3).text.toString(), QString("utf8mb4"));
        // 'é' coming back unchanged shows utf8mb4 in both directions despite the file's latin1.
        QCOMPARE(rows.field(4).text.toString(), QString("é"));
        // The files' ssl-ca and [fieldsifter] ssl-verify-server-cert did take effect.
        QVERIFY(!firstValue(connection, "SHOW SESSION STATUS LIKE 'Ssl_cipher'").isEmpty());
    }

    // Besides the native plugin the local server can serve ed25519; the client library brings
    // its side. (caching_sha2_password needs a MySQL 8 server, which Debian 12 does not have.)
    void anEd25519AccountLogsIn_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("right password") << "ed-pass"
                                        << "shop";
        QTest::newRow("wrong password") << "nope"
                                        << "Access denied for user 'fs_ed'@'127.0.0.1'";
    }
    void anEd25519AccountLogsIn() {
        QFETCH(QString, password);
        QFETCH(QString, outcome);
        Connection connection;
        connection.setWaitHook([] { return true; });
        // When the login succeeds, the first row must name shop. When it throws, the description
        // must start with the access-denied text. A right password that throws would compare
        // against "shop" and fail either way.
        try {
            connection.open(fs::BuildConnectionString(tlsProfile("fs_ed", password)));
            QCOMPARE(firstValue(connection, "SELECT DATABASE()"), outcome);
        } catch (const fs::db::Error& failure) {
            QVERIFY2(failure.description().startsWith(outcome), qPrintable(failure.description()));
        }
    }

    // The server freezes after its greeting, so the run's login waits inside the TLS handshake,
    // where the library's non-blocking calls block: the window keeps answering and a stop ends
    // the run at once.
    void aStopDuringATlsHandshakeEndsTheRunAtOnce() {
        const qint64 pid = server_.processId();
        // The pid is captured by value for the relay's callback, which stops the server after the
        // greeting has passed through. That leaves the client waiting inside the handshake.
        fs::test::GreetingRelay relay(
            server_.port(), [pid] { fs::test::PrivateServer::signalProcess(pid, SIGSTOP); });
        QString error;
        QVERIFY2(relay.start(&error), qPrintable(error));
        // Sends SIGCONT on any return so that the frozen server does not block later tests.
        const auto resume = qScopeGuard([&] { server_.signal(SIGCONT); });
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(tlsProfile());
        chooseCriterion(window, Criterion::ContainingTabs);
        // The search window was already reached through the real port, so only the run's own login
        // goes through the relay.
        fs::test::portEdit(*app.login)->setText(QString::number(relay.port()));  // the run's login
        QElapsedTimer sinceStart;
        sinceStart.start();
        QElapsedTimer sinceStop;
        // The callback runs repeatedly while the search is going. The isValid check makes it click
        // Stop only once, the first time 250 ms have passed.
        runSearch(window, [&] {
            // A quarter of a second into the frozen handshake, the window answering all along.
            if (!sinceStop.isValid() && sinceStart.elapsed() >= 250) {
                QCOMPARE(startButton(window)->text(), QString("Stop Searching"));
                sinceStop.start();
                startButton(window)->click();
            }
        });
        // -1 means Stop was never clicked, which fails the bound below.
        const qint64 stopTook = sinceStop.isValid() ? sinceStop.elapsed() : -1;
        qInfo("stop during the TLS handshake: run ended %lld ms after it", stopTook);
        QCOMPARE(app.ui.messageTexts(), QStringList({"Search stopped."}));
        // Bounded by the connection timeout (15 s) if the stop were not heard.
        QVERIFY2(stopTook >= 0 && stopTook < 2'000, qPrintable(QString::number(stopTook)));
    }

    // The same frozen handshake with a wait that never gives up ends at the connection timeout,
    // and the caller's hook is called all along.
    void aFrozenTlsHandshakeStillEndsAtTheConnectionTimeout() {
        const qint64 pid = server_.processId();
        fs::test::GreetingRelay relay(
            server_.port(), [pid] { fs::test::PrivateServer::signalProcess(pid, SIGSTOP); });
        QString error;
        QVERIFY2(relay.start(&error), qPrintable(error));
        const auto resume = qScopeGuard([&] { server_.signal(SIGCONT); });
        ConnectionProfile profile = tlsProfile();
        profile.port = QString::number(relay.port());
        Connection connection;
        // A 2 s timeout. The 1500 to 12000 ms window allows for the timeout's granularity and a
        // slow machine.
        connection.setConnectionTimeout(2);
        int waits = 0;
        connection.setWaitHook([&] { return ++waits > 0; });
        QElapsedTimer timer;
        timer.start();
        try {
            connection.open(fs::BuildConnectionString(profile));
            QFAIL("logged in to a frozen server");
        } catch (const fs::db::Error& failure) {
            qInfo("frozen TLS handshake: %s after %lld ms", qPrintable(failure.description()),
                  timer.elapsed());
        }
        QVERIFY2(timer.elapsed() >= 1'500 && timer.elapsed() < 12'000,
                 qPrintable(QString::number(timer.elapsed())));
        // 25 calls at about 20 ms each is 500 ms, well within the 2 s wait.
        QVERIFY2(waits >= 25, qPrintable(QString::number(waits)));  // about one per 20 ms
    }

    // A TLS server that stops answering between two tables: the next statement waits off the
    // window's thread, and a stop ends the run at once.
    void aStopWhileATlsServerDoesNotAnswerEndsTheRunAtOnce() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(tlsProfile());
        chooseCriterion(window, Criterion::ContainingTabs);
        bool frozen = false;
        const auto resume = qScopeGuard([&] { server_.signal(SIGCONT); });
        QElapsedTimer sinceFreeze;
        QElapsedTimer sinceStop;
        runSearch(window, [&] {
            // A progress value of 100 marks the end of the first table. The server is frozen then,
            // so the statement for the second table waits.
            if (!frozen && fs::test::progressBar(window)->value() == 100) {
                frozen = true;  // the end of the first table: the second one waits
                server_.signal(SIGSTOP);
                sinceFreeze.start();
            } else if (frozen && !sinceStop.isValid() && sinceFreeze.elapsed() >= 250) {
                sinceStop.start();
                startButton(window)->click();
            } else if (sinceStop.isValid() && sinceStop.elapsed() > 10'000) {
                server_.signal(SIGCONT);  // a run that ignored the stop can end
            }
        });
        const qint64 stopTook = sinceStop.isValid() ? sinceStop.elapsed() : -1;
        qInfo("stop while a TLS statement waits: run ended %lld ms after it", stopTook);
        QVERIFY(frozen);
        QCOMPARE(app.ui.messageTexts(), QStringList({"Search stopped."}));
        // Rows found in the first table before the freeze stay in the results after the stop.
        QCOMPARE(
            fs::test::resultRows(window.results()),
            QList<QStringList>({{"tab\there", "items", "1", "0"}, {"x\ty", "items", "2", "1"}}));
        QVERIFY2(stopTook >= 0 && stopTook < 2'000, qPrintable(QString::number(stopTook)));
    }
};

QTEST_MAIN(TlsTest)
#include "test_tls.moc"
