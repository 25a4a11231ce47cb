/*
 * Drives the login window with a scripted UI and a live test server. It covers first-run defaults,
 * the start-up probe of a saved login, the Test Connection and Help messages, storage of every
 * keystroke, focus, masking and the pointer rules. In these tests AppFixture::load returns true
 * when the login window stays up and false when start-up has moved on to the search window.
 * Messages are collected in app.ui instead of being shown, and app.ui.onProcessEvents runs at each
 * yield the window makes while connecting.
 */
#include <sys/stat.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "gui/search/SearchWindow.h"
#include "gui/shell/WindowPointer.h"
#include "support/AppFixture.h"
#include "support/Controls.h"
#include "support/TestServer.h"
#include "support/WindowChecks.h"

using fs::MousePointer;
using fs::test::AppFixture;
using fs::test::databaseEdit;
using fs::test::helpButton;
using fs::test::nextButton;
using fs::test::passwordEdit;
using fs::test::portEdit;
using fs::test::ScriptedUi;
using fs::test::serverEdit;
using fs::test::tableChooser;
using fs::test::testConnectionButton;
using fs::test::TestServer;
using fs::test::userEdit;

namespace {

// The title of the login window and of every message box it shows.
const QString kTitle = QStringLiteral("Fieldsifter");
// The first paragraph of every failed Test Connection message. The driver's description follows
// after CR CR.
const QString kCouldNotConnect = QStringLiteral(
    "Could not connect. Please check with your administrator. Make sure you are allowed to "
    "connect to your database remotely and not just through web-based control panels.");

// Each field is set with setText, so every change reaches the store as typing would, one field at
// a time.
void fillFields(fs::LoginWindow& login, const fs::ConnectionProfile& profile) {
    serverEdit(login)->setText(profile.server);
    userEdit(login)->setText(profile.user);
    passwordEdit(login)->setText(profile.password);
    databaseEdit(login)->setText(profile.database);
    portEdit(login)->setText(profile.port);
}

// The same order as profileTexts, so the two lists compare field by field.
QStringList fieldTexts(const fs::LoginWindow& login) {
    return {serverEdit(login)->text(), userEdit(login)->text(), passwordEdit(login)->text(),
            databaseEdit(login)->text(), portEdit(login)->text()};
}

QStringList profileTexts(const fs::ConnectionProfile& profile) {
    return {profile.server, profile.user, profile.password, profile.database, profile.port};
}

// A fresh user name of this test program's own, so programs running side by side do not collide.
QString userName(const char* stem) {
    // The count is kept per process, so together with the pid each call gives a new name, for
    // example "nopass_4242_1" and then "braces_4242_2".
    static int made = 0;
    return QStringLiteral("%1_%2_%3")
        .arg(QLatin1String(stem))
        .arg(QCoreApplication::applicationPid())
        .arg(++made);
}

}  // namespace

class LoginWindowTest : public QObject {
    Q_OBJECT

    QString database_;

private Q_SLOTS:
    // The single "orders" table gives the chooser a known third entry after its two fixed ones.
    void initTestCase() {
        FS_REQUIRE_SERVER();
        database_ = TestServer::createDatabase("login");
        TestServer::exec({"CREATE TABLE orders (id INT)"}, database_);
    }

    void firstRunFillsTheDefaultsAndStoresServerAndPort() {
        AppFixture app;
        QVERIFY(app.load());
        QVERIFY(app.login->isVisible());
        QCOMPARE(app.login->windowTitle(), kTitle);
        // Server and port start as localhost and 3306, and the other fields start empty.
        QCOMPARE(fieldTexts(*app.login), QStringList({"localhost", "", "", "", "3306"}));
        // Nothing moved on: the search window does not even exist.
        QVERIFY(!app.program->existingSearchWindow());
        QVERIFY(app.ui.messages.isEmpty());
        const QMap<QString, QString> stored = fs::test::storedValues(app.settingsPath());
        // Only the two defaults are written, and the empty fields leave no keys.
        QCOMPARE(stored, (QMap<QString, QString>{{"MyServer", "localhost"}, {"MyPort", "3306"}}));
    }

