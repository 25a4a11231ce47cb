/*
 * Drives the search window's table chooser and field list against a live test server, checking
 * what is listed, in which order, and which pointer and messages appear while it happens. Each
 * window test logs in through AppFixture::moveOn with an admin profile for a database made by
 * TestServer, then picks tables with chooseTable, which goes through the chooser as a selection
 * would. The "fields" database is built once in initTestCase and shared by the field-list tests,
 * while the other tests make their own databases. The fieldListingStatement rows need no server or
 * window.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "core/discovery/TableDiscovery.h"
#include "core/report/ErrorReport.h"
#include "gui/search/SearchWindow.h"
#include "gui/shell/Chooser.h"
#include "gui/shell/WindowPointer.h"
#include "support/AppFixture.h"
#include "support/Controls.h"
#include "support/TestServer.h"
#include "support/WindowChecks.h"

using fs::MousePointer;
using fs::test::AppFixture;
using fs::test::databaseEdit;
using fs::test::fieldList;
using fs::test::nextButton;
using fs::test::passwordEdit;
using fs::test::switchDatabaseButton;
using fs::test::tableChooser;
using fs::test::TestServer;

namespace {

// These names hold a backquote, blanks and non-ASCII letters, so every step that sends a name to
// the server or shows one must quote or carry it whole rather than paste it.
const QString kOddTable = QStringLiteral("Bestell`ung Übersicht");
const QString kOddColumn = QStringLiteral("Straße `Nr` 2");

// Chooses `table` in the table chooser as a user would; false when it is not listed.
bool chooseTable(fs::SearchWindow& window, const QString& table) {
    // findText gives -1 for a missing name, and row 0 is refused as well, so the chooser's first
    // entry ("Search all tables" in the lists compared below) can never be picked through this
    // helper.
    const int row = tableChooser(window)->findText(table, Qt::MatchExactly);
    if (row <= 0) {
        return false;
    }
    // The pick goes through the chooser as a user's would, so the window's own handler has filled
    // the field list by the time this returns, which the checks right after each call rely on.
    fs::chooseRow(*tableChooser(window), row);
    return true;
}

}  // namespace

// A QtTest class in which every private slot is a test, and a slot ending in _data supplies the
// rows for the slot of the same name.
class DiscoveryTest : public QObject {
    Q_OBJECT

    // One database with tables of every kind the field list meets.
    QString fields_;

private Q_SLOTS:
    // Builds the shared database. "three" has rows, one of them with a NULL, "empty" has columns
    // but no rows, and the odd table has the odd column. Both odd names go through
    // TestServer::quoted so the CREATE and INSERT accept them.
    void initTestCase() {
        FS_REQUIRE_SERVER();
        fields_ = TestServer::createDatabase("fields");
        TestServer::exec(
            {"CREATE TABLE three (zeta INT, alpha VARCHAR(10), mid DATE)",
             "INSERT INTO three VALUES (1, 'a', '2024-01-01'), (2, 'b', NULL)",
             "CREATE TABLE empty (only_one TEXT, second_one INT)",
             QStringLiteral("CREATE TABLE %1 (%2 INT, plain INT)")
                 .arg(TestServer::quoted(kOddTable), TestServer::quoted(kOddColumn)),
             QStringLiteral("INSERT INTO %1 VALUES (7, 8)").arg(TestServer::quoted(kOddTable))},
            fields_);
    }

    // "b then a" is created against alphabetical order. "no tables" must leave the chooser with
    // only its two fixed entries.
    void chooserListsTheTablesInServerOrder_data() {
        QTest::addColumn<QStringList>("created");
        QTest::newRow("b then a") << QStringList{"b", "a"};
        QTest::newRow("no tables") << QStringList{};
        QTest::newRow("odd name") << QStringList{kOddTable, "plain"};
    }
    void chooserListsTheTablesInServerOrder() {
        QFETCH(QStringList, created);
        const QString database = TestServer::createDatabase("chooser");
        for (const QString& table : created) {
            TestServer::exec(
                {QStringLiteral("CREATE TABLE %1 (x INT)").arg(TestServer::quoted(table))},
                database);
        }
        // The server's own listing sets the expected order. Comparing it as a set first proves it
        // names exactly the tables created, so below only the order can differ.
        const QStringList listed = fs::test::serverTables(database);
        QCOMPARE(QSet<QString>(listed.begin(), listed.end()),
                 QSet<QString>(created.begin(), created.end()));

        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database));
        // The two fixed entries always come first, then the tables exactly in the server's order.
        QCOMPARE(fs::test::comboTexts(*tableChooser(window)),
                 QStringList({"Search all tables", "Search all databases"}) + listed);
        QVERIFY(app.ui.messages.isEmpty());
        FS_VERIFY_STATE_AFTER_NEXT(window, *app.settings);
    }

    // After Next with another database, the chooser must hold only the second database's table,
    // with nothing left from the first.
    void nextAgainListsTheOtherDatabaseOnly() {
        const QString first = TestServer::createDatabase("first");
        TestServer::exec({"CREATE TABLE one_a (x INT)", "CREATE TABLE one_b (x INT)"}, first);
        const QString second = TestServer::createDatabase("second");
        TestServer::exec({"CREATE TABLE two (x INT)"}, second);

        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(first));
        QCOMPARE(fs::test::comboTexts(*tableChooser(window)),
                 QStringList({"Search all tables", "Search all databases"}) +
                     fs::test::serverTables(first));
        // Switching database brings the login window back, and only the database field is changed
        // before Next.
        switchDatabaseButton(window)->click();
        QVERIFY(app.login->isVisible());
        databaseEdit(*app.login)->setText(second);
        nextButton(*app.login)->click();

        // The same search window object is reused; no new one is made.
        QCOMPARE(&app.program->searchWindow(), &window);
        QCOMPARE(fs::test::comboTexts(*tableChooser(window)),
                 QStringList({"Search all tables", "Search all databases", "two"}));
        QVERIFY(app.ui.messages.isEmpty());
        FS_VERIFY_STATE_AFTER_NEXT(window, *app.settings);
    }

    // One row per table of the shared database. The expected columns follow the table definitions,
    // not the alphabet (zeta comes before alpha).
    void fieldListShowsEveryColumnTicked_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("three columns") << "three" << QStringList{"zeta", "alpha", "mid"};
        QTest::newRow("no rows") << "empty" << QStringList{"only_one", "second_one"};
        QTest::newRow("backquote, blank, umlaut") << kOddTable << QStringList{kOddColumn, "plain"};
    }
    void fieldListShowsEveryColumnTicked() {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(fields_));
        // Something to replace.
        QVERIFY(chooseTable(window, table == "three" ? "empty" : "three"));

        QList<MousePointer> whileListing;
        // Set only after the first choice, so it records one pointer value per yield of the second
        // listing alone.
        app.ui.onProcessEvents = [&] { whileListing << window.pointer().value(); };
        QVERIFY(chooseTable(window, table));

        QCOMPARE(fs::test::fieldNames(*fieldList(window)), columns);
        QVERIFY(fs::test::everyFieldTicked(*fieldList(window)));
        // The list shows the names in a single column, and every field is ticked.
        QCOMPARE(fieldList(window)->columnCount(), 1);
        // One yield per field, each under the hourglass; the default pointer afterwards.
        QCOMPARE(whileListing, QList<MousePointer>(columns.size(), MousePointer::Hourglass));
        // Once the listing ends the pointer is back to the default.
        QCOMPARE(window.pointer().value(), MousePointer::Default);
        QVERIFY(app.ui.messages.isEmpty());
    }

    // The 40-column table makes a listing long enough to interrupt. The choice of "narrow" made
    // from inside its third yield must win.
    void aNewerChoiceSupersedesAFieldListStillFilling() {
        const QString database = TestServer::createDatabase("wide");
        QStringList columns;
        for (int i = 0; i < 40; ++i) {
            columns << QStringLiteral("c%1 INT").arg(i);
        }
        TestServer::exec({"CREATE TABLE wide (" + columns.join(',') + ")",
                          "CREATE TABLE narrow (n1 INT, n2 INT)"},
                         database);
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database));
        int yields = 0;
        app.ui.onProcessEvents = [&] {
            // The count keeps rising through the nested listing's own yields, so only the third
            // yield of all triggers a choice.
            if (++yields == 3) {
                QVERIFY(chooseTable(window, "narrow"));  // while "wide" lists its third field
            }
        };
        QVERIFY(chooseTable(window, "wide"));
        // Only the newer choice's fields remain, none of the first columns of "wide". The pointer
        // is the default even though the superseded listing was still running.
        QCOMPARE(fs::test::fieldNames(*fieldList(window)), QStringList({"n1", "n2"}));
        QCOMPARE(window.pointer().value(), MousePointer::Default);
    }

    // The rows trace the quoting rule: the name goes between backquotes and every backquote inside
    // it is doubled, so "a`b" becomes `a``b` and "``" becomes six backquotes. LIMIT 0 asks for the
    // columns without any row.
    void fieldListingStatementQuotesTheNameAndFetchesNoRows_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("statement");
        QTest::newRow("plain") << "three"
                               << "SELECT * FROM `three` LIMIT 0";
        QTest::newRow("blank and umlaut") << "Über sicht"
                                          << "SELECT * FROM `Über sicht` LIMIT 0";
        QTest::newRow("backquote") << "a`b"
                                   << "SELECT * FROM `a``b` LIMIT 0";
        QTest::newRow("only backquotes") << "``"
                                         << "SELECT * FROM `````` LIMIT 0";
        // The crafted text stays one quoted name. Its single backquote is doubled, so the UNION
        // and the comment marker remain part of the name.
        QTest::newRow("crafted") << "x` UNION SELECT 1 -- "
                                 << "SELECT * FROM `x`` UNION SELECT 1 -- ` LIMIT 0";
    }
    void fieldListingStatementQuotesTheNameAndFetchesNoRows() {
        QFETCH(QString, table);
        QFETCH(QString, statement);
        // A pure function of the name, checked without any server or window.
        QCOMPARE(fs::fieldListingStatement(table), statement);
    }

    // Three ways the second table can fail to list after the first listed fine: it was dropped, it
    // may not be read, or the login is refused.
    void unreadableTableIsReportedOnce_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("description");  // part of the driver's own words
        // The number is matched against the end of the report. The login row expects a different
        // one from the other two.
        QTest::newRow("dropped after listing") << "dropped" << 114 << "doesn't exist";
        QTest::newRow("no SELECT privilege") << "privilege" << 114 << "denied";
        QTest::newRow("login no longer works") << "login" << 112 << "Access denied";
    }
    void unreadableTableIsReportedOnce() {
        QFETCH(QString, cause);
        QFETCH(int, line);
        QFETCH(QString, description);
        const QString database = TestServer::createDatabase("unreadable");
        TestServer::exec({"CREATE TABLE readable (a INT, b INT)", "CREATE TABLE locked (c INT)"},
                         database);
        fs::ConnectionProfile login = TestServer::adminProfile(database);
        // A separate account may SELECT from "readable" but only INSERT into "locked", so "locked"
        // is listed yet cannot be read.
        if (cause == QLatin1String("privilege")) {
            // The process id in the name keeps test programs that run side by side from sharing
            // one account.
            login.user = QStringLiteral("locked_%1").arg(QCoreApplication::applicationPid());
            login.password = QStringLiteral("pw");
            QStringList grants;
            // The account is made for both local host names, so it exists whichever one the
            // connection is matched against.
            for (const char* host : {"127.0.0.1", "localhost"}) {
                const QString account = TestServer::literal(login.user) + QLatin1Char('@') +
                                        TestServer::literal(QLatin1String(host));
                const QString db = TestServer::quoted(database);
                // Dropping first means an account left behind under the same name does not make
                // CREATE USER fail.
                grants << QStringLiteral("DROP USER IF EXISTS %1").arg(account)
                       << QStringLiteral("CREATE USER %1 IDENTIFIED BY 'pw'").arg(account)
                       << QStringLiteral("GRANT SELECT ON %1.readable TO %2").arg(db, account)
                       << QStringLiteral("GRANT INSERT ON %1.locked TO %2").arg(db, account);
            }
            // Run without a database argument, because the grants name the database themselves.
            TestServer::exec(grants);
        }

        AppFixture app;
        fs::SearchWindow& window = app.moveOn(login);
        // Both tables are listed whatever the cause, because each cause takes effect only after
        // this listing.
        QCOMPARE(fs::test::comboTexts(*tableChooser(window)),
                 QStringList({"Search all tables", "Search all databases"}) +
                     fs::test::serverTables(database));
        QVERIFY(chooseTable(window, "readable"));
        QCOMPARE(fs::test::fieldNames(*fieldList(window)), QStringList({"a", "b"}));
        // Dropped only now, so "locked" is still in the chooser but gone from the server.
        if (cause == QLatin1String("dropped")) {
            TestServer::exec({"DROP TABLE locked"}, database);
        } else if (cause == QLatin1String("login")) {
            // Every operation connects with the login fields as they are now.
            passwordEdit(*app.login)->setText(QStringLiteral("no longer right"));
        }
        // This still returns true because the name is in the chooser. The failure comes from the
        // field listing.
        QVERIFY(chooseTable(window, "locked"));

        // The failure yields exactly one message.
        QCOMPARE(app.ui.messages.size(), 1);
        const auto& report = app.ui.messages.first();
        QCOMPARE(report.title, QStringLiteral("Application Error"));
        QCOMPARE(report.icon, fs::UiServices::Icon::Exclamation);
        QCOMPARE(report.buttons, fs::UiServices::Buttons::Ok);
        // The first line, up to the first CR LF, carries the driver's own words.
        const QString said = report.text.section(QStringLiteral("\r\n"), 0, 0);
        QVERIFY2(said.contains(description), qPrintable(said));
        // The report ends in a fixed tail: CR LF before the location with the data row's number,
        // then CR CR before the closing request.
        QVERIFY2(report.text.endsWith(
                     QStringLiteral("\r\nin Sifterbox11/7/2013.MySQL.ListFields at line %1\r\r"
                                    "Please email screenshot of this message to %2")
                         .arg(line)
                         .arg(QLatin1String(fs::kSupportAddress))),
                 qPrintable(report.text));
        // The failed listing leaves the field list empty, and the "a" and "b" of "readable" are
        // not kept.
        QCOMPARE(fieldList(window)->topLevelItemCount(), 0);
        QCOMPARE(window.pointer().value(), MousePointer::Default);
    }
};

// Expands to a main that creates the application and runs every test slot of DiscoveryTest.
QTEST_MAIN(DiscoveryTest)
#include "test_discovery.moc"
