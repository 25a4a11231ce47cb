#include <sys/stat.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "search/Form2.h"
#include "shell/WindowPointer.h"
#include "support/AppFixture.h"
#include "support/TestServer.h"
#include "support/WindowChecks.h"

using fs::MousePointer;
using fs::test::AppFixture;
using fs::test::ScriptedUi;
using fs::test::TestServer;

namespace {

const QString kTitle = QStringLiteral("Fieldsifter");
const QString kCouldNotConnect = QStringLiteral(
    "Could not connect. Please check with your administrator. Make sure you are allowed to "
    "connect to your database remotely and not just through web-based control panels.");

void fillFields(fs::Form1& login, const fs::ConnectionProfile& profile) {
    login.Text1->setText(profile.server);
    login.Text2->setText(profile.user);
    login.Text3->setText(profile.password);
    login.Text4->setText(profile.database);
    login.Text5->setText(profile.port);
}

QStringList fieldTexts(const fs::Form1& login) {
    return {login.Text1->text(), login.Text2->text(), login.Text3->text(), login.Text4->text(),
            login.Text5->text()};
}

QStringList profileTexts(const fs::ConnectionProfile& profile) {
    return {profile.server, profile.user, profile.password, profile.database, profile.port};
}

// A fresh user name of this test program's own, so programs running side by side do not collide.
QString userName(const char* stem) {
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
        QCOMPARE(fieldTexts(*app.login), QStringList({"localhost", "", "", "", "3306"}));
        // Nothing moved on: the search window does not even exist.
        QVERIFY(!app.login->existingSearchWindow());
        QVERIFY(app.ui.messages.isEmpty());
        const QMap<QString, QString> stored = fs::test::storedValues(app.settingsPath());
        QCOMPARE(stored, (QMap<QString, QString>{{"MyServer", "localhost"}, {"MyPort", "3306"}}));
    }

    void reachableSavedLoginGoesStraightToTheSearchWindow() {
        AppFixture app;
        app.saveLogin(TestServer::adminProfile(database_));
        QVERIFY(!app.load());
        QVERIFY(!app.login->isVisible());
        QVERIFY(app.login->existingSearchWindow());
        QVERIFY(app.ui.messages.isEmpty());
        fs::Form2& search = app.login->searchWindow();
        QCOMPARE(fs::test::comboTexts(*search.Combo2),
                 QStringList({"Search all tables", "orders"}));
        FS_VERIFY_STATE_AFTER_NEXT(search, *app.settings);
    }

    void unreachableSavedLoginShowsTheLoginSilently() {
        AppFixture app;
        fs::ConnectionProfile saved = TestServer::adminProfile(database_);
        saved.port = QStringLiteral("1");
        app.saveLogin(saved);
        QVERIFY(app.load());
        QVERIFY(app.login->isVisible());
        QCOMPARE(fieldTexts(*app.login), profileTexts(saved));
        QVERIFY(app.ui.messages.isEmpty());
        QVERIFY(!app.login->existingSearchWindow());
    }

    void savedLoginWithEmptyPasswordIsStillProbed() {
        const QString user = userName("nopass");
        TestServer::createReader(user, QString(), database_);
        AppFixture app;
        fs::ConnectionProfile saved = TestServer::adminProfile(database_);
        saved.user = user;
        saved.password.clear();
        app.saveLogin(saved);
        // Only a probe can have moved on.
        QVERIFY(!app.load());
        QVERIFY(app.login->existingSearchWindow());
        QVERIFY(app.login->existingSearchWindow()->isVisible());
        QVERIFY(app.ui.messages.isEmpty());
    }

    void savedLoginWithoutDatabaseIsNotProbed() {
        AppFixture app;
        // This login would connect: a probe would move on to the search window.
        app.saveLogin(TestServer::adminProfile(QString()));
        QVERIFY(app.load());
        QVERIFY(app.login->isVisible());
        QVERIFY(!app.login->existingSearchWindow());
    }

    void testConnection_data() {
        QTest::addColumn<QString>("password");  // "*" keeps the right one
        QTest::addColumn<QString>("port");      // "*" keeps the right one
        QTest::addColumn<QString>("message");
        QTest::newRow("good login") << "*"
                                    << "*"
                                    << "Connection successful.";
        QTest::newRow("wrong password") << "wrong"
                                        << "*" << kCouldNotConnect;
        QTest::newRow("nothing listening") << "*"
                                           << "1" << kCouldNotConnect;
    }
    void testConnection() {
        QFETCH(QString, password);
        QFETCH(QString, port);
        QFETCH(QString, message);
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
        app.ui.onProcessEvents = [&] {
            atYield << app.login->pointer().value();
            fs::test::moveMouse(app.login->PushButton4);
            afterHover << app.login->pointer().value();
        };
        app.login->PushButton5->click();

        QCOMPARE(atYield, QList<MousePointer>({MousePointer::Hourglass}));
        QCOMPARE(afterHover, QList<MousePointer>({MousePointer::Hourglass}));
        QCOMPARE(app.ui.messages.size(), 1);
        const ScriptedUi::Message shown = app.ui.messages.first();
        QCOMPARE(shown.text, message);
        QCOMPARE(shown.title, kTitle);
        QCOMPARE(shown.buttons, fs::UiServices::Buttons::Ok);
        QCOMPARE(shown.icon, fs::UiServices::Icon::None);
        QCOMPARE(app.login->pointer().value(), MousePointer::Default);
        // The test never moves on.
        QVERIFY(app.login->isVisible());
        QVERIFY(!app.login->existingSearchWindow());
    }