    void reachableSavedLoginGoesStraightToTheSearchWindow() {
        AppFixture app;
        // A saved login that connects skips the login window entirely.
        app.saveLogin(TestServer::adminProfile(database_));
        QVERIFY(!app.load());
        QVERIFY(!app.login->isVisible());
        QVERIFY(app.program->existingSearchWindow());
        QVERIFY(app.ui.messages.isEmpty());
        fs::SearchWindow& search = app.program->searchWindow();
        QCOMPARE(fs::test::comboTexts(*tableChooser(search)),
                 QStringList({"Search all tables", "Search all databases", "orders"}));
        FS_VERIFY_STATE_AFTER_NEXT(search, *app.settings);
    }

    void unreachableSavedLoginShowsTheLoginSilently() {
        AppFixture app;
        fs::ConnectionProfile saved = TestServer::adminProfile(database_);
        // Nothing listens on port 1. The failed probe shows no message and leaves the saved values
        // in the fields.
        saved.port = QStringLiteral("1");
        app.saveLogin(saved);
        QVERIFY(app.load());
        QVERIFY(app.login->isVisible());
        QCOMPARE(fieldTexts(*app.login), profileTexts(saved));
        QVERIFY(app.ui.messages.isEmpty());
        QVERIFY(!app.program->existingSearchWindow());
    }

    void savedLoginWithEmptyPasswordIsStillProbed() {
        const QString user = userName("nopass");
        // This account really has an empty password, so a probe can succeed only if it is
        // attempted.
        TestServer::createReader(user, QString(), database_);
        AppFixture app;
        fs::ConnectionProfile saved = TestServer::adminProfile(database_);
        saved.user = user;
        saved.password.clear();
        app.saveLogin(saved);
        // Only a probe can have moved on.
        QVERIFY(!app.load());
        QVERIFY(app.program->existingSearchWindow());
        QVERIFY(app.program->existingSearchWindow()->isVisible());
        QVERIFY(app.ui.messages.isEmpty());
    }

    void savedLoginWithoutDatabaseIsNotProbed() {
        AppFixture app;
        // This login would connect: a probe would move on to the search window.
        app.saveLogin(TestServer::adminProfile(QString()));
        // With no database saved the login window stays, even though the server would accept the
        // login.
        QVERIFY(app.load());
        QVERIFY(app.login->isVisible());
        QVERIFY(!app.program->existingSearchWindow());
    }

    void testConnection_data() {
        QTest::addColumn<QString>("password");  // "*" keeps the right one
        QTest::addColumn<QString>("port");      // "*" keeps the right one
        QTest::addColumn<QString>("message");
        // After an empty line, the library's own words for the failure.
        QTest::addColumn<QString>("description");
        // An empty description means the message is compared whole.
        QTest::newRow("good login") << "*"
                                    << "*"
                                    << "Connection successful."
                                    << "";
        QTest::newRow("wrong password") << "wrong"
                                        << "*" << kCouldNotConnect << "Access denied for user ";
        // With nothing listening, the driver's words name the server address.
        QTest::newRow("nothing listening")
            << "*"
            << "1" << kCouldNotConnect << "Can't connect to server on '127.0.0.1'";
    }
    void testConnection() {
        QFETCH(QString, password);
        QFETCH(QString, port);
        QFETCH(QString, message);
        QFETCH(QString, description);
        AppFixture app;
        QVERIFY(app.load());
        fs::ConnectionProfile login = TestServer::adminProfile(database_);
        if (password != QLatin1String("*")) {
            login.password = password;
        }
        if (port != QLatin1String("*")) {
            login.port = port;
        }
        fillFields(*app.login, login);

        // At the yield before the open, the hourglass shows and a mouse over a button keeps it.
        QList<MousePointer> atYield;
        QList<MousePointer> afterHover;
        // Runs at every yield. The lists show there is exactly one, and that hovering a button
        // during it keeps the hourglass.
        app.ui.onProcessEvents = [&] {
            atYield << app.login->pointer().value();
            fs::test::moveMouse(helpButton(*app.login));
            afterHover << app.login->pointer().value();
        };
        testConnectionButton(*app.login)->click();

        QCOMPARE(atYield, QList<MousePointer>({MousePointer::Hourglass}));
        QCOMPARE(afterHover, QList<MousePointer>({MousePointer::Hourglass}));
        QCOMPARE(app.ui.messages.size(), 1);
        const ScriptedUi::Message shown = app.ui.messages.first();
        if (description.isEmpty()) {
            QCOMPARE(shown.text, message);
        } else {
            // A failure reads as the fixed message, CR CR, then the driver's words. Those words
            // are checked only as a prefix because the rest varies.
            const QString prefix = message + QStringLiteral("\r\r");
            QVERIFY2(shown.text.startsWith(prefix), qPrintable(shown.text));
            QVERIFY2(shown.text.mid(prefix.size()).startsWith(description), qPrintable(shown.text));
        }
        QCOMPARE(shown.title, kTitle);
        QCOMPARE(shown.buttons, fs::UiServices::Buttons::Ok);
        QCOMPARE(shown.icon, fs::UiServices::Icon::None);
        // The hourglass is cleared once the attempt ends, whether it succeeded or failed.
        QCOMPARE(app.login->pointer().value(), MousePointer::Default);
        // The test never moves on.
        QVERIFY(app.login->isVisible());
        QVERIFY(!app.program->existingSearchWindow());
    }

