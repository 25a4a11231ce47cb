#include <signal.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include "core/criteria/Criterion.h"
#include "core/discovery/TableDiscovery.h"
#include "core/results/ResultsModel.h"
#include "gui/shell/Chooser.h"
#include "gui/shell/WindowPointer.h"
#include "support/AppFixture.h"
#include "support/Controls.h"
#include "support/PrivateServer.h"
#include "support/TestServer.h"
#include "support/WindowChecks.h"

using fs::criteria::Criterion;
using fs::test::AppFixture;
using fs::test::chooseCriterion;
using fs::test::clearButton;
using fs::test::databaseEdit;
using fs::test::entireRowOption;
using fs::test::fieldList;
using fs::test::nextButton;
using fs::test::passwordEdit;
using fs::test::progressBar;
using fs::test::resultsView;
using fs::test::startButton;
using fs::test::switchDatabaseButton;
using fs::test::tableChooser;
using fs::test::TestServer;

class SearchAllTablesTest : public QObject {
    Q_OBJECT

    QString database_;

private Q_SLOTS:
    void initTestCase() {
        FS_REQUIRE_SERVER();
        database_ = TestServer::createDatabase("alltables");
        TestServer::exec(
            {"CREATE TABLE t1 (a VARCHAR(20), b VARCHAR(20), c VARCHAR(20), d VARCHAR(20), "
             "e VARCHAR(20))",
             "INSERT INTO t1 VALUES ('x','y','z','w','v'), ('x','y','z','w','v'), "
             "('x','b b','z','w','e e'), ('x','y','z','w','v')",
             "CREATE TABLE t2 (p TEXT, q INT)", "INSERT INTO t2 VALUES (' lead', 1), (NULL, NULL)",
             "CREATE TABLE t3 (z INT)"},
            database_);
    }

    void findsEveryMatchingFieldWithRowFromOneAndColumnFromZero() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        QCOMPARE(tableChooser(window)->currentText(), QString("Search all tables"));
        chooseCriterion(window, Criterion::ContainingSpaces);

        QList<int> progress;
        app.ui.onProcessEvents = [&] { progress << progressBar(window)->value(); };
        int rowsShownAtDone = -1;
        app.ui.onMessage = [&](const auto&) {
            rowsShownAtDone = resultsView(window)->model()->rowCount();
        };
        startButton(window)->click();
        // The view shows every hit by the time the run says it is done.
        QCOMPARE(rowsShownAtDone, 3);

