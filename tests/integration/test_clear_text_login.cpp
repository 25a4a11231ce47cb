/*
 * Checks that a login refuses to hand the password to a server that offers no TLS and asks for it
 * in clear text through the mysql_clear_password or dialog plugin, except over the local socket or
 * where the option files allow it. Each data row writes option files through OptionHome, starts a
 * ClearTextServer on TCP or on a socket in a temporary directory, and logs in with a fresh random
 * password. The fake server refuses every login, so open always throws; the test then checks
 * whether the password shows up in the bytes the server received and, when it must not, how the
 * error text begins.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "core/db/Connection.h"
#include "core/db/Error.h"
#include "core/login/ConnectionString.h"
#include "support/ClearTextServer.h"
#include "support/OptionHome.h"

using fs::test::ClearTextServer;

class ClearTextLoginTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A server, or anything posing as one, that offers no TLS and then asks for the password in
    // clear text gets it only over the local socket or where the option files allow it.
    void thePasswordGoesOutInClearTextOnlyWhereItIsSafe_data() {
        QTest::addColumn<QByteArray>("plugin");
        QTest::addColumn<bool>("localSocket");
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("sent");
        for (const char* plugin : {"mysql_clear_password", "dialog"}) {
            QTest::addRow("%s over TCP", plugin) << QByteArray(plugin) << false << "" << false;
            // An ssl-ca that points at no file means TLS cannot be verified, which counts the same
            // as no TLS.
            QTest::addRow("%s, TLS asked for but not verified", plugin)
                << QByteArray(plugin) << false << "[client]\nssl-mode=PREFERRED\nssl-ca=/none\n"
                << false;
            QTest::addRow("%s over the local socket", plugin)
                << QByteArray(plugin) << true << "" << true;
            QTest::addRow("%s allowed by the option files", plugin)
                << QByteArray(plugin) << false << "[fieldsifter]\nenable-cleartext-plugin\n"
                << true;
        }
        // The [client] group turns the plugin on and the later [fieldsifter] group turns it off
        // again, so the password must stay back.
        QTest::newRow("allowed, then taken back")
            << QByteArray("mysql_clear_password") << false
            << "[client]\nenable-cleartext-plugin\n[fieldsifter]\nenable_cleartext_plugin=0\n"
            << false;
    }
    void thePasswordGoesOutInClearTextOnlyWhereItIsSafe() {
        QFETCH(QByteArray, plugin);
        QFETCH(bool, localSocket);
        QFETCH(QString, options);
        QFETCH(bool, sent);
        const fs::test::OptionHome home(options);
        QTemporaryDir dir;
        // An empty path has the fake server listen on TCP; a path has it listen on that socket
        // instead.
        ClearTextServer server(plugin, localSocket ? dir.filePath("sock") : QString());
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        if (localSocket) {
            // The client library takes its default socket path from MYSQL_UNIX_PORT, so a login to
            // localhost reaches the fake server's socket.
            qputenv("MYSQL_UNIX_PORT", QFile::encodeName(dir.filePath("sock")));
        }
        // The random suffix makes the password a byte string that turns up in the received bytes
        // only if this login sent it.
        const QByteArray password =
            "s3cret-" + QByteArray::number(QRandomGenerator::global()->generate());
        const fs::ConnectionProfile profile{localSocket ? "localhost" : "127.0.0.1", "victim",
                                            QString::fromLatin1(password), QString(),
                                            QString::number(localSocket ? 3306 : server.port())};
        fs::db::Connection connection;
        connection.setConnectionTimeout(5);
        QString failure;
        try {
            connection.open(fs::BuildConnectionString(profile));
        } catch (const fs::db::Error& e) {
            failure = e.description();
        }
        // Unset before any check, because a failing QVERIFY returns at once and would leave the
        // variable set for the following rows.
        qunsetenv("MYSQL_UNIX_PORT");
        QVERIFY2(!failure.isEmpty(), "the fake server refuses every login");
        QCOMPARE(server.received().contains(password), sent);
        if (!sent) {
            QVERIFY2(failure.startsWith("The server asked for the password in clear text on a "
                                        "link that is neither TLS with a verified certificate "
                                        "nor the local socket, so the password was not sent."),
                     qPrintable(failure));
        }
    }
};

QTEST_GUILESS_MAIN(ClearTextLoginTest)
#include "test_clear_text_login.moc"