    void helpShowsItsTextWithBareCarriageReturns() {
        AppFixture app;
        QVERIFY(app.load());
        const QStringList before = fieldTexts(*app.login);
        app.login->PushButton4->click();

        QCOMPARE(app.ui.messages.size(), 1);
        const ScriptedUi::Message shown = app.ui.messages.first();
        QCOMPARE(shown.title, kTitle);
        QCOMPARE(shown.buttons, fs::UiServices::Buttons::Ok);
        QCOMPARE(shown.icon, fs::UiServices::Icon::None);
        QVERIFY(!shown.text.contains(QLatin1Char('\n')));
        const QStringList paragraphs = shown.text.split(QStringLiteral("\r\r"));
        QCOMPARE(paragraphs.size(), 4);
        QCOMPARE(paragraphs[0],
                 QStringLiteral("If you cannot establish connection to your database with this "
                                "program, please go to: "));
        QVERIFY2(paragraphs[1].startsWith(QLatin1String("http")), qPrintable(paragraphs[1]));
        QVERIFY(!paragraphs[1].contains(QLatin1Char('\r')));
        QCOMPARE(paragraphs[2],
                 QStringLiteral("Download and install the MySQL GUI Tools. Use the MySQL Query "
                                "Browser. Try to connect to the same database (with the same "
                                "login information you are using here). This will determine if "
                                "the login you are using is correct."));
        QCOMPARE(paragraphs[3],
                 QStringLiteral(" Finally, make sure your host allows a direct connection to your "
                                "MySQL database -- not a web based connection, for example."));
        QCOMPARE(fieldTexts(*app.login), before);
        QVERIFY(app.login->isVisible());
    }

