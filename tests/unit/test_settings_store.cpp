/*
 * Tests SettingsStore against files in a temporary folder, one file per test function and data
 * row, so no row sees another row's values. Tests that need exact stored text write the file
 * themselves through writeRaw and then open a store on it. The others write through one store and
 * read through a second store on the same path.
 */
#include <QtTest>

#include "core/settings/SettingsStore.h"

using fs::SettingsStore;

class SettingsStoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // One file per test row: QSettings caches files by name, size and time within a process.
    QString path() const {
        // For example "textSurvivesExactly-comma.conf".
        return dir_.filePath(
            QStringLiteral("%1-%2.conf")
                .arg(QTest::currentTestFunction(), QString::fromUtf8(QTest::currentDataTag())));
    }
    void writeRaw(const QByteArray& content) {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The group header comes first so that the raw key lands where the store reads it.
        file.write("[Fieldsifter]\n" + content);
    }

private Q_SLOTS:
    // Runs before each function and row, so a file left by an earlier run cannot supply values.
    void init() { QFile::remove(path()); }

    void absentKeysGiveTheDefaults() {
        SettingsStore store(path());
        QCOMPARE(store.readText("MyServer", "localhost"), QString("localhost"));
        QCOMPARE(store.readInteger("Combo", 0), 0);
        QCOMPARE(store.readBoolean("Option2", true), true);
        QCOMPARE(store.readNumber("ShowAgain", 0), 0.0);
        // Reading with a default does not add the key.
        QVERIFY(!store.contains("MyServer"));
    }

    void writesReachTheFileAtOnceAndOwnerOnly() {
        SettingsStore store(path());
        store.write("MyPassword", "s3cret;}");
        store.write("Match Case", "1");
        // The first store is still open here, so its writes must already be on disk.
        SettingsStore other(path());
        QCOMPARE(other.readText("MyPassword", ""), QString("s3cret;}"));
        QCOMPARE(other.readInteger("Match Case", 0), 1);
        // The User flags are masked off because they describe the current user, who owns the file;
        // what remains must be exactly owner read and write, with no group or other bits.
        QCOMPARE(QFile::permissions(path()) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
    }

    // The config folder is a file: nothing can be saved, every value stays readable, and the user
    // hears of it once, with the place and the reason.
    void unsavableSettingsAreKeptAndReportedOnce() {
        QFile blocker(dir_.filePath("config-is-a-file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A plain file stands where a folder would have to be created, so every save fails with
        // "Not a directory".
        const QString file = blocker.fileName() + "/Quarrytek/Fieldsifter.conf";
        QStringList notices;
        SettingsStore store(file);
        store.reportFailuresTo([&](const QString& text) { notices << text; });
        store.write("MyUser", "bob");
        store.write("MyPort", "3307");
        // Both values come back from memory although neither was saved.
        QCOMPARE(store.readText("MyUser", ""), QString("bob"));
        QCOMPARE(store.readText("MyPort", ""), QString("3307"));
        // Two failing writes, one notice.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0], "Settings cannot be saved to " + file +
                                 ": Not a directory. Changes are kept until the "
                                 "program ends.");
        QVERIFY(!QFileInfo::exists(file));
    }

    void textSurvivesExactly_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "  a b  ";
        QTest::newRow("comma") << "a, b";
        QTest::newRow("non-ASCII") << "café 日本 😀";
        QTest::newRow("quotes and backslash") << "\"x\\y'";
    }
    void textSurvivesExactly() {
        QFETCH(QString, value);
        {
            // The inner scope closes this store before the second one opens the file.
            SettingsStore store(path());
            store.write("MyUser", value);
        }
        SettingsStore store(path());
        QCOMPARE(store.readText("MyUser", "fallback"), value);
    }

    void readsBooleansAsWordsOrNumbers_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<bool>("expected");
        // Words match in any case, 0 reads as false and -1 as true; anything else, empty included,
        // keeps the fallback.
        QTest::newRow("True") << QByteArray("True") << false << true;
        QTest::newRow("False") << QByteArray("False") << true << false;
        QTest::newRow("lower case") << QByteArray("true") << false << true;
        QTest::newRow("zero") << QByteArray("0") << true << false;
        QTest::newRow("minus one") << QByteArray("-1") << false << true;
        QTest::newRow("garbage keeps default") << QByteArray("maybe") << true << true;
        QTest::newRow("empty keeps default") << QByteArray("") << false << false;
    }
    void readsBooleansAsWordsOrNumbers() {
        QFETCH(QByteArray, stored);
        QFETCH(bool, fallback);
        QFETCH(bool, expected);
        writeRaw("Option1=" + stored + "\n");
        SettingsStore store(path());
        QCOMPARE(store.readBoolean("Option1", fallback), expected);
    }

    void unreadableNumbersFallBack_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("number") << QByteArray("17") << 17;
        // The quoted " 5 " reads as 5 once its blanks are trimmed.
        QTest::newRow("blank padded") << QByteArray("\" 5 \"") << 5;
        QTest::newRow("text") << QByteArray("seventeen") << 3;
        // 1e300 does not fit an int, so the fallback 3 is returned.
        QTest::newRow("huge") << QByteArray("1e300") << 3;
        QTest::newRow("empty") << QByteArray("") << 3;
    }
    void unreadableNumbersFallBack() {
        QFETCH(QByteArray, stored);
        QFETCH(int, expected);
        writeRaw("Combo=" + stored + "\n");
        SettingsStore store(path());
        QCOMPARE(store.readInteger("Combo", 3), expected);
    }
};

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "test_settings_store.moc"
