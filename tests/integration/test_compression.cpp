#include <QtTest>

#include "core/db/Connection.h"
#include "core/db/RecordSet.h"
#include "core/login/ConnectionString.h"
#include "support/OptionHome.h"
#include "support/TestServer.h"

using fs::db::Connection;
using fs::db::RecordSet;
using fs::test::OptionHome;
using fs::test::TestServer;

namespace {

// The server's word on whether the session of `connection` that runs the statement is
// compressed: "ON" or "OFF".
QString compression(Connection& connection) {
    RecordSet rows = connection.execute(QStringLiteral("SHOW SESSION STATUS LIKE 'Compression'"));
    return rows.eof() ? QStringLiteral("(no row)") : rows.field(1).text.toString();
}

}  // namespace

class CompressionTest : public QObject {
    Q_OBJECT

    QString database_;

private Q_SLOTS:
    void initTestCase() {
        FS_REQUIRE_SERVER();
        database_ = TestServer::createDatabase("compression");
    }

    // The test server is on 127.0.0.1, where the rule leaves compression off; the option files
    // turn it on and off again. Both kinds of login (on the calling thread, and on a thread of
    // its own behind a wait hook) and the second session of a connection follow them, and a
    // long result streams through the compressed protocol whole.
    void sessionsAreCompressedAsTheOptionFilesAndTheRuleSay_data() {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("expected");
        QTest::newRow("loopback: off") << ""
                                       << "OFF";
        QTest::newRow("compress") << "[fieldsifter]\ncompress\n"
                                  << "ON";
        QTest::newRow("skip-compress after compress")
            << "[client]\ncompress\n[fieldsifter]\nskip-compress\n"
            << "OFF";
        // As the mysql clients read it (the client library, reading the file itself, compressed
        // for any value).
        QTest::newRow("compress=0 does not compress") << "[client]\ncompress=0\n"
                                                      << "OFF";
        QTest::newRow("compress=1 after skip-compress")
            << "[client]\nskip-compress\n[fieldsifter]\ncompress=1\n"
            << "ON";
    }
    void sessionsAreCompressedAsTheOptionFilesAndTheRuleSay() {
        QFETCH(QString, options);
        QFETCH(QString, expected);
        const OptionHome home(options);
        for (const bool withHook : {false, true}) {
            Connection connection;
            if (withHook) {
                connection.setWaitHook([] { return true; });
            }
            connection.open(fs::BuildConnectionString(TestServer::adminProfile(database_)));
            QCOMPARE(compression(connection), expected);
            RecordSet rows =
                connection.execute(QStringLiteral("select seq, REPEAT(CHAR(65 + seq MOD 26), 500) "
                                                  "from seq_1_to_20000"));
            QCOMPARE(compression(connection), expected);  // a second session: rows still stream
            qint64 expectedSeq = 1;
            for (; !rows.eof(); rows.moveNext(), ++expectedSeq) {
                const QString text = rows.field(1).text.toString();
                if (rows.field(0).text.toLongLong() != expectedSeq || text.size() != 500 ||
                    text[0] != QChar(char16_t(u'A' + expectedSeq % 26))) {
                    QFAIL(qPrintable(QStringLiteral("row %1 came as %2")
                                         .arg(expectedSeq)
                                         .arg(rows.field(0).text.toString())));
                }
            }
            QCOMPARE(expectedSeq, 20001);
        }
    }
};

QTEST_GUILESS_MAIN(CompressionTest)
#include "test_compression.moc"
