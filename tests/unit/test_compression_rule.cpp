#include <arpa/inet.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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

bool writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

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
        QVERIFY(fs::db::compressSession(CompressChoice::OnWithValue, place));
        QVERIFY(!fs::db::compressSession(CompressChoice::Off, place));
    }

    void readsTheFilesChoice_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<CompressChoice>("choice");
        QTest::newRow("nothing") << "[client]\nport=3306\n" << CompressChoice::Rule;
        QTest::newRow("bare switch") << "[client]\ncompress\n" << CompressChoice::On;
        QTest::newRow("our group, blanks") << "[fieldsifter]\n  compress  \n" << CompressChoice::On;
        QTest::newRow("every login group")
            << "[client-server]\ncompress\n[client-mariadb]\nskip-compress\n"
            << CompressChoice::Off;
        QTest::newRow("other programs' groups")
            << "[mysql]\ncompress\n[mysqldump]\ncompress=1\n[client]\n"
            << CompressChoice::Rule;
        QTest::newRow("last line decides") << "[client]\ncompress\n[fieldsifter]\nskip_compress\n"
                                           << CompressChoice::Off;
        QTest::newRow("disable and enable") << "[client]\ndisable-compress\nenable-compress\n"
                                            << CompressChoice::On;
        QTest::newRow("loose prefix, off") << "[client]\ncompress\nloose-compress=OFF\n"
                                           << CompressChoice::Off;
        QTest::newRow("loose prefix, on") << "[client]\nloose-compress=1\n" << CompressChoice::On;
        // The library reads compress=VALUE itself and compresses for any value.
        QTest::newRow("compress=0 is on") << "[client]\ncompress=0\n"
                                          << CompressChoice::OnWithValue;
        QTest::newRow("nothing turns it off after")
            << "[client]\ncompress = 1\n[fieldsifter]\nskip-compress\n"
            << CompressChoice::OnWithValue;
        QTest::newRow("comments and a broken group")
            << "# compress\n; compress\n[client\ncompress\n"
            << CompressChoice::Rule;
        QTest::newRow("CR LF lines") << "[client]\r\ncompress\r\n" << CompressChoice::On;
    }
    void readsTheFilesChoice() {
        QFETCH(QString, text);
        QFETCH(CompressChoice, choice);
        const auto noInclude = [](QStringView, CompressChoice current) { return current; };
        QCOMPARE(fs::db::readCompressChoice(text, CompressChoice::Rule, noInclude), choice);
    }

    // Includes are read where they stand, relative names from the including file's folder,
    // and a folder's .cnf files by name; files that include each other end.
    void followsIncludes() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir("conf.d"));
        QVERIFY(writeFile(dir.filePath("main.cnf"),
                          "[client]\ncompress\n!include sub.cnf\n!includedir conf.d\n"));
        QVERIFY(writeFile(dir.filePath("sub.cnf"), "[client]\nskip-compress\n"));
        QVERIFY(writeFile(dir.filePath("conf.d/a.cnf"), "[fieldsifter]\nskip-compress\n"));
        QVERIFY(writeFile(dir.filePath("conf.d/b.cnf"), "[fieldsifter]\ncompress\n"));
        QVERIFY(writeFile(dir.filePath("conf.d/c.txt"), "[fieldsifter]\nskip-compress\n"));
        QCOMPARE(fs::db::compressChoiceOf({dir.filePath("main.cnf")}), CompressChoice::On);
        QVERIFY(writeFile(dir.filePath("conf.d/b.cnf"), "[fieldsifter]\n"));
        QCOMPARE(fs::db::compressChoiceOf({dir.filePath("main.cnf")}), CompressChoice::Off);
        QCOMPARE(fs::db::compressChoiceOf({dir.filePath("sub.cnf"), dir.filePath("missing.cnf")}),
                 CompressChoice::Off);
        QVERIFY(writeFile(dir.filePath("loop.cnf"), "!include loop.cnf\n[client]\ncompress\n"));
        QCOMPARE(fs::db::compressChoiceOf({dir.filePath("loop.cnf")}), CompressChoice::On);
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