        QCOMPARE(fs::test::resultHeaders(window.results()),
                 QStringList({"Results", "Table Name", "Row", "Column"}));
        QCOMPARE(
            fs::test::resultRows(window.results()),
            QList<QStringList>(
                {{"b b", "t1", "3", "1"}, {"e e", "t1", "3", "4"}, {" lead", "t2", "1", "0"}}));
        QVERIFY(app.ui.prompts.isEmpty());
        QCOMPARE(app.ui.messageTexts(), QStringList({"Done."}));
        QCOMPARE(progressBar(window)->value(), 0);
        QCOMPARE(window.pointer().value(), fs::MousePointer::Default);
        // t1's four records, then t2's two; the empty t3 adds nothing.
        QCOMPARE(progress, QList<int>({25, 50, 75, 100, 50, 100}));
    }

    void asksForUserTextAgainOnAnEmptyAnswerAndUsesIt() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseCriterion(window, Criterion::ContainingTextAfter);
        app.ui.promptAnswers = {QString(), QString(), QString("b ")};
        startButton(window)->click();
        QCOMPARE(app.ui.prompts, QStringList(3, "Enter user-specified character(s): "));
        QCOMPARE(fs::test::resultRows(window.results()),
                 QList<QStringList>({{"b", "t1", "3", "1"}}));
        QCOMPARE(app.ui.messageTexts(), QStringList({"Done."}));
    }

    void aPatternThatDoesNotCompileIsRefusedAndAskedForAgain() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseCriterion(window, Criterion::MatchingPattern);
        app.ui.promptAnswers = {QString("(b"), QString("^\\w \\w$")};
        startButton(window)->click();
        QCOMPARE(app.ui.prompts, QStringList(2, "Enter user-specified regular expression: "));
        QCOMPARE(fs::test::resultRows(window.results()),
                 QList<QStringList>({{"b b", "t1", "3", "1"}, {"e e", "t1", "3", "4"}}));
        const QStringList messages = app.ui.messageTexts();
        QCOMPARE(messages.size(), 2);
        QVERIFY2(messages[0].startsWith("The regular expression is not valid at character 3: "),
                 qPrintable(messages[0]));
        QCOMPARE(messages[1], QString("Done."));
    }

    void cancellingThePromptLeavesNoTrace() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseCriterion(window, Criterion::ContainingUserText);
        window.results().appendRow({"earlier", "t", "1", "0"});
        progressBar(window)->setValue(40);
        app.ui.promptAnswers = {QString(), std::nullopt};
        startButton(window)->click();
        QCOMPARE(app.ui.prompts.size(), 2);
        QVERIFY(app.ui.messages.isEmpty());
        QCOMPARE(progressBar(window)->value(), 40);
        QCOMPARE(window.pointer().value(), fs::MousePointer::Default);
        QCOMPARE(window.results().rowTotal(), qsizetype(1));
        QCOMPARE(window.results().cell(0, 0), QString("earlier"));
        QCOMPARE(fs::test::resultHeaders(window.results()), QStringList({"Results"}));
    }

    void aSecondRunAppendsUnderFreshHeaders() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseCriterion(window, Criterion::ContainingNull);
        startButton(window)->click();
        QCOMPARE(window.results().rowTotal(), qsizetype(2));  // t2's second record, both fields
        startButton(window)->click();
        QCOMPARE(fs::test::resultRows(window.results()),
                 QList<QStringList>({{"", "t2", "2", "0"},
                                     {"", "t2", "2", "1"},
                                     {"", "t2", "2", "0"},
                                     {"", "t2", "2", "1"}}));
        QCOMPARE(fs::test::resultHeaders(window.results()),
                 QStringList({"Results", "Table Name", "Row", "Column"}));
        QCOMPARE(app.ui.messageTexts(), QStringList({"Done.", "Done."}));
    }

    void searchesEveryEntryAfterTheHeadingAndReportsAFailingTableOnce() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseCriterion(window, Criterion::ContainingSpaces);
        // A chooser of: the headings, t2, a table that is gone, t1.
        tableChooser(window)->clear();
        tableChooser(window)->addItems(
            {"Search all tables", "Search all databases", "t2", "gone", "t1"});
        tableChooser(window)->setCurrentIndex(0);
        startButton(window)->click();
        QCOMPARE(
            fs::test::resultRows(window.results()),
            QList<QStringList>(
                {{" lead", "t2", "1", "0"}, {"b b", "t1", "3", "1"}, {"e e", "t1", "3", "4"}}));
        QCOMPARE(app.ui.messages.size(), 2);
        const auto& report = app.ui.messages.at(0);
        QCOMPARE(report.title, QString("Application Error"));
        QVERIFY2(report.text.contains("gone' doesn't exist\r\nin Sifterbox11/7/2013.Form2."
                                      "PushButton1_Click at line 148\r\r"),
                 qPrintable(report.text));
        QCOMPARE(app.ui.messages.at(1).text, QString("Done."));
    }

    // A login that sees every database but may read only two of them and one column of a third:
    // the two are searched in the server's order, the third's table is reported once, and the
    // databases the login has no rights in are as empty to it.
    void allDatabasesSearchesWhatTheLoginCanReadAndReportsTheRestOnce() {
        const QString first = TestServer::createDatabase("every_a");
        const QString second = TestServer::createDatabase("every_b");
        const QString closed = TestServer::createDatabase("every_c");
        TestServer::exec({"CREATE TABLE t (v TEXT)", "INSERT INTO t VALUES ('a\tb'), ('c')"},
                         first);
        TestServer::exec({"CREATE TABLE `odd ``u`` Ä` (w TEXT, x TEXT)", "CREATE TABLE e (y INT)",
                          "INSERT INTO `odd ``u`` Ä` VALUES ('n', 'm\t'), ('\t', NULL)"},
                         second);
        TestServer::exec(
            {"CREATE TABLE secret (s TEXT, h TEXT)", "INSERT INTO secret VALUES ('\t', '\t')"},
            closed);
        TestServer::createReader("fs_every", "every-pass", first);
        TestServer::exec(
            {"GRANT SELECT ON " + TestServer::quoted(second) + ".* TO 'fs_every'@'127.0.0.1'",
             "GRANT SELECT ON " + TestServer::quoted(second) + ".* TO 'fs_every'@'localhost'",
             "GRANT SHOW DATABASES ON *.* TO 'fs_every'@'127.0.0.1'",
             "GRANT SHOW DATABASES ON *.* TO 'fs_every'@'localhost'",
             "GRANT SELECT (s) ON " + TestServer::quoted(closed) +
                 ".secret TO 'fs_every'@'127.0.0.1'",
             "GRANT SELECT (s) ON " + TestServer::quoted(closed) +
                 ".secret TO 'fs_every'@'localhost'"});
        fs::ConnectionProfile login = TestServer::adminProfile(first);
        login.user = "fs_every";
        login.password = "every-pass";

        AppFixture app;
        fs::SearchWindow& window = app.moveOn(login);
        QCOMPARE(tableChooser(window)->itemText(fs::kAllDatabasesRow),
                 QString("Search all databases"));
        fs::chooseRow(*tableChooser(window), fs::kAllDatabasesRow);
        QVERIFY(!entireRowOption(window)->isEnabled());
        chooseCriterion(window, Criterion::ContainingTabs);
        startButton(window)->click();

        QCOMPARE(fs::test::resultHeaders(window.results()),
                 QStringList({"Results", "Database", "Table Name", "Row", "Column"}));
        // Other tests' databases come and go in between; only these two are readable.
        const QList<QStringList> expected = {{"a\tb", first, "t", "1", "0"},
                                             {"m\t", second, "odd `u` Ä", "1", "1"},
                                             {"\t", second, "odd `u` Ä", "2", "0"}};
        QCOMPARE(fs::test::resultRows(window.results()), expected);

        const QStringList messages = app.ui.messageTexts();
        QCOMPARE(messages.size(), 2);
        QVERIFY2(messages[0].contains("for table `" + closed + "`.`secret`") &&
                     messages[0].contains("PushButton1_Click at line 148"),
                 qPrintable(messages[0]));
        QCOMPARE(messages[1], QString("Done."));

        // From the keyboard: the menu key opens the list's menu; Ctrl+Shift+C copies the
        // statements that return the selected hits' rows.
        QTreeView* view = resultsView(window);
        view->selectionModel()->select(view->model()->index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->selectionModel()->select(view->model()->index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QStringList menuItems;
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                // As assistive technology sees it: a menu item with its name and key.
                QAccessibleInterface* list = QAccessible::queryAccessibleInterface(menu);
                for (int i = 0; list && i < list->childCount(); ++i) {
                    QAccessibleInterface* item = list->child(i);
                    menuItems << item->text(QAccessible::Name) + " " +
                                     item->text(QAccessible::Accelerator) +
                                     (item->role() == QAccessible::MenuItem ? "" : " (no item)") +
                                     (item->state().disabled ? " (disabled)" : "");
                }
                menu->close();
            }
        });
        // What the desktop's platform makes of the menu key or Shift+F10.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(4, 4),
                                  view->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(view, &menuKey);
        QCOMPARE(menuItems, QStringList({"Copy SELECT for selected hits Ctrl+Shift+C"}));
        // No window manager gives the focus back after the menu.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        view->setFocus();
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        const QString table = "`" + second + "`.`odd ``u`` \u00c4`";
        QCOMPARE(app.ui.clipboard,
                 "-- `" + first +
                     "`.`t` has no key this search could name its rows by: 1 selected row is "
                     "matched on the values of 1 column, so any other row with the same values "
                     "is returned as well.\nSELECT * FROM `" +
                     first + "`.`t` WHERE (`v` <=> _utf8mb4 X'610962');\n-- " + table +
                     " has no key this search could name its rows by: 1 selected row is matched "
                     "on the values of 2 columns, so any other row with the same values is "
                     "returned as well.\nSELECT * FROM " +
                     table + " WHERE (`w` <=> _utf8mb4 X'09' AND `x` <=> NULL);\n");
    }

    void aTableNamedLikeTheHeadingIsATableLikeAnyOther() {
        const QString database = TestServer::createDatabase("headingname");
        TestServer::exec({"CREATE TABLE `Search all tables` (a TEXT, b TEXT)",
                          "INSERT INTO `Search all tables` VALUES ('p', 'q r')"},
                         database);
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database));
        chooseCriterion(window, Criterion::ContainingSpaces);
        startButton(window)->click();
        QCOMPARE(fs::test::resultRows(window.results()),
                 QList<QStringList>({{"q r", "Search all tables", "1", "1"}}));

        fs::chooseRow(*tableChooser(window), fs::kFirstTableRow);
        QCOMPARE(fs::test::fieldNames(*fieldList(window)), QStringList({"a", "b"}));
        QVERIFY(entireRowOption(window)->isEnabled());
        startButton(window)->click();
        QCOMPARE(fs::test::resultRows(window.results()), QList<QStringList>({{"q r", "1", "2"}}));
        QCOMPARE(app.ui.messageTexts(), QStringList({"Done.", "Done."}));
    }

    void aRunSearchesTheTablesItStartedWithWhenTheDatabaseIsSwitched() {
        const QString other = TestServer::createDatabase("switched");
        TestServer::exec(
            {"CREATE TABLE s1 (a TEXT)", "CREATE TABLE s2 (a TEXT)", "CREATE TABLE s3 (a TEXT)"},
            other);
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseCriterion(window, Criterion::ContainingSpaces);
        bool switched = false;
        app.ui.onProcessEvents = [&] {
            if (!switched) {
                // Before t1's first record: another database, and "Next >" again.
                switched = true;
                switchDatabaseButton(window)->click();
                databaseEdit(*app.login)->setText(other);
                nextButton(*app.login)->click();
            }
        };
        startButton(window)->click();
        QCOMPARE(
            fs::test::resultRows(window.results()),
            QList<QStringList>(
                {{"b b", "t1", "3", "1"}, {"e e", "t1", "3", "4"}, {" lead", "t2", "1", "0"}}));
        QCOMPARE(app.ui.messageTexts(), QStringList({"Done."}));
    }

    void aConnectionThatFailsIsReportedOnceAndEndsTheRunWithoutDone() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseCriterion(window, Criterion::ContainingSpaces);
        passwordEdit(*app.login)->setText("wrong password");
        startButton(window)->click();
        QCOMPARE(app.ui.messages.size(), 1);
        QVERIFY(app.ui.messages.at(0).text.contains("Access denied"));
        QVERIFY(app.ui.messages.at(0).text.contains("PushButton1_Click at line 122\r\r"));
        QCOMPARE(window.pointer().value(), fs::MousePointer::Default);
        QCOMPARE(progressBar(window)->value(), 0);
        QCOMPARE(window.results().rowTotal(), qsizetype(0));
    }

    void aChooserWithOnlyTheHeadingsEndsWithDone() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        tableChooser(window)->clear();
        tableChooser(window)->addItems({"Search all tables", "Search all databases"});
        chooseCriterion(window, Criterion::NotContainingNull);
        startButton(window)->click();
        QCOMPARE(window.results().rowTotal(), qsizetype(0));
        QCOMPARE(app.ui.messageTexts(), QStringList({"Done."}));
    }

    void changesDuringTheRunApplyFromTheNextRecord() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseCriterion(window, Criterion::ContainingSpaces);
        int yields = 0;
        app.ui.onProcessEvents = [&] {
            ++yields;
            if (yields == 3) {
                // Before t1's third record: clear what was found and search for nulls instead.
                clearButton(window)->click();
                chooseCriterion(window, Criterion::ContainingNull);
            }
        };
        startButton(window)->click();
        // The space hits of t1's third record are not tested any more; t2's null record is.
        QCOMPARE(fs::test::resultRows(window.results()),
                 QList<QStringList>({{"", "t2", "2", "0"}, {"", "t2", "2", "1"}}));
        QCOMPARE(app.ui.messageTexts(), QStringList({"Done."}));
    }

    void aSecondPressDuringARunStopsItAndStartsNoOther() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseCriterion(window, Criterion::ContainingSpaces);
        bool pressed = false;
        app.ui.onProcessEvents = [&] {
            if (!pressed) {
                pressed = true;
                startButton(window)->click();
            }
        };
        startButton(window)->click();
        QCOMPARE(window.results().rowTotal(), qsizetype(0));
        QCOMPARE(app.ui.messageTexts(), QStringList({"Search stopped."}));
    }

    void aStopEndsTheRunAfterTheCurrentRecordKeepingItsHits_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<QList<QStringList>>("hits");
        QTest::newRow("all tables, Escape")
            << QString() << true
            << QList<QStringList>({{"a b", "many", "2", "0"}, {"a b", "many", "5", "0"}});
        QTest::newRow("one table, button")
            << "many" << false << QList<QStringList>({{"a b", "2", "1"}, {"a b", "5", "1"}});
    }
    void aStopEndsTheRunAfterTheCurrentRecordKeepingItsHits() {
        QFETCH(QString, table);
        QFETCH(bool, escape);
        QFETCH(QList<QStringList>, hits);
        // Hits in records 2, 5 and 20 of a long table, and one in the table after it.
        const QString database = TestServer::createDatabase("stop");
        TestServer::exec({"CREATE TABLE many (a VARCHAR(20))",
                          "INSERT INTO many SELECT IF(seq IN (2, 5, 20), 'a b', 'ab') "
                          "FROM seq_1_to_5000",
                          "CREATE TABLE next (a VARCHAR(20))", "INSERT INTO next VALUES ('c d')"},
                         database);
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        chooseCriterion(window, Criterion::ContainingSpaces);
        if (!table.isEmpty()) {
            fs::chooseRow(*tableChooser(window), tableChooser(window)->findText(table));
        }
        QPushButton* button = startButton(window);
        int yields = 0;
        QString caption;
        QString accessibleName;
        app.ui.onProcessEvents = [&] {
            if (++yields == 10) {  // before record 10
                caption = button->text();
                accessibleName =
                    QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
                if (escape) {
                    QTest::keyClick(&window, Qt::Key_Escape);
                } else {
                    button->click();
                }
            }
        };
        button->click();
        QCOMPARE(caption, QString("Stop Searching"));
        QCOMPARE(accessibleName, QString("Stop Searching"));
        QCOMPARE(yields, 10);  // no record after the stop
        QCOMPARE(fs::test::resultRows(window.results()), hits);
        QCOMPARE(app.ui.messages.size(), 1);
        QCOMPARE(app.ui.messages.first().text, QString("Search stopped."));
        QCOMPARE(app.ui.messages.first().title, QString("Fieldsifter"));
        QCOMPARE(app.ui.messages.first().buttons, fs::UiServices::Buttons::Ok);
        QCOMPARE(app.ui.messages.first().icon, fs::UiServices::Icon::None);
        QCOMPARE(button->text(), QString("Start Searching"));
        QCOMPARE(progressBar(window)->value(), 0);
        QCOMPARE(window.pointer().value(), fs::MousePointer::Default);
        QVERIFY(!window.searching());
    }

    void aStopWhileTheServerDoesNotAnswerGivesUpTheWait() {
        fs::test::PrivateServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        QVERIFY2(server.exec("CREATE DATABASE p CHARACTER SET utf8mb4; USE p;"
                             "CREATE TABLE a (t VARCHAR(20)); INSERT INTO a VALUES ('x'), ('y y');"
                             "CREATE TABLE bt (t VARCHAR(20)); INSERT INTO bt VALUES ('z z');"
                             "CREATE VIEW b AS SELECT t, SLEEP(2) AS s FROM bt;",
                             &error),
                 qPrintable(error));
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(server.profile("p"));
        chooseCriterion(window, Criterion::ContainingSpaces);
        // b's first row takes two seconds, even when its statement goes out while a is read, and
        // the server stops answering at a's last record, so opening b waits for it.
        bool frozen = false;
        app.ui.onProcessEvents = [&] {
            if (!frozen && progressBar(window)->value() == 100) {
                frozen = true;
                server.signal(SIGSTOP);
            }
        };
        int waitsAfterStop = -1;
        app.ui.onWait = [&] {
            if (!frozen) {
                return;
            }
            if (waitsAfterStop < 0) {
                waitsAfterStop = 0;
                startButton(window)->click();
            } else if (++waitsAfterStop == 250) {
                server.signal(SIGCONT);  // a run that ignored the stop can end
            }
        };
        startButton(window)->click();
        QVERIFY(frozen);
        QCOMPARE(waitsAfterStop, 0);  // the wait the stop came in was the last
        QCOMPARE(app.ui.messageTexts(), QStringList({"Search stopped."}));
        QCOMPARE(fs::test::resultRows(window.results()),
                 QList<QStringList>({{"y y", "a", "2", "0"}}));
        QCOMPARE(startButton(window)->text(), QString("Start Searching"));
        QCOMPARE(progressBar(window)->value(), 0);
    }

    void aStopWhileTheRunLogsInGivesUpTheLogin() {
        fs::test::PrivateServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        QVERIFY2(server.exec("CREATE DATABASE p; CREATE TABLE p.a (t VARCHAR(20));", &error),
                 qPrintable(error));
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(server.profile("p"));
        chooseCriterion(window, Criterion::ContainingSpaces);
        // The server takes the run's login but never greets it.
        server.signal(SIGSTOP);
        int waits = 0;
        app.ui.onWait = [&] {
            if (++waits == 1) {
                QCOMPARE(startButton(window)->text(), QString("Stop Searching"));
                startButton(window)->click();
            }
        };
        startButton(window)->click();
        server.signal(SIGCONT);
        QCOMPARE(waits, 1);
        QCOMPARE(app.ui.messageTexts(), QStringList({"Search stopped."}));
        QCOMPARE(startButton(window)->text(), QString("Start Searching"));
        QCOMPARE(window.pointer().value(), fs::MousePointer::Default);
    }

    void closingTheWindowDuringARunEndsItQuietly() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseCriterion(window, Criterion::ContainingSpaces);
        int yields = 0;
        app.ui.onProcessEvents = [&] {
            if (++yields == 2) {
                window.close();
            }
        };
        startButton(window)->click();
        QCOMPARE(yields, 2);
        QVERIFY(app.ui.messages.isEmpty());
        QVERIFY(!window.searching());
    }

    void aConnectionLostMidTableIsReportedOnceAndEndsTheRun_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("line");
        QTest::newRow("all tables") << QString() << "at line 170";
        QTest::newRow("one table") << "a1"
                                   << "at line 580";
    }
    void aConnectionLostMidTableIsReportedOnceAndEndsTheRun() {
        QFETCH(QString, table);
        QFETCH(QString, line);
        fs::test::PrivateServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        // The server is killed while the first view streams (it pauses before row 25000); two
        // more tables come after it. The row count arrives on its own while the rows stream, so
        // the pause comes late enough for the progress to pass 10% whenever the count comes.
        QVERIFY2(server.exec("CREATE DATABASE p CHARACTER SET utf8mb4; USE p;"
                             "CREATE TABLE t (id INT PRIMARY KEY, t VARCHAR(60));"
                             "INSERT INTO t SELECT seq, REPEAT('x', 50) FROM seq_1_to_30000;"
                             "CREATE VIEW a1 AS SELECT id, IF(id = 25000, SLEEP(30), 0) AS s "
                             "FROM t;"
                             "CREATE VIEW a2 AS SELECT * FROM t;",
                             &error),
                 qPrintable(error));
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(server.profile("p"));
        // Digits, which numbers may hold: the server sends the view's values, so it evaluates
        // the pausing column rather than leaving it out.
        chooseCriterion(window, Criterion::ContainingDigits);
        if (!table.isEmpty()) {
            fs::chooseRow(*tableChooser(window), tableChooser(window)->findText(table));
        }
        bool killed = false;
        app.ui.onProcessEvents = [&] {
            if (!killed && progressBar(window)->value() >= 10) {
                killed = true;
                server.signal(SIGKILL);
            }
        };
        startButton(window)->click();
        QVERIFY(killed);
        QCOMPARE(app.ui.messages.size(), 1);
        QCOMPARE(app.ui.messages.first().title, QString("Application Error"));
        QVERIFY2(app.ui.messages.first().text.contains(line),
                 qPrintable(app.ui.messages.first().text));
        QCOMPARE(progressBar(window)->value(), 0);
        QCOMPARE(window.pointer().value(), fs::MousePointer::Default);
    }
};

QTEST_MAIN(SearchAllTablesTest)
#include "test_search_all_tables.moc"
