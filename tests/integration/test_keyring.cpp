#include <signal.h>
#include <sys/stat.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "keyring/DesktopKeyring.h"
#include "support/AppFixture.h"
#include "support/Controls.h"
#include "support/PrivateKeyring.h"
#include "support/TestServer.h"
#include "support/WindowChecks.h"

using fs::DesktopKeyring;
using fs::test::AppFixture;
using fs::test::PrivateKeyring;
using fs::test::TestServer;

namespace {

const QByteArray kPasswordCore = "{pass-7f3a}";

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The file as it would be without its MyPassword line.
QByteArray withoutPasswordLine(const QByteArray& bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeIf([](const QByteArray& line) { return line.startsWith("MyPassword="); });
    return lines.join('\n');
}

// Types `text` into `field` one character at a time, as keystrokes where QTest has keys for them.
void typeInto(QLineEdit* field, const QString& text) {
    for (const QChar character : text) {
        if (character.unicode() < 0x80) {
            QTest::keyClick(field, character.toLatin1());
        } else {
            field->insert(QString(character));
        }
    }
}

// The files below `folder` that hold `text`.
QStringList filesHolding(const QString& folder, const QByteArray& text) {
    QStringList found;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (fileBytes(path).contains(text)) {
            found << path;
        }
    }
    return found;
}

// The settings file the program and the command line use under `configHome`.
QString settingsFileIn(const QTemporaryDir& configHome) {
    return configHome.filePath(QStringLiteral("Quarrytek/Fieldsifter.ini"));
}

struct Finished {
    int exitCode = -1;
    QByteArray err;
};

// `fieldsifter search` on the saved login of `configHome`, in `environment`.
Finished searchWithSavedLogin(const QTemporaryDir& configHome, QProcessEnvironment environment) {
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.path());
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(FIELDSIFTER_PROGRAM),
                  {QStringLiteral("search"), QStringLiteral("--criterion"), QStringLiteral("tabs"),
                   QStringLiteral("--quiet")});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardError()};
}

}  // namespace

// Where the saved password is kept: in the desktop's keyring when a Secret Service answers, and
// then nowhere in the settings file; in the file, exactly as before, without one. The program
// runs once per kind of session (FIELDSIFTER_TEST_KEYRING, see tests/CMakeLists.txt), and every
// test expects what that session should give.
class KeyringTest : public QObject {
    Q_OBJECT

    PrivateKeyring session_;
    // This process's settings folder, where QtKeychain's plain-text fallback would write.
    QTemporaryDir configHome_;
    bool keyring_ = false;
    fs::ConnectionProfile login_;

    // The entry the store's password has in the keyring (service and key, as QtKeychain names
    // the attributes). Stored entries depend on it: a change would lose every saved password.
    std::optional<QString> keyringEntry(const QString& settingsFile) const {
        return session_.lookup({QStringLiteral("server"), QStringLiteral("Fieldsifter"),
                                QStringLiteral("user"),
                                QStringLiteral("MyPassword in ") + settingsFile});
    }