    // Help shows its text and leaves the fields alone.
    void helpShowsItsTextWithBareCarriageReturns() {
        AppFixture app;
        QVERIFY(app.load());
        const QStringList before = fieldTexts(*app.login);
        helpButton(*app.login)->click();

        QCOMPARE(app.ui.messages.size(), 1);
        const ScriptedUi::Message shown = app.ui.messages.first();
        QCOMPARE(shown.title, kTitle);
        QCOMPARE(shown.buttons, fs::UiServices::Buttons::Ok);
        QCOMPARE(shown.icon, fs::UiServices::Icon::None);
        // Paragraphs are separated by CR CR alone, and no line feed appears anywhere.
        QVERIFY(!shown.text.contains(QLatin1Char('\n')));
        const QStringList paragraphs = shown.text.split(QStringLiteral("\r\r"));
        QCOMPARE(paragraphs.size(), 4);
        QCOMPARE(paragraphs[0],
                 QStringLiteral("If you cannot establish connection to your database with this "
                                "program, please go to: "));
        // The second paragraph is a link on its own, with no CR inside it.
        QVERIFY2(paragraphs[1].startsWith(QLatin1String("http")), qPrintable(paragraphs[1]));
        QVERIFY(!paragraphs[1].contains(QLatin1Char('\r')));
        QCOMPARE(paragraphs[2],
                 QStringLiteral("Download and install the MySQL GUI Tools. Use the MySQL Query "
                                "Browser. Try to connect to the same database (with the same "
                                "login information you are using here). This will determine if "
                                "the login you are using is correct."));
        // The leading blank of the last paragraph is part of the expected text.
        QCOMPARE(paragraphs[3],
                 QStringLiteral(" Finally, make sure your host allows a direct connection to your "
                                "MySQL database -- not a web based connection, for example."));
        QCOMPARE(fieldTexts(*app.login), before);
        QVERIFY(app.login->isVisible());
    }