    void everyKeystrokeReachesTheStore_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        QTest::newRow("server") << "Text1"
                                << "MyServer";
        QTest::newRow("user") << "Text2"
                              << "MyUser";
        QTest::newRow("password") << "Text3"
                                  << "MyPassword";
        QTest::newRow("database") << "Text4"
                                  << "MyDatabase";
        QTest::newRow("port") << "Text5"
                              << "MyPort";
    }
    void everyKeystrokeReachesTheStore() {
        QFETCH(QString, field);
        QFETCH(QString, key);
        AppFixture app;
        QVERIFY(app.load());
        auto* edit = app.login->findChild<QLineEdit*>(field);
        QVERIFY(edit);
        edit->setText(QStringLiteral("old"));
        edit->clear();
        QCOMPARE(app.settings->readText(key, QStringLiteral("absent")), QString());

        // Connected after the window's own handler, so each change has reached the store.
        QStringList stored;
        connect(edit, &QLineEdit::textChanged, this,
                [&] { stored << app.settings->readText(key, QStringLiteral("absent")); });
        QTest::keyClicks(edit, QStringLiteral("local"));
        QCOMPARE(stored, QStringList({"l", "lo", "loc", "loca", "local"}));
        QCOMPARE(fs::test::storedValues(app.settingsPath()).value(key), QStringLiteral("local"));
    }

    void passwordIsMaskedWithStars() {
        AppFixture app;
        QVERIFY(app.load());
        app.login->Text3->setText(QStringLiteral("s3cret"));
        QCOMPARE(app.login->Text3->displayText(), QStringLiteral("******"));
    }

    void fieldSelectsAllOfItsTextOnFocus_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("byTab");
        QTest::newRow("port by Tab") << "Text5" << true;
        QTest::newRow("user by click") << "Text2" << false;
        QTest::newRow("database by click") << "Text4" << false;
    }
    void fieldSelectsAllOfItsTextOnFocus() {
        QFETCH(QString, field);
        QFETCH(bool, byTab);
        AppFixture app;
        QVERIFY(app.load());
        fillFields(*app.login, {"server.example", "someone", "pw", "shop", "3307"});
        app.login->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.login.get()));
        auto* edit = app.login->findChild<QLineEdit*>(field);
        QVERIFY(edit);
        edit->deselect();
        if (byTab) {
            app.login->Text1->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(app.login->Text1, Qt::Key_Tab);
        } else {
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 4, 4));
        }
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
        const QMap<QString, QString> stored = fs::test::storedValues(app.settingsPath());

        app.login->PushButton3->click();
        QVERIFY(app.ui.messages.isEmpty());
        QVERIFY(app.login->isVisible());
        QVERIFY(!app.login->existingSearchWindow());
        QCOMPARE(fieldTexts(*app.login), profileTexts(login));
        QCOMPARE(fs::test::storedValues(app.settingsPath()), stored);
    }

    void nextWithAGoodLoginShowsTheSearchWindow() {
        AppFixture app;
        QVERIFY(app.load());
        fillFields(*app.login, TestServer::adminProfile(database_));
        app.login->PushButton3->click();
        QVERIFY(app.ui.messages.isEmpty());
        QVERIFY(!app.login->isVisible());
        QVERIFY(app.login->existingSearchWindow());
        fs::Form2& search = app.login->searchWindow();
        QCOMPARE(fs::test::comboTexts(*search.Combo2),
                 QStringList({"Search all tables", "orders"}));
        FS_VERIFY_STATE_AFTER_NEXT(search, *app.settings);
    }

    void passwordsWithConnectionStringCharactersConnect_data() {
        QTest::addColumn<QString>("password");
        QTest::newRow("semicolon and braces") << "x;y}z{w";
        // Were the value not enclosed, this would connect to another database.
        QTest::newRow("an added pair") << "p;DATABASE=mysql";
        QTest::newRow("closing brace last") << "tail}";
    }
    void passwordsWithConnectionStringCharactersConnect() {
        QFETCH(QString, password);
        const QString user = userName("braces");
        TestServer::createReader(user, password, database_);
        AppFixture app;
        QVERIFY(app.load());
        fs::ConnectionProfile login = TestServer::adminProfile(database_);
        login.user = user;
        login.password = password;
        fillFields(*app.login, login);

        app.login->PushButton5->click();
        QCOMPARE(app.ui.messageTexts(), QStringList({"Connection successful."}));
        app.login->PushButton3->click();
        QVERIFY(!app.login->isVisible());
        QCOMPARE(fs::test::comboTexts(*app.login->searchWindow().Combo2),
                 QStringList({"Search all tables", "orders"}));
        QCOMPARE(app.ui.messages.size(), 1);
    }

    void settingsFileIsReadableByItsOwnerOnly() {
        // Even where new files are open to everybody.
        const mode_t previous = ::umask(0);
        AppFixture app;
        QVERIFY(app.load());
        app.login->Text3->setText(QStringLiteral("s3cret"));
        ::umask(previous);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(app.settingsPath()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QCOMPARE(fs::test::storedValues(app.settingsPath()).value("MyPassword"),
                 QStringLiteral("s3cret"));
    }

    void hoverRule_data() {
        QTest::addColumn<QString>("target");            // object name; empty for the window itself
        QTest::addColumn<QPoint>("at");                 // null for the centre
        QTest::addColumn<MousePointer>("onEntry");      // coming from "Test Connection"
        QTest::addColumn<MousePointer>("startWithin");  // set while the mouse rests there
        QTest::addColumn<MousePointer>("onMove");       // after a move within it
        const auto arrow = MousePointer::Default;
        const auto hand = MousePointer::Custom;
        QTest::newRow("window background") << "" << QPoint(3, 3) << arrow << hand << arrow;
        QTest::newRow("frame background") << "Frame1" << QPoint(4, 60) << arrow << hand << arrow;
        QTest::newRow("text box") << "Text2" << QPoint() << arrow << hand << arrow;
        QTest::newRow("another button") << "PushButton3" << QPoint() << hand << arrow << hand;
        QTest::newRow("button in the frame") << "PushButton4" << QPoint() << hand << arrow << hand;
        // Labels have no mouse handling: the hand stays from the button next to them.
        QTest::newRow("label") << "Label1" << QPoint() << hand << arrow << arrow;
    }
    void hoverRule() {
        QFETCH(QString, target);
        QFETCH(QPoint, at);
        QFETCH(MousePointer, onEntry);
        QFETCH(MousePointer, startWithin);
        QFETCH(MousePointer, onMove);
        AppFixture app;
        QVERIFY(app.load());
        QWidget* widget =
            target.isEmpty() ? app.login.get() : app.login->findChild<QWidget*>(target);
        QVERIFY(widget);
        const QPoint point = at.isNull() ? widget->rect().center() : at;
        fs::WindowPointer& pointer = app.login->pointer();

        fs::test::moveMouse(app.login->Text1);
        QCOMPARE(pointer.value(), MousePointer::Default);
        fs::test::moveMouse(app.login->PushButton5);
        QCOMPARE(pointer.value(), MousePointer::Custom);
        fs::test::moveMouse(widget, point);
        QCOMPARE(pointer.value(), onEntry);
        pointer.set(startWithin);
        fs::test::moveMouse(widget, point + QPoint(1, 1));
        QCOMPARE(pointer.value(), onMove);

        // A running operation's hourglass survives any of it.
        pointer.set(MousePointer::Hourglass);
        fs::test::moveMouse(app.login->PushButton3);
        fs::test::moveMouse(widget, point);
        fs::test::moveMouse(widget, point + QPoint(1, 1));
        QCOMPARE(pointer.value(), MousePointer::Hourglass);
    }
};

QTEST_MAIN(LoginWindowTest)
#include "test_login_window.moc"