    // The login typed into the real login window of a first run, keystroke by keystroke for the
    // password, with the store on the session's keyring.
    void saveThroughTheWindow(const QString& settingsFile) {
        AppFixture app(settingsFile);
        DesktopKeyring keyring;
        app.settings->keepSecretsIn(&keyring);
        QVERIFY(app.load());
        fs::test::serverEdit(*app.login)->setText(login_.server);
        fs::test::portEdit(*app.login)->setText(login_.port);
        fs::test::userEdit(*app.login)->setText(login_.user);
        fs::test::databaseEdit(*app.login)->setText(login_.database);
        QElapsedTimer typing;
        typing.start();
        typeInto(fs::test::passwordEdit(*app.login), login_.password);
        const qint64 perKeystroke = typing.elapsed() / login_.password.size();
        qInfo("%lld ms per keystroke of the password", perKeystroke);
        // Each keystroke reaches the keyring, never the time-out.
        QVERIFY2(perKeystroke < 500, qPrintable(QString::number(perKeystroke)));
        QVERIFY2(keyring.whyNone().isEmpty() == keyring_, qPrintable(keyring.whyNone()));
    }

private Q_SLOTS:
    void initTestCase() {
        FS_REQUIRE_SERVER();
        const std::optional<PrivateKeyring::Kind> kind = PrivateKeyring::kindFromEnvironment();
        QVERIFY2(kind, "FIELDSIFTER_TEST_KEYRING must be none, kde, bus or gnome");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome_.path()));
        QString error;
        if (!session_.start(*kind, &error)) {
            if (*kind == PrivateKeyring::Kind::Gnome) {
                QSKIP(qPrintable(QStringLiteral("GNOME Keyring cannot run here: ") + error));
            }
            QFAIL(qPrintable(error));
        }
        keyring_ = session_.hasKeyring();

        const QString database = TestServer::createDatabase(QStringLiteral("keyring"));
        TestServer::exec({"CREATE TABLE notes (t TEXT)", "INSERT INTO notes VALUES ('a\tb')"},
                         database);
        // Characters the connection string quotes, and some beyond ASCII.
        const QString user = QStringLiteral("keyring_%1").arg(QCoreApplication::applicationPid());
        const QString password =
            QStringLiteral("Kéy;ring=") + QString::fromLatin1(kPasswordCore) + QStringLiteral("ß");
        TestServer::createReader(user, password, database);
        login_ = TestServer::adminProfile(database);
        login_.user = user;
        login_.password = password;
    }

    void loginWindowKeepsThePasswordInTheKeyring() {
        QTemporaryDir configHome;
        const QString file = settingsFileIn(configHome);
        saveThroughTheWindow(file);
        if (QTest::currentTestFailed()) {
            return;
        }

        QMap<QString, QString> expected{{"MyServer", login_.server},
                                        {"MyPort", login_.port},
                                        {"MyUser", login_.user},
                                        {"MyDatabase", login_.database}};
        if (!keyring_) {
            expected.insert("MyPassword", login_.password);
        }
        QCOMPARE(fs::test::storedValues(file), expected);
        QCOMPARE(keyringEntry(file), keyring_ ? std::optional(login_.password) : std::nullopt);

        // The next start finds the password where it was kept and goes straight on.
        AppFixture next(file);
        DesktopKeyring keyring;
        next.settings->keepSecretsIn(&keyring);
        QVERIFY(!next.load());
        QCOMPARE(fs::test::passwordEdit(*next.login)->text(), login_.password);
    }

    void passwordInTheFileMovesToTheKeyringOnTheNextSave() {
        // The same two runs, the second with and without the keyring: a login saved as before
        // (by an earlier version, or a run without a keyring), then a start that goes on to the
        // search window (filling the fields saves each again).
        QTemporaryDir configHome;
        QByteArray withoutKeyring;
        for (const bool useKeyring : {false, true}) {
            const QString file =
                configHome.filePath(useKeyring ? "with keyring.ini" : "without keyring.ini");
            {
                AppFixture earlier(file);
                earlier.saveLogin(login_);
            }
            QVERIFY(fileBytes(file).contains("MyPassword="));
            AppFixture app(file);
            DesktopKeyring keyring;
            if (useKeyring) {
                app.settings->keepSecretsIn(&keyring);
            }
            QVERIFY(!app.load());
            if (!useKeyring) {
                withoutKeyring = fileBytes(file);
                continue;
            }
            // In no file of QtKeychain's either (its plain-text fallback writes to a QSettings
            // file named after the service). Sought by an ASCII part no file format escapes.
            QCOMPARE(filesHolding(configHome_.path(), kPasswordCore), QStringList());
            // Every other byte as without a keyring.
            QCOMPARE(fileBytes(file),
                     keyring_ ? withoutPasswordLine(withoutKeyring) : withoutKeyring);
            QCOMPARE(keyringEntry(file), keyring_ ? std::optional(login_.password) : std::nullopt);
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
            QCOMPARE(info.st_mode & 0777, mode_t(0600));
        }
    }

    void commandLineLogsInWithTheSavedPassword() {
        QTemporaryDir configHome;
        saveThroughTheWindow(settingsFileIn(configHome));
        if (QTest::currentTestFailed()) {
            return;
        }
        const Finished found =
            searchWithSavedLogin(configHome, QProcessEnvironment::systemEnvironment());
        QVERIFY2(found.err.isEmpty(), found.err.constData());
        QCOMPARE(found.exitCode, 0);  // the tab in notes
        if (keyring_) {
            // The password came from the keyring: without the session bus there is none.
            const Finished without =
                searchWithSavedLogin(configHome, session_.environmentWithoutBus());
            QCOMPARE(without.exitCode, 2);
            QVERIFY2(without.err.contains("Access denied"), without.err.constData());
        }
    }

    // Last: the keyring's queue only moves on once the stopped daemon answers again.
    void keyringThatStopsAnsweringDoesNotHoldTheWindow() {
        if (!keyring_) {
            QSKIP("needs a keyring daemon to stop");
        }
        AppFixture app;
        DesktopKeyring keyring;
        app.settings->keepSecretsIn(&keyring);
        QVERIFY(app.load());
        QLineEdit* password = fs::test::passwordEdit(*app.login);
        session_.signalDaemon(SIGSTOP);
        QElapsedTimer waited;
        waited.start();
        QTest::keyClick(password, 'a');
        const qint64 first = waited.restart();
        QTest::keyClick(password, 'b');
        const qint64 second = waited.elapsed();
        session_.signalDaemon(SIGCONT);
        qInfo("a silent keyring held the window %lld ms, then %lld ms", first, second);

        const qint64 patience = DesktopKeyring::kPatience.count();
        QVERIFY2(first < patience + 1500, qPrintable(QString::number(first)));
        // Taken as no keyring from then on: the next keystroke does not wait again.
        QVERIFY2(second < 200, qPrintable(QString::number(second)));
        QVERIFY(!keyring.whyNone().isEmpty());
        // As without a keyring.
        QCOMPARE(fs::test::storedValues(app.settingsPath()).value("MyPassword"), "ab");

        // The late answer stores the first keystroke's "a"; the file's newer "ab" is what counts.
        QTRY_COMPARE_WITH_TIMEOUT(keyringEntry(app.settingsPath()), std::optional<QString>("a"),
                                  20000);
        fs::SettingsStore later(app.settingsPath());
        DesktopKeyring answering;
        later.keepSecretsIn(&answering);
        QCOMPARE(later.readText(fs::keys::kPassword, QString()), QStringLiteral("ab"));
    }
};

QTEST_MAIN(KeyringTest)
#include "test_keyring.moc"
