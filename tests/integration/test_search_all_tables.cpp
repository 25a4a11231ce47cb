/*
 * Drives the search window end to end against a live database server, with one test per behaviour
 * of a search over every table, every database or a single table. Each test builds an AppFixture,
 * moves on past the login with a connection profile, chooses a criterion and calls runSearch. The
 * optional callback given to runSearch runs while the search is under way, and tests use it to
 * press Stop, change the criterion, close the window or signal a private server process. Results
 * are then read back through the window's results model. The fixture's ui records prompts,
 * messages and clipboard text, and supplies scripted prompt answers. initTestCase creates a small
 * shared database once, and tests needing other data, or a server they can suspend or kill, create
 * their own.
 */
#include <signal.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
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
using fs::test::copyButton;
using fs::test::criterionChooser;
using fs::test::databaseEdit;
using fs::test::entireRowOption;
using fs::test::exactCellOption;
using fs::test::fieldList;
using fs::test::nextButton;
using fs::test::passwordEdit;
using fs::test::progressBar;
using fs::test::resultsView;
using fs::test::runSearch;
using fs::test::saveCommaDelimitedButton;
using fs::test::saveTextButton;
using fs::test::startButton;
using fs::test::switchDatabaseButton;
using fs::test::tableChooser;
using fs::test::TestServer;

// Each test opens its own AppFixture and window, so state carried between tests lives only on the
// server: the shared database named by database_, plus any databases, logins and grants a test
// creates.
class SearchAllTablesTest : public QObject {
    Q_OBJECT

    QString database_;

private Q_SLOTS:
    // Runs once before every test. The data places the hits at known spots. t1 has four records,
    // and only its third holds spaces, in b (column 1) and e (column 4). t2's first value starts
    // with a space, and its second record is NULL in both fields. t3 is empty, so it must add
    // neither hits nor progress.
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

    // When searching all tables, a hit shows its value, table, record number counted from one and
    // column counted from zero. Trace: 'b b' is in t1's third record, second column, so it shows
    // Row 3, Column 1.
    void findsEveryMatchingFieldWithRowFromOneAndColumnFromZero() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        QCOMPARE(tableChooser(window)->currentText(), QString("Search all tables"));
        chooseCriterion(window, Criterion::ContainingSpaces);

        // Collects every value the bar passes through. Within a table, each record raises the bar
        // by 100 divided by the table's record count: t1's four records give steps of 25 and t2's
        // two give steps of 50, and the bar drops to 0 when the run ends.
        QList<int> progress;
        QObject::connect(progressBar(window), &QProgressBar::valueChanged,
                         [&](int value) { progress << value; });
        int rowsShownAtDone = -1;
        // Runs when the closing message is shown, so the row count is taken at that moment rather
        // than after later events.
        app.ui.onMessage = [&](const auto&) {
            rowsShownAtDone = resultsView(window)->model()->rowCount();
        };
        runSearch(window);
        // The view shows every hit by the time the run says it is done.
        QCOMPARE(rowsShownAtDone, 3);

