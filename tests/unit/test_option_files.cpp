/*
 * Tests how client option files are read into `ClientOptions`, and the two settings derived from
 * them: the compression choice and the `TlsPolicy`. Text is parsed with `fromText`, which takes an
 * optional file name that appears in refusals, and files are read with `fromFiles`.
 * `setCommandLine` stores process-wide options that override every file, so the test that sets
 * them resets them before comparing. The data-driven rows give raw text and the expected outcome.
 * The last tests write temporary files to exercise include directives and world-writable files.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/db/LinkCompression.h"
#include "core/db/OptionFiles.h"
#include "core/db/TlsPolicy.h"

using fs::db::ClientOptions;
using fs::db::CompressChoice;
using fs::db::SslMode;
// These declarations let the enum types be used as `QTest` columns and read back with `QFETCH`.
Q_DECLARE_METATYPE(CompressChoice)
Q_DECLARE_METATYPE(SslMode)

namespace {

// Returns false if the file cannot be opened or the write is short, so `QVERIFY` catches broken
// setup. `WriteOnly` truncates an existing file, which the include test relies on when it rewrites
// b.cnf.
bool writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

}  // namespace

class OptionFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Lines, groups, names and values as the mysql clients read them, seen through the two
    // settings that depend on them: compression and the CA file.
    void readsOptionsAsTheClientsDo_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<CompressChoice>("compress");
        QTest::addColumn<QString>("ca");
        // With no compression line in any login group the choice stays `Rule`. An unset ssl-ca
        // reads as an empty string.
        QTest::newRow("nothing") << "[client]\nport=3306\n" << CompressChoice::Rule << "";
        // A bare name counts as switched on, and the blanks around it are trimmed.
        QTest::newRow("bare switch, blanks") << "[fieldsifter]\n  compress  \n"
                                             << CompressChoice::On << "";
        // Options from [client-server], [client-mariadb] and [client] are all read. The later
        // skip-compress overrides the earlier compress. ssl_ca with an underscore is the same
        // option as ssl-ca, and the spaces around "=" are trimmed.
        QTest::newRow("every login group")
            << "[client-server]\ncompress\n[client-mariadb]\nskip-compress\n[client]\n"
               "ssl_ca = /a.pem\n"
            << CompressChoice::Off << "/a.pem";
        // Groups belonging to other programs are not read, so neither their compress lines nor
        // their CA count.
        QTest::newRow("other programs' groups")
            << "[mysql]\ncompress\nssl-ca=/x.pem\n[mysqldump]\ncompress=1\n[client]\n"
            << CompressChoice::Rule << "";
        // Across groups the last line read decides each option: /b.pem wins, and skip_compress
        // turns compression off.
        QTest::newRow("last line decides")
            << "[client]\ncompress\nssl-ca=/a.pem\n[fieldsifter]\nskip_compress\nssl-ca=/b.pem\n"
            << CompressChoice::Off << "/b.pem";
        // disable- acts like skip-, and enable- acts like the bare name.
        QTest::newRow("disable and enable") << "[client]\ndisable-compress\nenable-compress\n"
                                            << CompressChoice::On << "";
        // The loose- prefix is stripped. compress=OFF then overrides the bare compress before it.
        QTest::newRow("loose prefix") << "[client]\ncompress\nloose-compress=OFF\nloose-ssl-ca=/l\n"
                                      << CompressChoice::Off << "/l";
        // As the mysql clients have it (the library alone compressed for any value).
        QTest::newRow("compress=0 is off") << "[client]\ncompress=0\n" << CompressChoice::Off << "";
        // An unquoted "#" starts a comment, but inside quotes it is kept. The C++ literal puts two
        // backslashes in the file, and the quoted-value escape reads them as one.
        QTest::newRow("quotes, escapes, end comments")
            << "[client]\ncompress # on\nssl-ca = \"/my certs/#1\\\\ca.pem\" # the CA\n"
            << CompressChoice::On << "/my certs/#1\\ca.pem";
        // Lines starting "#" or ";" are comments. Options after a group header missing its closing
        // bracket are not taken as the client group's, so neither line counts.
        QTest::newRow("comments and a broken group")
            << "# compress\n; compress\n[client\ncompress\nssl-ca=/x\n"
            << CompressChoice::Rule << "";
        // CRs at line ends are dropped, so the CA has no trailing CR.
        QTest::newRow("CR LF lines") << "[client]\r\ncompress\r\nssl-ca=/c.pem\r\n"
                                     << CompressChoice::On << "/c.pem";
    }
    void readsOptionsAsTheClientsDo() {
        QFETCH(QString, text);
        QFETCH(CompressChoice, compress);
        QFETCH(QString, ca);
        // No file name is given, which is enough when only values are compared.
        const ClientOptions options = ClientOptions::fromText(text);
        QCOMPARE(fs::db::compressChoiceOf(options), compress);
        QCOMPARE(options.value(u"ssl-ca"), ca);
    }

    // Verification asked for in any form, in any login group, is honoured and never weakened;
    // a mode that cannot be honoured refuses the login before it connects.
    void choosesTheTlsMode_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<SslMode>("mode");
        QTest::addColumn<QString>("refusal");
        // Without any TLS option the mode is `Preferred`, and nothing is refused.
        QTest::newRow("nothing") << "[client]\nuser=x\n" << SslMode::Preferred << "";
        // The same bare verify switch must raise the mode to `VerifyIdentity` in each of the four
        // login groups.
        for (const char* group : {"client", "client-server", "client-mariadb", "fieldsifter"}) {
            QTest::addRow("bare verify in [%s]", group)
                << QStringLiteral("[%1]\nssl-verify-server-cert\n").arg(group)
                << SslMode::VerifyIdentity << "";
        }
        QTest::newRow("verify=ON") << "[client]\nssl_verify_server_cert=ON\n"
                                   << SslMode::VerifyIdentity << "";
        // A later skip- form clears the verify switch, so the mode falls back to `Preferred`.
        QTest::newRow("verify turned off later")
            << "[client]\nssl-verify-server-cert\n[fieldsifter]\nskip-ssl-verify-server-cert\n"
            << SslMode::Preferred << "";
        // Unlike compression, a later weaker ssl-mode does not override a verify request that is
        // still set.
        QTest::newRow("verify beats a weaker mode")
            << "[client]\nssl-verify-server-cert=1\n[fieldsifter]\nssl-mode=DISABLED\n"
            << SslMode::VerifyIdentity << "";
        // DISABLED holds even when a CA is also given.
        QTest::newRow("disabled") << "[fieldsifter]\nssl-mode=disabled\nssl-ca=/a\n"
                                  << SslMode::Disabled << "";
        // ssl-enforce=0 and skip-ssl are other spellings that disable TLS.
        QTest::newRow("ssl-enforce=0") << "[fieldsifter]\nssl-enforce=0\n"
                                       << SslMode::Disabled << "";
        QTest::newRow("skip-ssl") << "[client]\nskip-ssl\n" << SslMode::Disabled << "";
        QTest::newRow("required") << "[fieldsifter]\nssl-mode=REQUIRED\n"
                                  << SslMode::Required << "";
        // VERIFY_CA accepts ssl-capath as its CA source.
        QTest::newRow("verify CA") << "[fieldsifter]\nssl-mode=VERIFY_CA\nssl-capath=/etc/x\n"
                                   << SslMode::VerifyCa << "";
        // The mode is kept, but a refusal is set that names the option, the file passed to
        // `fromText` and what is missing.
        QTest::newRow("verify CA without a CA")
            << "[fieldsifter]\nssl-mode=VERIFY_CA\n"
            << SslMode::VerifyCa << "ssl-mode=VERIFY_CA (/f.cnf) needs ssl-ca or ssl-capath";
        // An unrecognised mode leaves `Preferred` and sets a refusal listing the accepted modes.
        // Only the start of that text is compared.
        QTest::newRow("unknown mode")
            << "[fieldsifter]\nssl-mode=VERIFY\n"
            << SslMode::Preferred
            << "ssl-mode=VERIFY (/f.cnf) is not one of DISABLED, PREFERRED, REQUIRED";
    }
    void choosesTheTlsMode() {
        QFETCH(QString, text);
        QFETCH(SslMode, mode);
        QFETCH(QString, refusal);
        // "/f.cnf" is passed so that refusals carry a file name to compare.
        const fs::db::TlsPolicy policy =
            fs::db::TlsPolicy::from(ClientOptions::fromText(text, QStringLiteral("/f.cnf")));
        QCOMPARE(policy.mode, mode);
        // An empty expected refusal demands none at all. Otherwise only a prefix must match, and
        // the actual refusal is printed on failure.
        QVERIFY2(refusal.isEmpty() ? policy.refusal.isEmpty() : policy.refusal.startsWith(refusal),
                 qPrintable(policy.refusal));
    }

    // The command line's options count after every file, their values as they stand.
    void theCommandLineWinsOverTheFiles() {
        QTemporaryDir dir;
        // The file asks for the opposite of what the command line will give, for both options.
        QVERIFY(writeFile(dir.filePath("my.cnf"), "[client]\nssl-mode=DISABLED\nssl-ca=/file\n"));
        // The command-line CA value contains "#" and a backslash. The comparison below shows they
        // are kept verbatim, with no comment or escape handling.
        ClientOptions::setCommandLine({{QStringLiteral("ssl-mode"), QStringLiteral("REQUIRED")},
                                       {QStringLiteral("ssl-ca"), QStringLiteral("/a#b\\n.pem")}});
        const ClientOptions options = ClientOptions::fromFiles({dir.filePath("my.cnf")});
        // The reset comes before any `QCOMPARE`, so a failing comparison cannot leave the override
        // set for later tests. Options already read keep their values.
        ClientOptions::setCommandLine({});
        QCOMPARE(fs::db::TlsPolicy::from(options).mode, SslMode::Required);
        QCOMPARE(options.value(u"ssl-ca"), QString("/a#b\\n.pem"));
        // `setting` returns an optional whose `file` names the source. `kCommandLine` marks values
        // that came from the command line.
        QCOMPARE(options.setting(u"ssl-ca")->file, QString(fs::db::kCommandLine));
    }

    // Includes are read where they stand, relative names from the including file's folder, and
    // a folder's .cnf files by name; files that include each other end. A world-writable file,
    // included or not, is ignored with the clients' warning.
    void followsIncludesAndIgnoresWorldWritableFiles() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // main.cnf sets compress, then includes sub.cnf (skip-compress) and then conf.d. In
        // conf.d, a.cnf turns compression off and b.cnf turns it on, so reading by name makes
        // b.cnf last. c.txt is not a .cnf file; if it were read, the result would be off.
        QVERIFY(QDir(dir.path()).mkdir("conf.d"));
        QVERIFY(writeFile(dir.filePath("main.cnf"),
                          "[client]\ncompress\n!include sub.cnf\n!includedir conf.d\n"));
        QVERIFY(writeFile(dir.filePath("sub.cnf"), "[client]\nskip-compress\n"));
        QVERIFY(writeFile(dir.filePath("conf.d/a.cnf"), "[fieldsifter]\nskip-compress\n"));
        QVERIFY(writeFile(dir.filePath("conf.d/b.cnf"), "[fieldsifter]\ncompress\n"));
        QVERIFY(writeFile(dir.filePath("conf.d/c.txt"), "[fieldsifter]\nskip-compress\n"));
        const auto choice = [&](const QStringList& files) {
            return fs::db::compressChoiceOf(ClientOptions::fromFiles(files));
        };
        QCOMPARE(choice({dir.filePath("main.cnf")}), CompressChoice::On);
        // With b.cnf emptied, a.cnf's skip-compress is the last line read.
        QVERIFY(writeFile(dir.filePath("conf.d/b.cnf"), "[fieldsifter]\n"));
        QCOMPARE(choice({dir.filePath("main.cnf")}), CompressChoice::Off);
        // A missing file is passed over without stopping the read, leaving sub.cnf's
        // skip-compress.
        QCOMPARE(choice({dir.filePath("sub.cnf"), dir.filePath("missing.cnf")}),
                 CompressChoice::Off);
        // The self-include ends, and the compress line after it is still read.
        QVERIFY(writeFile(dir.filePath("loop.cnf"), "!include loop.cnf\n[client]\ncompress\n"));
        QCOMPARE(choice({dir.filePath("loop.cnf")}), CompressChoice::On);

        QVERIFY(writeFile(dir.filePath("open.cnf"), "[client]\nssl-mode=DISABLED\n"));
        QVERIFY(writeFile(dir.filePath("safe.cnf"),
                          "[client]\nssl-verify-server-cert\n!include open.cnf\n"));
        QFile open(dir.filePath("open.cnf"));
        // open.cnf becomes world-writable only after it is written. safe.cnf itself is still not
        // world-writable at this point.
        QVERIFY(open.setPermissions(open.permissions() | QFileDevice::WriteOther));
        const ClientOptions options = ClientOptions::fromFiles({dir.filePath("safe.cnf")});
        // `nullopt` means no file supplied the option. The DISABLED line in the ignored file was
        // never read.
        QCOMPARE(options.setting(u"ssl-mode"), std::nullopt);
        QCOMPARE(options.warnings(), QStringList{"World-writable config file '" +
                                                 dir.filePath("open.cnf") + "' is ignored"});
        QFile safe(dir.filePath("safe.cnf"));
        // Once the including file is world-writable, it is ignored as a whole, so its own verify
        // switch is gone too.
        QVERIFY(safe.setPermissions(safe.permissions() | QFileDevice::WriteOther));
        QCOMPARE(
            ClientOptions::fromFiles({dir.filePath("safe.cnf")}).flag(u"ssl-verify-server-cert"),
            std::nullopt);
    }
};

QTEST_GUILESS_MAIN(OptionFilesTest)
#include "test_option_files.moc"
