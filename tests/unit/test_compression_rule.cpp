#include <arpa/inet.h>

#include <QtTest>

#include "core/db/CompressionRule.h"
#include "core/db/LinkCompression.h"

using fs::db::CompressChoice;
using fs::db::IpAddress;
using fs::db::ServerPlace;
Q_DECLARE_METATYPE(CompressChoice)
Q_DECLARE_METATYPE(ServerPlace)

namespace {

IpAddress address(const char* text) {
    QByteArray bytes(16, '\0');
    if (::inet_pton(AF_INET, text, bytes.data()) == 1) {
        bytes.truncate(4);
    } else if (::inet_pton(AF_INET6, text, bytes.data()) != 1) {
        qFatal("not an address: %s", text);
    }
    return IpAddress{bytes};
}

// This machine, as the cases see it: one LAN address of each family.
const std::vector<IpAddress> kLocal{address("192.0.2.2"), address("fd00::2")};

}  // namespace

class CompressionRuleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The place of the server, and what the rule makes of it when the files say nothing.
    void placesTheServer_data() {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QString>("first");  // empty: resolves to nothing
        QTest::addColumn<ServerPlace>("place");
        QTest::newRow("localhost: the socket")
            << QByteArray("localhost") << "" << ServerPlace::LocalSocket;
        QTest::newRow("127.0.0.1")
            << QByteArray("127.0.0.1") << "127.0.0.1" << ServerPlace::ThisMachine;
        QTest::newRow("all of 127/8")
            << QByteArray("127.45.6.7") << "127.45.6.7" << ServerPlace::ThisMachine;
        QTest::newRow("::1") << QByteArray("::1") << "::1" << ServerPlace::ThisMachine;
        QTest::newRow("mapped loopback")
            << QByteArray("::ffff:127.0.0.1") << "::ffff:127.0.0.1" << ServerPlace::ThisMachine;
        QTest::newRow("own LAN address")
            << QByteArray("me.lan") << "192.0.2.2" << ServerPlace::ThisMachine;
        QTest::newRow("own IPv6 address")
            << QByteArray("me6.lan") << "fd00::2" << ServerPlace::ThisMachine;
        QTest::newRow("neighbour on the LAN")
            << QByteArray("db.lan") << "192.0.2.3" << ServerPlace::Elsewhere;
        QTest::newRow("128.0.0.1 is not loopback")
            << QByteArray("128.0.0.1") << "128.0.0.1" << ServerPlace::Elsewhere;
        QTest::newRow("::2 is not loopback")
            << QByteArray("::2") << "::2" << ServerPlace::Elsewhere;
        QTest::newRow("mapped, elsewhere")
            << QByteArray("::ffff:10.1.2.3") << "::ffff:10.1.2.3" << ServerPlace::Elsewhere;
        QTest::newRow("unresolved name")
            << QByteArray("nowhere.invalid") << "" << ServerPlace::Elsewhere;
    }
    void placesTheServer() {
        QFETCH(QByteArray, host);
        QFETCH(QString, first);
        QFETCH(ServerPlace, place);
        const std::optional<IpAddress> resolved =
            first.isEmpty() ? std::nullopt
                            : std::optional<IpAddress>(address(first.toLatin1().constData()));
        QCOMPARE(fs::db::serverPlace(host, resolved, kLocal), place);
        QCOMPARE(fs::db::compressSession(CompressChoice::Rule, place),
                 place == ServerPlace::Elsewhere);
        // The files' choice wins wherever the server is.
        QVERIFY(fs::db::compressSession(CompressChoice::On, place));
        QVERIFY(!fs::db::compressSession(CompressChoice::Off, place));
    }

    // The machine's own addresses, as the rule gets them, hold its loopback address.
    void findsThisMachine() {
        const std::vector<IpAddress> local = fs::db::localInterfaceAddresses();
        QVERIFY(std::find(local.begin(), local.end(), address("127.0.0.1")) != local.end());
        QCOMPARE(fs::db::firstAddressOf("127.0.0.1"), std::optional(address("127.0.0.1")));
        QCOMPARE(fs::db::firstAddressOf("::1"), std::optional(address("::1")));
    }
};

QTEST_GUILESS_MAIN(CompressionRuleTest)
#include "test_compression_rule.moc"