    // Each row names an edit by its object name and gives the settings key it writes.
    void everyKeystrokeReachesTheStore_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        QTest::newRow("server") << "serverEdit"
                                << "MyServer";
        QTest::newRow("user") << "userEdit"
                              << "MyUser";
        QTest::newRow("password") << "passwordEdit"
                                  << "MyPassword";
        QTest::newRow("database") << "databaseEdit"
                                  << "MyDatabase";
        QTest::newRow("port") << "portEdit"
                              << "MyPort";
    }
    void everyKeystrokeReachesTheStore() {
        QFETCH(QString, field);
        QFETCH(QString, key);
        AppFixture app;
        QVERIFY(app.load());
        auto* edit = app.login->findChild<QLineEdit*>(field);
        QVERIFY(edit);
        // Setting and then clearing makes the key hold an empty value. Reading it back with the
        // "absent" default proves it was written and is not missing.
        edit->setText(QStringLiteral("old"));
        edit->clear();
        QCOMPARE(app.settings->readText(key, QStringLiteral("absent")), QString());

        // Connected after the window's own handler, so each change has reached the store.
        QStringList stored;
        connect(edit, &QLineEdit::textChanged, this,
                [&] { stored << app.settings->readText(key, QStringLiteral("absent")); });
        QTest::keyClicks(edit, QStringLiteral("local"));
        // Five keystrokes give five stored values, each the text so far.
        QCOMPARE(stored, QStringList({"l", "lo", "loc", "loca", "local"}));
        // The file on disk holds the last value too, not only the store in memory.
        QCOMPARE(fs::test::storedValues(app.settingsPath()).value(key), QStringLiteral("local"));
    }

    void passwordIsMaskedWithStars() {
        AppFixture app;
        QVERIFY(app.load());
        passwordEdit(*app.login)->setText(QStringLiteral("s3cret"));
        // One star per character: six for "s3cret".
        QCOMPARE(passwordEdit(*app.login)->displayText(), QStringLiteral("******"));
    }

    void fieldSelectsAllOfItsTextOnFocus_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("byTab");
        // A Tab and a mouse click must both select all of the text.
        QTest::newRow("port by Tab") << "portEdit" << true;
        QTest::newRow("user by click") << "userEdit" << false;
        QTest::newRow("database by click") << "databaseEdit" << false;
    }
    void fieldSelectsAllOfItsTextOnFocus() {
        QFETCH(QString, field);
        QFETCH(bool, byTab);
        AppFixture app;
        QVERIFY(app.load());
        fillFields(*app.login, {"server.example", "someone", "pw", "shop", "3307"});
        // The window must be active for focus and key events to land in it.
        app.login->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.login));
        auto* edit = app.login->findChild<QLineEdit*>(field);
        QVERIFY(edit);
        // Cleared first, so any selection seen afterwards comes from gaining focus.
        edit->deselect();
        if (byTab) {
            serverEdit(*app.login)->setFocus(Qt::OtherFocusReason);
            // From the server field, Tab must land on the port field.
            QTest::keyClick(serverEdit(*app.login), Qt::Key_Tab);
        } else {
            // A click near the right end would otherwise just place the cursor there. The field
            // must select everything instead.
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 4, 4));
        }
        // Handles whatever the focus change has posted before the selection is checked.
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(edit->selectionStart(), 0);
        QCOMPARE(edit->selectedText(), edit->text());
        // Typing replaces the old value.
        QTest::keyClicks(edit, QStringLiteral("x"));
        QCOMPARE(edit->text(), QStringLiteral("x"));
    }

    void nextWithAWrongLoginDoesNothing() {
        AppFixture app;
        QVERIFY(app.load());
        fs::ConnectionProfile login = TestServer::adminProfile(database_);
        login.password = QStringLiteral("wrong");
        fillFields(*app.login, login);
        // A snapshot taken after filling, so the failed Next must write nothing more.
        const QMap<QString, QString> stored = fs::test::storedValues(app.settingsPath());

        // A refused login on Next shows no message, does not move on, and keeps the fields as
        // typed.
        nextButton(*app.login)->click();
        QVERIFY(app.ui.messages.isEmpty());
        QVERIFY(app.login->isVisible());
        QVERIFY(!app.program->existingSearchWindow());
        QCOMPARE(fieldTexts(*app.login), profileTexts(login));
        QCOMPARE(fs::test::storedValues(app.settingsPath()), stored);
    }

    void nextWithAGoodLoginShowsTheSearchWindow() {
        AppFixture app;
        QVERIFY(app.load());
        fillFields(*app.login, TestServer::adminProfile(database_));
        nextButton(*app.login)->click();
        QVERIFY(app.ui.messages.isEmpty());
        QVERIFY(!app.login->isVisible());
        QVERIFY(app.program->existingSearchWindow());
        fs::SearchWindow& search = app.program->searchWindow();
        QCOMPARE(fs::test::comboTexts(*tableChooser(search)),
                 QStringList({"Search all tables", "Search all databases", "orders"}));
        FS_VERIFY_STATE_AFTER_NEXT(search, *app.settings);
    }

    void passwordsWithConnectionStringCharactersConnect_data() {
        QTest::addColumn<QString>("password");
        // Each password holds characters that a connection string treats specially.
        QTest::newRow("semicolon and braces") << "x;y}z{w";
        // Were the value not enclosed, this would connect to another database.
        QTest::newRow("an added pair") << "p;DATABASE=mysql";
        QTest::newRow("closing brace last") << "tail}";
        // Unenclosed, the blanks at either end would be trimmed away.
        QTest::newRow("blanks at either end") << " pw ";
    }
    void passwordsWithConnectionStringCharactersConnect() {
        QFETCH(QString, password);
        const QString user = userName("braces");
        // A reader account with exactly this password, which must pass both Test Connection and
        // Next.
        TestServer::createReader(user, password, database_);
        AppFixture app;
        QVERIFY(app.load());
        fs::ConnectionProfile login = TestServer::adminProfile(database_);
        login.user = user;
        login.password = password;
        fillFields(*app.login, login);

        testConnectionButton(*app.login)->click();
        QCOMPARE(app.ui.messageTexts(), QStringList({"Connection successful."}));
        nextButton(*app.login)->click();
        QVERIFY(!app.login->isVisible());
        QCOMPARE(fs::test::comboTexts(*tableChooser(app.program->searchWindow())),
                 QStringList({"Search all tables", "Search all databases", "orders"}));
        // Still a single message: Next added none.
        QCOMPARE(app.ui.messages.size(), 1);
    }

    void settingsFileIsReadableByItsOwnerOnly() {
        // Even where new files are open to everybody.
        const mode_t previous = ::umask(0);
        // Everything up to the password write runs under the zero umask, which is restored only
        // after that write.
        AppFixture app;
        QVERIFY(app.load());
        passwordEdit(*app.login)->setText(QStringLiteral("s3cret"));
        ::umask(previous);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(app.settingsPath()).constData(), &info), 0);
        // Owner read and write only, whatever the umask was.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        // No keyring is set on this store, so the password is kept in the file itself.
        QCOMPARE(fs::test::storedValues(app.settingsPath()).value("MyPassword"),
                 QStringLiteral("s3cret"));
    }

    // Each row gives the pointer expected on entering the target, a value forced while the mouse
    // rests there, and the pointer expected after a small move inside it.
    void hoverRule_data() {
        QTest::addColumn<QString>("target");            // object name; empty for the window itself
        QTest::addColumn<QPoint>("at");                 // null for the centre
        QTest::addColumn<MousePointer>("onEntry");      // coming from "Test Connection"
        QTest::addColumn<MousePointer>("startWithin");  // set while the mouse rests there
        QTest::addColumn<MousePointer>("onMove");       // after a move within it
        const auto arrow = MousePointer::Default;
        // Custom is the value that shows the hand cursor.
        const auto hand = MousePointer::Custom;
        // Backgrounds and text boxes reset the hand to the arrow on entry and again on any move.
        QTest::newRow("window background") << "" << QPoint(3, 3) << arrow << hand << arrow;
        QTest::newRow("frame background")
            << "loginFrame" << QPoint(4, 60) << arrow << hand << arrow;
        QTest::newRow("text box") << "userEdit" << QPoint() << arrow << hand << arrow;
        // Buttons set the hand on entry and restore it on a move, even over a forced arrow.
        QTest::newRow("another button") << "nextButton" << QPoint() << hand << arrow << hand;
        QTest::newRow("button in the frame") << "helpButton" << QPoint() << hand << arrow << hand;
        // Labels have no mouse handling: the hand stays from the button next to them.
        QTest::newRow("label") << "userLabel" << QPoint() << hand << arrow << arrow;
    }
    void hoverRule() {
        QFETCH(QString, target);
        QFETCH(QPoint, at);
        QFETCH(MousePointer, onEntry);
        QFETCH(MousePointer, startWithin);
        QFETCH(MousePointer, onMove);
        AppFixture app;
        QVERIFY(app.load());
        QWidget* widget = target.isEmpty() ? app.login : app.login->findChild<QWidget*>(target);
        QVERIFY(widget);
        const QPoint point = at.isNull() ? widget->rect().center() : at;
        fs::WindowPointer& pointer = app.login->pointer();

        // Going from the server field to the Test Connection button gives a known hand before the
        // target is entered.
        fs::test::moveMouse(serverEdit(*app.login));
        QCOMPARE(pointer.value(), MousePointer::Default);
        fs::test::moveMouse(testConnectionButton(*app.login));
        QCOMPARE(pointer.value(), MousePointer::Custom);
        fs::test::moveMouse(widget, point);
        QCOMPARE(pointer.value(), onEntry);
        // Forced against what the target sets, so the next move shows whether moving inside it
        // changes the pointer.
        pointer.set(startWithin);
        fs::test::moveMouse(widget, point + QPoint(1, 1));
        QCOMPARE(pointer.value(), onMove);

        // A running operation's hourglass survives any of it.
        pointer.set(MousePointer::Hourglass);
        // Moves that would otherwise change the pointer must leave the hourglass in place.
        fs::test::moveMouse(nextButton(*app.login));
        fs::test::moveMouse(widget, point);
        fs::test::moveMouse(widget, point + QPoint(1, 1));
        // Only the end of the operation may clear the hourglass.
        QCOMPARE(pointer.value(), MousePointer::Hourglass);
    }
};

// Expands to a main that creates the application and runs every test slot of LoginWindowTest.
QTEST_MAIN(LoginWindowTest)
#include "test_login_window.moc"