        // Headers are set when the run begins: the value first, then where it was found.
        QCOMPARE(fs::test::resultHeaders(window.results()),
                 QStringList({"Results", "Table Name", "Row", "Column"}));
        QCOMPARE(
            fs::test::resultRows(window.results()),
            QList<QStringList>(
                {{"b b", "t1", "3", "1"}, {"e e", "t1", "3", "4"}, {" lead", "t2", "1", "0"}}));
        // This criterion needs no prompt, and Done is the only message.
        QVERIFY(app.ui.prompts.isEmpty());
        QCOMPARE(app.ui.messageTexts(), QStringList({"Done."}));
        QCOMPARE(progressBar(window)->value(), 0);
        QCOMPARE(window.pointer().value(), fs::MousePointer::Default);
        // t1's four records, then t2's two; the empty t3 adds nothing.
        QCOMPARE(progress, QList<int>({25, 50, 75, 100, 50, 100, 0}));
    }

    // An empty answer makes the prompt come back, and the third answer, "b ", is used. For
    // ContainingTextAfter, the hit is what follows the entered text in a field. In 'b b' that is
    // 'b', while 'e e' and ' lead' do not contain "b " and give nothing.
    void asksForUserTextAgainOnAnEmptyAnswerAndUsesIt() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseCriterion(window, Criterion::ContainingTextAfter);
        app.ui.promptAnswers = {QString(), QString(), QString("b ")};
        runSearch(window);
        // Three prompts with the same text, one per scripted answer.
        QCOMPARE(app.ui.prompts, QStringList(3, "Enter user-specified character(s): "));
        QCOMPARE(fs::test::resultRows(window.results()),
                 QList<QStringList>({{"b", "t1", "3", "1"}}));
        QCOMPARE(app.ui.messageTexts(), QStringList({"Done."}));
    }

    // An unbalanced group fails to compile, is reported, and the prompt returns. The second
    // pattern matches exactly one word character, a space and one word character, so 'b b' and 'e
    // e' match and ' lead' does not.
    void aPatternThatDoesNotCompileIsRefusedAndAskedForAgain() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseCriterion(window, Criterion::MatchingPattern);
        app.ui.promptAnswers = {QString("(b"), QString("^\\w \\w$")};
        runSearch(window);
        QCOMPARE(app.ui.prompts, QStringList(2, "Enter user-specified regular expression: "));
        QCOMPARE(fs::test::resultRows(window.results()),
                 QList<QStringList>({{"b b", "t1", "3", "1"}, {"e e", "t1", "3", "4"}}));
        const QStringList messages = app.ui.messageTexts();
        QCOMPARE(messages.size(), 2);
        // Only the start of the message is fixed here; the text after the colon is not checked.
        QVERIFY2(messages[0].startsWith("The regular expression is not valid at character 3: "),
                 qPrintable(messages[0]));
        QCOMPARE(messages[1], QString("Done."));
    }

    // An empty answer prompts again, and std::nullopt cancels the prompt. The cancel must leave
    // the earlier row, the bar at 40, the pointer and the lone Results header exactly as they
    // were, and it must show no message.
    void cancellingThePromptLeavesNoTrace() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseCriterion(window, Criterion::ContainingUserText);
        // Seeds a row and a progress value by hand, so the test can tell whether the cancelled run
        // touched them.
        window.results().appendRow({"earlier", "t", "1", "0"});
        progressBar(window)->setValue(40);
        app.ui.promptAnswers = {QString(), std::nullopt};
        runSearch(window);
        QCOMPARE(app.ui.prompts.size(), 2);
        QVERIFY(app.ui.messages.isEmpty());
        QCOMPARE(progressBar(window)->value(), 40);
        QCOMPARE(window.pointer().value(), fs::MousePointer::Default);
        QCOMPARE(window.results().rowTotal(), qsizetype(1));
        QCOMPARE(window.results().cell(0, 0), QString("earlier"));
        // Headers are replaced only when a run actually begins, so the single Results column shows
        // that none did.
        QCOMPARE(fs::test::resultHeaders(window.results()), QStringList({"Results"}));
    }

    // ContainingNull hits only t2's second record, once per NULL field, so each run adds two rows
    // with an empty value. The second run appends its two rows below the first run's instead of
    // clearing them, and its headers are set again.
    void aSecondRunAppendsUnderFreshHeaders() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseCriterion(window, Criterion::ContainingNull);
        runSearch(window);
        QCOMPARE(window.results().rowTotal(), qsizetype(2));  // t2's second record, both fields
        runSearch(window);
        QCOMPARE(fs::test::resultRows(window.results()),
                 QList<QStringList>({{"", "t2", "2", "0"},
                                     {"", "t2", "2", "1"},
                                     {"", "t2", "2", "0"},
                                     {"", "t2", "2", "1"}}));
        QCOMPARE(fs::test::resultHeaders(window.results()),
                 QStringList({"Results", "Table Name", "Row", "Column"}));
        // Each run ends with its own Done.
        QCOMPARE(app.ui.messageTexts(), QStringList({"Done.", "Done."}));
    }

    // With the chooser on its first heading, every entry after the two heading rows is searched in
    // the chooser's order rather than the server's, which is why t2's hit comes before t1's. The
    // missing table raises one Application Error report, and the run still goes on to t1 and ends
    // with Done.
    void searchesEveryEntryAfterTheHeadingAndReportsAFailingTableOnce() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseCriterion(window, Criterion::ContainingSpaces);
        // A chooser of: the headings, t2, a table that is gone, t1.
        tableChooser(window)->clear();
        tableChooser(window)->addItems(
            {"Search all tables", "Search all databases", "t2", "gone", "t1"});
        tableChooser(window)->setCurrentIndex(0);
        runSearch(window);
        QCOMPARE(
            fs::test::resultRows(window.results()),
            QList<QStringList>(
                {{" lead", "t2", "1", "0"}, {"b b", "t1", "3", "1"}, {"e e", "t1", "3", "4"}}));
        QCOMPARE(app.ui.messages.size(), 2);
        const auto& report = app.ui.messages.at(0);
        QCOMPARE(report.title, QString("Application Error"));
        // The report text carries the server's not-exists error followed by a fixed location text.
        QVERIFY2(report.text.contains("gone' doesn't exist\r\nin Sifterbox11/7/2013.Form2."
                                      "PushButton1_Click at line 148\r\r"),
                 qPrintable(report.text));
        QCOMPARE(app.ui.messages.at(1).text, QString("Done."));
    }

    // A login that sees every database but may read only two of them and one column of a third:
    // the two are searched in the server's order, the third's table is reported once, and the
    // databases the login has no rights in are as empty to it.
    void allDatabasesSearchesWhatTheLoginCanReadAndReportsTheRestOnce() {
        // Three fresh databases. The login gets full read rights on the first two but only one
        // column of the third's table.
        const QString first = TestServer::createDatabase("every_a");
        const QString second = TestServer::createDatabase("every_b");
        const QString closed = TestServer::createDatabase("every_c");
        TestServer::exec({"CREATE TABLE t (v TEXT)", "INSERT INTO t VALUES ('a\tb'), ('c')"},
                         first);
        // The table name holds a doubled backquote, which SQL reads as one backquote, and a
        // non-ASCII letter, so it shows as odd `u` Ä. Table e is empty and adds nothing.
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
        // Starts from the admin profile for the host and port, then swaps in the restricted login.
        fs::ConnectionProfile login = TestServer::adminProfile(first);
        login.user = "fs_every";
        login.password = "every-pass";

        AppFixture app;
        fs::SearchWindow& window = app.moveOn(login);
        // The all-databases heading sits at kAllDatabasesRow. Choosing it disables the entire-row
        // option and adds a Database column to the results.
        QCOMPARE(tableChooser(window)->itemText(fs::kAllDatabasesRow),
                 QString("Search all databases"));
        fs::chooseRow(*tableChooser(window), fs::kAllDatabasesRow);
        QVERIFY(!entireRowOption(window)->isEnabled());
        chooseCriterion(window, Criterion::ContainingTabs);
        runSearch(window);

        QCOMPARE(fs::test::resultHeaders(window.results()),
                 QStringList({"Results", "Database", "Table Name", "Row", "Column"}));
        // Other tests' databases come and go in between; only these two are readable.
        const QList<QStringList> expected = {{"a\tb", first, "t", "1", "0"},
                                             {"m\t", second, "odd `u` Ä", "1", "1"},
                                             {"\t", second, "odd `u` Ä", "2", "0"}};
        // Hits are ordered by database in the server's order, then by table and record. They are
        // first.t record 1 column 0, then the odd table's record 1 in column 1 ('m\t') and its
        // record 2 in column 0 ('\t'). Its NULL in x holds no tab.
        QCOMPARE(fs::test::resultRows(window.results()), expected);

        const QStringList messages = app.ui.messageTexts();
        QCOMPARE(messages.size(), 2);
        // The denied table is reported once, named by its quoted database and table.
        QVERIFY2(messages[0].contains("for table `" + closed + "`.`secret`") &&
                     messages[0].contains("PushButton1_Click at line 148"),
                 qPrintable(messages[0]));
        QCOMPARE(messages[1], QString("Done."));

        // From the keyboard: the menu key opens the list's menu; Ctrl+Shift+C copies the
        // statements that return the selected hits' rows.
        QTreeView* view = resultsView(window);
        // Selects the first and third hits, one from each readable database, so the copied text
        // covers two tables.
        view->selectionModel()->select(view->model()->index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->selectionModel()->select(view->model()->index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QStringList menuItems;
        // Queued before the event is sent, so it fires inside the menu's own event loop while the
        // menu is up. It reads each item through the accessibility interface and closes the menu,
        // which hands control back to the test.
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                // As assistive technology sees it: a menu item with its name and key.
                QAccessibleInterface* list = QAccessible::queryAccessibleInterface(menu);
                for (int i = 0; list && i < list->childCount(); ++i) {
                    QAccessibleInterface* item = list->child(i);
                    // Each entry reads as name and shortcut, flagged when it is not a plain menu
                    // item or is disabled. The expected list therefore asserts a single enabled
                    // item.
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
        // Returns only after the menu has closed, by which time the zero timer above has read it.
        QApplication::sendEvent(view, &menuKey);
        QCOMPARE(menuItems, QStringList({"Copy SELECT for selected hits Ctrl+Shift+C"}));
        // No window manager gives the focus back after the menu.
        window.activateWindow();
        // Waits for the window to be active again, so the shortcut reaches the view.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        view->setFocus();
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        // The odd table's name quoted as in SQL: backticks around each part, each inner backtick
        // doubled, and database and table joined by a dot.
        const QString table = "`" + second + "`.`odd ``u`` \u00c4`";
        // For each selected hit's table, a comment line says that without a key the row is matched
        // on all its column values. A SELECT follows, whose WHERE compares each column with the
        // null-safe <=> against the value written as a hex literal with a charset introducer, or
        // against NULL. The column counts follow the tables: t has one column, the odd table two.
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

    // A table may carry the heading's text as its name. With the heading chosen, it is searched
    // like any table; chosen by its row, it is searched alone. In one-table mode the results drop
    // the table name and count columns from one, so 'q r' in column b is Column 2 rather than 1.
    void aTableNamedLikeTheHeadingIsATableLikeAnyOther() {
        const QString database = TestServer::createDatabase("headingname");
        TestServer::exec({"CREATE TABLE `Search all tables` (a TEXT, b TEXT)",
                          "INSERT INTO `Search all tables` VALUES ('p', 'q r')"},
                         database);
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database));
        chooseCriterion(window, Criterion::ContainingSpaces);
        runSearch(window);
        QCOMPARE(fs::test::resultRows(window.results()),
                 QList<QStringList>({{"q r", "Search all tables", "1", "1"}}));

        // Choosing the table's row loads its fields and re-enables the entire-row option.
        fs::chooseRow(*tableChooser(window), fs::kFirstTableRow);
        QCOMPARE(fs::test::fieldNames(*fieldList(window)), QStringList({"a", "b"}));
        QVERIFY(entireRowOption(window)->isEnabled());
        runSearch(window);
        QCOMPARE(fs::test::resultRows(window.results()), QList<QStringList>({{"q r", "1", "2"}}));
        QCOMPARE(app.ui.messageTexts(), QStringList({"Done.", "Done."}));
    }

    // Checks the control states at the first callback of the run, then checks that the disabled
    // controls come back once it ends.
    void onlyStopAndThePerRecordOptionsActOnARun() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseCriterion(window, Criterion::ContainingSpaces);
        const QList<QWidget*> unavailable = {tableChooser(window),
                                             fieldList(window),
                                             switchDatabaseButton(window),
                                             saveTextButton(window),
                                             saveCommaDelimitedButton(window),
                                             copyButton(window),
                                             clearButton(window)};
        const QList<QWidget*> available = {startButton(window), criterionChooser(window),
                                           exactCellOption(window), resultsView(window)};
        bool checked = false;
        // The callback may run many times per run; the flag limits the checks to the first.
        runSearch(window, [&] {
            if (checked) {
                return;
            }
            checked = true;
            // From the press on, before the run has said anything.
            QCOMPARE(startButton(window)->text(), QString("Stop Searching"));
            for (QWidget* control : unavailable) {
                QVERIFY2(!control->isEnabled(), control->objectName().toLatin1());
                // Assistive technology hears it too.
                QVERIFY(QAccessible::queryAccessibleInterface(control)->state().disabled);
            }
            for (QWidget* control : available) {
                QVERIFY2(control->isEnabled(), control->objectName().toLatin1());
            }
            switchDatabaseButton(window)->click();  // does nothing while it is unavailable
        });
        QVERIFY(checked);
        // The login window stays hidden, which shows the click on the disabled button had no
        // effect.
        QVERIFY(!app.login->isVisible());
        QCOMPARE(
            fs::test::resultRows(window.results()),
            QList<QStringList>(
                {{"b b", "t1", "3", "1"}, {"e e", "t1", "3", "4"}, {" lead", "t2", "1", "0"}}));
        QCOMPARE(app.ui.messageTexts(), QStringList({"Done."}));
        for (QWidget* control : unavailable) {
            QVERIFY2(control->isEnabled(), control->objectName().toLatin1());
        }
    }

    // The run makes its own connection with whatever the login window holds now, so a changed
    // password makes that login fail. The result is one report with the server's Access denied
    // text, and the run ends without Done, without rows, and with the bar and pointer reset.
    void aConnectionThatFailsIsReportedOnceAndEndsTheRunWithoutDone() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseCriterion(window, Criterion::ContainingSpaces);
        passwordEdit(*app.login)->setText("wrong password");
        runSearch(window);
        QCOMPARE(app.ui.messages.size(), 1);
        QVERIFY(app.ui.messages.at(0).text.contains("Access denied"));
        QVERIFY(app.ui.messages.at(0).text.contains("PushButton1_Click at line 122\r\r"));
        QCOMPARE(window.pointer().value(), fs::MousePointer::Default);
        QCOMPARE(progressBar(window)->value(), 0);
        QCOMPARE(window.results().rowTotal(), qsizetype(0));
    }

    // With only heading entries there is nothing to search, yet the run still completes normally.
    void aChooserWithOnlyTheHeadingsEndsWithDone() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        tableChooser(window)->clear();
        tableChooser(window)->addItems({"Search all tables", "Search all databases"});
        chooseCriterion(window, Criterion::NotContainingNull);
        runSearch(window);
        QCOMPARE(window.results().rowTotal(), qsizetype(0));
        QCOMPARE(app.ui.messageTexts(), QStringList({"Done."}));
    }

    // Each record is tested with the criterion current when it is reached. The switch happens
    // while the server sleeps, so earlier records give space hits in column 1 and later ones give
    // NULL hits in column 2, never both.
    void aCriterionChosenDuringTheRunAppliesFromTheNextRecord() {
        // Every record has a space in `s` and a NULL in `n`; the server pauses before row 2000
        // (the rows before it, long enough to leave its buffers, on their way), and the
        // criterion changes while it does.
        const QString database = TestServer::createDatabase("change");
        const QString spaced = "a b" + QString(50, u'x');
        // LEFT(SLEEP(1), 0) is an empty string, so the view's values equal r's, but producing
        // record 2000 takes a second.
        TestServer::exec({"CREATE TABLE r (id INT, s VARCHAR(60), n VARCHAR(10))",
                          "INSERT INTO r SELECT seq, '" + spaced + "', NULL FROM seq_1_to_3000",
                          "CREATE VIEW v AS SELECT CONCAT(s, IF(id = 2000, LEFT(SLEEP(1), 0), "
                          "'')) AS s, n FROM r ORDER BY id"},
                         database);
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database));
        fs::chooseRow(*tableChooser(window), tableChooser(window)->findText("v"));
        chooseCriterion(window, Criterion::ContainingSpaces);
        bool changed = false;
        runSearch(window, [&] {
            // Switches once, as soon as the first hit is visible.
            if (!changed && window.results().rowTotal() > 0) {
                changed = true;
                chooseCriterion(window, Criterion::ContainingNull);
            }
        });
        QVERIFY(changed);
        // One hit per record, in order: the spaces up to some record, the NULLs from the next.
        const QList<QStringList> rows = fs::test::resultRows(window.results());
        QCOMPARE(rows.size(), 3000);
        int switchedAt = 0;
        // Checks that record numbers run from 1 to 3000 with one hit each, and that once a NULL
        // hit appears every later hit is a NULL hit. switchedAt keeps the first such record
        // number.
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].at(1), QString::number(i + 1));
            const bool space = rows[i] == QStringList({spaced, QString::number(i + 1), "1"});
            const bool null = rows[i] == QStringList({"", QString::number(i + 1), "2"});
            QVERIFY2(space || null, qPrintable(rows[i].join(u'|')));
            if (null && switchedAt == 0) {
                switchedAt = i + 1;
            }
            QVERIFY2(switchedAt == 0 || null, qPrintable(rows[i].join(u'|')));
        }
        // At least the first record must have been tested with the original criterion.
        QVERIFY2(switchedAt > 1, qPrintable(QString::number(switchedAt)));
        QCOMPARE(app.ui.messageTexts(), QStringList({"Done."}));
    }

    // The callback fires right after the first press, so the second press stops the run before any
    // table is read. The result is no rows and only the stop message.
    void aSecondPressDuringARunStopsItAndStartsNoOther() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseCriterion(window, Criterion::ContainingSpaces);
        int presses = 0;
        // Pressed again at once, while the run logs in.
        runSearch(window, [&] {
            if (presses++ == 0) {
                startButton(window)->click();
            }
        });
        QCOMPARE(window.results().rowTotal(), qsizetype(0));
        QCOMPARE(app.ui.messageTexts(), QStringList({"Search stopped."}));
        QVERIFY(!window.searching());
    }

    // All-tables mode, stopped with Escape, shows the table name before the record number and
    // counts columns from zero. One-table mode, stopped with the button, shows no table and counts
    // from one.
    void aStopEndsTheRunAfterTheCurrentRecordKeepingItsHits_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<QStringList>("place");  // of each hit, before its row number
        QTest::addColumn<QString>("column");
        QTest::newRow("all tables, Escape") << QString() << true << QStringList{"many"} << "0";
        QTest::newRow("one table, button") << "many" << false << QStringList() << "1";
    }
    void aStopEndsTheRunAfterTheCurrentRecordKeepingItsHits() {
        QFETCH(QString, table);
        QFETCH(bool, escape);
        QFETCH(QStringList, place);
        QFETCH(QString, column);
        // Hits in the first 300 records of a long view and in its record 2020, and one in the
        // table after it; the server pauses before the view's record 301, with the hits before
        // it long enough to leave its buffers.
        const QString database = TestServer::createDatabase("stop");
        const QString spaced = "a b" + QString(100, u'.');
        // Records 1 to 300 and record 2020 hold the spaced text, and every other record holds
        // 'ab'. SLEEP(2) inside LEFT(..., 0) adds nothing to the value but delays record 301.
        TestServer::exec({"CREATE TABLE many_rows (id INT, a VARCHAR(200))",
                          "INSERT INTO many_rows SELECT seq, IF(seq <= 300 OR seq = 2020, '" +
                              spaced + "', 'ab') FROM seq_1_to_5000",
                          "CREATE VIEW many AS SELECT CONCAT(a, IF(id = 301, LEFT(SLEEP(2), 0), "
                          "'')) AS a FROM many_rows ORDER BY id",
                          "CREATE TABLE next (a VARCHAR(20))", "INSERT INTO next VALUES ('c d')"},
                         database);
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database));
        // The window must be active for the Escape key press to reach it.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        chooseCriterion(window, Criterion::ContainingSpaces);
        // An empty table value in the data row leaves the chooser on its all-tables heading.
        if (!table.isEmpty()) {
            fs::chooseRow(*tableChooser(window), tableChooser(window)->findText(table));
        }
        QPushButton* button = startButton(window);
        QString caption;
        QString accessibleName;
        QElapsedTimer sinceStop;
        // Captures the caption and accessible name while running, then stops once at least 50 hits
        // show.
        runSearch(window, [&] {
            // Once hits show, while the server pauses before record 301.
            if (!sinceStop.isValid() && window.results().rowTotal() >= 50) {
                caption = button->text();
                accessibleName =
                    QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
                sinceStop.start();
                if (escape) {
                    QTest::keyClick(&window, Qt::Key_Escape);
                } else {
                    button->click();
                }
            }
        });
        QVERIFY(sinceStop.isValid());
        QCOMPARE(caption, QString("Stop Searching"));
        QCOMPARE(accessibleName, QString("Stop Searching"));
        // The pause is given up, not waited out, and no record after it is tested: the hits are
        // those of the first records, in order.
        QVERIFY2(sinceStop.elapsed() < 1000, qPrintable(QString::number(sinceStop.elapsed())));
        const QList<QStringList> rows = fs::test::resultRows(window.results());
        // At least the 50 hits seen at the stop and at most the 300 before the pause. Record 2020
        // and next's 'c d' never appear.
        QVERIFY2(rows.size() >= 50 && rows.size() <= 300, qPrintable(QString::number(rows.size())));
        for (int i = 0; i < rows.size(); ++i) {
            // Each hit is the spaced text, then the place, then a record number matching its
            // position, then column a's number.
            QCOMPARE(rows[i],
                     QStringList({spaced}) + place + QStringList({QString::number(i + 1), column}));
        }
        // Exactly one message box, a plain one with an OK button and no icon.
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

    // A private server process that can be suspended with SIGSTOP. View b sleeps two seconds per
    // row, so opening it is slow in any case.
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
        QElapsedTimer sinceStop;
        bool thawed = false;
        runSearch(window, [&] {
            // A bar at 100 means a's last record has been read. The server is then suspended and
            // Stop is pressed at once.
            if (!frozen && progressBar(window)->value() == 100) {
                frozen = true;
                server.signal(SIGSTOP);
                sinceStop.start();
                startButton(window)->click();
            } else if (frozen && !thawed && sinceStop.elapsed() > 5000) {
                thawed = true;
                server.signal(SIGCONT);  // a run that ignored the stop can end
            }
        });
        // Resumes the server in every case, so its process is not left suspended.
        if (!thawed) {
            server.signal(SIGCONT);
        }
        QVERIFY(frozen);
        // The wait the stop came in was given up while the server still did not answer.
        QVERIFY2(sinceStop.elapsed() < 1000, qPrintable(QString::number(sinceStop.elapsed())));
        QCOMPARE(app.ui.messageTexts(), QStringList({"Search stopped."}));
        // 'y y' is a's record 2; b's 'z z' is never reached.
        QCOMPARE(fs::test::resultRows(window.results()),
                 QList<QStringList>({{"y y", "a", "2", "0"}}));
        QCOMPARE(startButton(window)->text(), QString("Start Searching"));
        QCOMPARE(progressBar(window)->value(), 0);
    }

    // Suspending the server before the run starts means the connection attempt gets no answer.
    // Stop must abandon the login within a second.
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
        QElapsedTimer sinceStop;
        runSearch(window, [&] {
            // The caption turning to Stop Searching marks that the run has started.
            if (!sinceStop.isValid() && startButton(window)->text() == "Stop Searching") {
                sinceStop.start();
                startButton(window)->click();
            }
        });
        // Resumed before the checks, so a failure does not leave the process stopped.
        server.signal(SIGCONT);
        QVERIFY(sinceStop.isValid());
        QVERIFY2(sinceStop.elapsed() < 1000, qPrintable(QString::number(sinceStop.elapsed())));
        QCOMPARE(app.ui.messageTexts(), QStringList({"Search stopped."}));
        QCOMPARE(startButton(window)->text(), QString("Start Searching"));
        QCOMPARE(window.pointer().value(), fs::MousePointer::Default);
    }

    // Closing the window inside the first callback ends the run with no message at all, not even
    // Search stopped.
    void closingTheWindowDuringARunEndsItQuietly() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseCriterion(window, Criterion::ContainingSpaces);
        bool closed = false;
        runSearch(window, [&] {
            // std::exchange returns the old flag and sets it, so close is called only once.
            if (!std::exchange(closed, true)) {
                window.close();
            }
        });
        QVERIFY(closed);
        QVERIFY(app.ui.messages.isEmpty());
        QVERIFY(!window.searching());
    }

    // Runs the search in all-tables or one-table mode; the expected report location text differs
    // between the two.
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
        // Once the bar reaches 10%, the server process is killed. The run must then show one
        // Application Error and nothing else, and reset the bar and pointer.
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
        runSearch(window, [&] {
            // The bar is checked on each callback, so the kill happens once, at the first value of
            // 10 or more.
            if (!killed && progressBar(window)->value() >= 10) {
                killed = true;
                server.signal(SIGKILL);
            }
        });
        QVERIFY(killed);
        QCOMPARE(app.ui.messages.size(), 1);
        QCOMPARE(app.ui.messages.first().title, QString("Application Error"));
        QVERIFY2(app.ui.messages.first().text.contains(line),
                 qPrintable(app.ui.messages.first().text));
        QCOMPARE(progressBar(window)->value(), 0);
        QCOMPARE(window.pointer().value(), fs::MousePointer::Default);
    }
};

// Creates the application and runs every test slot in declaration order.
QTEST_MAIN(SearchAllTablesTest)
#include "test_search_all_tables.moc"
