/*
 * Drives the search window end to end against a live test database. One database is built once,
 * then each test makes its own AppFixture, reaches the window through the admin profile, picks a
 * table, a criterion and fields or a result mode, runs the search, and checks the result grid, the
 * progress values, the messages and the mouse pointer. The two helpers set the table chooser and
 * the field ticks through the same widgets a user would touch. Exact-cell runs list each matching
 * value with its row and table column counted from 1; entire-row runs list whole records under the
 * table's column headers.
 */
#include <QComboBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

#include "core/criteria/Criterion.h"
#include "core/results/ResultsModel.h"
#include "gui/shell/Chooser.h"
#include "gui/shell/WindowPointer.h"
#include "support/AppFixture.h"
#include "support/Controls.h"
#include "support/TestServer.h"
#include "support/WindowChecks.h"

using fs::criteria::Criterion;
using fs::test::AppFixture;
using fs::test::chooseCriterion;
using fs::test::clearButton;
using fs::test::entireRowOption;
using fs::test::exactCellOption;
using fs::test::fieldList;
using fs::test::progressBar;
using fs::test::runSearch;
using fs::test::startButton;
using fs::test::tableChooser;
using fs::test::TestServer;

namespace {

// Selects the table by its shown text. The QVERIFY2 only returns from this helper, so a failed
// lookup is recorded under the table's name while the calling test carries on.
void chooseTable(fs::SearchWindow& window, const QString& table) {
    // findText gives -1 when the text is absent, so the check below rejects both a missing table
    // and one found at row 0.
    const int index = tableChooser(window)->findText(table);
    QVERIFY2(index > 0, qPrintable(table));
    fs::chooseRow(*tableChooser(window), index);
}

// Ticks exactly the named fields of the field list.
void tick(fs::SearchWindow& window, const QStringList& fields) {
    // Every item gets a state, so fields not named are unticked and an empty list unticks them
    // all.
    for (int i = 0; i < fieldList(window)->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = fieldList(window)->topLevelItem(i);
        item->setCheckState(0, fields.contains(item->text(0)) ? Qt::Checked : Qt::Unchecked);
    }
}

}  // namespace

// The tests only read the tables, so they share one database and can run in any order.
class SearchOneTableTest : public QObject {
    Q_OBJECT

    QString database_;
    // Has a non-ASCII letter, a backtick and spaces, so the table can only be reached if its name
    // is quoted.
    const QString oddTable_ = QString::fromUtf8("Größe `x` y");

private Q_SLOTS:
    // Runs once before any test. Table w has four rows, which gives the 25-step progress below; n
    // holds NULLs next to letters and digits; v holds control characters, multibyte text and
    // binary data; empty_t has no rows.
    void initTestCase() {
        FS_REQUIRE_SERVER();
        database_ = TestServer::createDatabase("onetable");
        TestServer::exec(
            {"CREATE TABLE w (c1 VARCHAR(20), c2 VARCHAR(20), c3 VARCHAR(20), c4 VARCHAR(20), "
             "c5 VARCHAR(20), c6 VARCHAR(20))",
             "INSERT INTO w VALUES ('a','b','c','d','e','f'), ('a','b b','c','d d','e','f'), "
             "('a','b','c','d','e','f'), ('a','b','c','d','e 5','f')",
             "CREATE TABLE n (a VARCHAR(20), b VARCHAR(20), c VARCHAR(20))",
             "INSERT INTO n VALUES ('x', 'y', 'z'), (NULL, 'y2', 'z2'), ('x3', NULL, '3'), "
             "('12', '34', 'abc')",
             "CREATE TABLE v (id INT, t TEXT, bin VARBINARY(16))",
             "INSERT INTO v VALUES (1, 'tab\\there\\r\\nnext', x'00FF'), "
             "(2, 'café 日本 😀', 'text'), (3, NULL, NULL)",
             "CREATE TABLE empty_t (a INT, b TEXT)",
             "CREATE TABLE " + TestServer::quoted(QString::fromUtf8("Größe `x` y")) + " (" +
                 TestServer::quoted("we`ird col") + " VARCHAR(20), plain VARCHAR(20))",
             "INSERT INTO " + TestServer::quoted(QString::fromUtf8("Größe `x` y")) +
                 " VALUES ('has space', 'nospace')"},
            database_);
    }

    void exactCellsShowRowAndTheFieldsPlaceInTheTable() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        // In w only row 2 has spaces in the ticked fields, in c2 and c4; row 4's "e 5" sits in c5,
        // which is not ticked.
        chooseTable(window, "w");
        chooseCriterion(window, Criterion::ContainingSpaces);
        tick(window, {"c2", "c4", "c6"});
        QList<int> progress;
        // Collects each value the bar takes, so the test can check the whole sequence and not just
        // the last value.
        QObject::connect(progressBar(window), &QProgressBar::valueChanged,
                         [&](int value) { progress << value; });
        runSearch(window);

        QCOMPARE(fs::test::resultHeaders(window.results()),
                 QStringList({"Results", "Row", "Column"}));
        QCOMPARE(fs::test::resultRows(window.results()),
                 QList<QStringList>({{"b b", "2", "2"}, {"d d", "2", "4"}}));
        // Four records each add 25, and the bar drops back to 0 when the run ends.
        QCOMPARE(progress, QList<int>({25, 50, 75, 100, 0}));
        QCOMPARE(app.ui.messageTexts(), QStringList({"Done."}));
        QCOMPARE(progressBar(window)->value(), 0);
        QCOMPARE(window.pointer().value(), fs::MousePointer::Default);
    }

    void theOnlyTickedFifthColumnShowsColumnFive() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseTable(window, "w");
        chooseCriterion(window, Criterion::ContainingSpaces);
        tick(window, {"c5"});
        runSearch(window);
        // The column is the field's place in the table (5), not its place among the ticked fields
        // (1).
        QCOMPARE(fs::test::resultRows(window.results()), QList<QStringList>({{"e 5", "4", "5"}}));
    }

    void noTickedFieldEndsWithItsOwnMessage() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseTable(window, "w");
        chooseCriterion(window, Criterion::ContainingSpaces);
        // A row added beforehand shows whether the run touched the grid before it stopped.
        window.results().appendRow({"kept"});
        tick(window, {});
        runSearch(window);
        QCOMPARE(app.ui.messages.size(), 1);
        QCOMPARE(app.ui.messages.at(0).text, QString("No fields selected."));
        QCOMPARE(app.ui.messages.at(0).icon, fs::UiServices::Icon::Exclamation);
        QCOMPARE(app.ui.messages.at(0).title, QString("Fieldsifter"));
        // The grid keeps its old row and its single header, so the run stopped before it cleared
        // or rebuilt the results.
        QCOMPARE(window.results().rowTotal(), qsizetype(1));
        QCOMPARE(window.results().cell(0, 0), QString("kept"));
        QCOMPARE(fs::test::resultHeaders(window.results()), QStringList({"Results"}));
        QCOMPARE(progressBar(window)->value(), 0);
        QCOMPARE(window.pointer().value(), fs::MousePointer::Default);
    }

    // Each row gives a criterion and the records expected from table n, with NULL shown as an
    // empty cell.
    void entireRowPairsContainingAndNotContaining_data() {
        QTest::addColumn<int>("criterion");
        QTest::addColumn<QList<QStringList>>("expected");
        QTest::newRow("containing null") << int(Criterion::ContainingNull)
                                         << QList<QStringList>({{"", "y2", "z2"}, {"x3", "", "3"}});
        QTest::newRow("not containing null")
            << int(Criterion::NotContainingNull)
            << QList<QStringList>({{"x", "y", "z"}, {"12", "34", "abc"}});
        // Letters only, in at least one field: not merely a letter somewhere.
        QTest::newRow("containing alphabet characters")
            << int(Criterion::ContainingLetters)
            << QList<QStringList>({{"x", "y", "z"}, {"12", "34", "abc"}});
        // This is the complement of the row above: rows 2 and 3 have no field made only of
        // letters.
        QTest::newRow("not containing alphabet characters")
            << int(Criterion::NotContainingLetters)
            << QList<QStringList>({{"", "y2", "z2"}, {"x3", "", "3"}});
        // The prompt answer "x" feeds this criterion, and the expected list is empty.
        QTest::newRow("text after has no entire-row test")
            << int(Criterion::ContainingTextAfter) << QList<QStringList>();
    }
    void entireRowPairsContainingAndNotContaining() {
        QFETCH(int, criterion);
        QFETCH(QList<QStringList>, expected);
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseTable(window, "n");
        chooseCriterion(window, Criterion(criterion));
        // The window offers no entire-row mode for text after/before; set it as a stored
        // option could have left it, to see that such a run adds nothing.
        entireRowOption(window)->setChecked(true);
        // The two options are set directly, not clicked, so the window gets no chance to react to
        // the change.
        exactCellOption(window)->setChecked(false);
        app.ui.promptAnswers = {QString("x")};
        runSearch(window);
        // The headers become a, b and c even when no row is added.
        QCOMPARE(fs::test::resultHeaders(window.results()), QStringList({"a", "b", "c"}));
        QCOMPARE(fs::test::resultRows(window.results()), expected);
        QCOMPARE(app.ui.messageTexts(), QStringList({"Done."}));
    }

    // Checks that values come back unchanged: tab, CR and LF do not count as spaces, NULL shows as
    // empty, and binary shows as hex text.
    void valuesComeBackExactly() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseTable(window, "v");
        chooseCriterion(window, Criterion::NotContainingSpaces);
        entireRowOption(window)->click();
        QVERIFY(entireRowOption(window)->isChecked());
        runSearch(window);
        QCOMPARE(fs::test::resultRows(window.results()),
                 QList<QStringList>({{"1", "tab\there\r\nnext", "0x00FF"}, {"3", "", ""}}));
        // Clears the grid before switching to exact-cell mode, so only the second run's rows are
        // checked.
        clearButton(window)->click();
        exactCellOption(window)->click();
        chooseCriterion(window, Criterion::ContainingSpaces);
        runSearch(window);
        // Only row 2's t field has a space; 'text' in bin has none.
        QCOMPARE(fs::test::resultRows(window.results()),
                 QList<QStringList>({{QString::fromUtf8("café 日本 😀"), "2", "2"}}));
    }

    void anEmptyTableKeepsTheHeadersAndAddsNothing() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseTable(window, "empty_t");
        chooseCriterion(window, Criterion::NotContainingNull);
        window.results().appendRow({"kept"});
        // The headers are captured before the run, so the check below compares them with what the
        // window already showed.
        const QStringList headers = fs::test::resultHeaders(window.results());
        QVERIFY(!headers.isEmpty());
        runSearch(window);
        // The rows already listed stay visible under their own headers.
        QCOMPARE(fs::test::resultHeaders(window.results()), headers);
        QCOMPARE(window.results().rowTotal(), qsizetype(1));
        QCOMPARE(window.results().cell(0, 0), QString("kept"));
        QCOMPARE(app.ui.messageTexts(), QStringList({"Done."}));
    }

    void aRejectedSelectionIsReportedOnceAndTheRunEnds() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseTable(window, "w");
        chooseCriterion(window, Criterion::ContainingSpaces);
        // Renaming the first item makes the run ask for a column the table lacks.
        fieldList(window)->topLevelItem(0)->setText(0, "no_such_column");
        // A value that is not 0 shows that the failed run still resets the bar.
        progressBar(window)->setValue(37);
        runSearch(window);
        // Nothing was searched, so the run ends without "Done.".
        QCOMPARE(app.ui.messages.size(), 1);
        QVERIFY2(app.ui.messages.at(0).text.contains("no_such_column"),
                 qPrintable(app.ui.messages.at(0).text));
        // The report also carries a fixed location text after the column name.
        QVERIFY(app.ui.messages.at(0).text.contains("PushButton1_Click at line 540\r\r"));
        QCOMPARE(window.pointer().value(), fs::MousePointer::Default);
        QCOMPARE(progressBar(window)->value(), 0);
    }

    void oddTableAndFieldNamesAreQuotedSafely() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseTable(window, oddTable_);
        // Both columns are listed, with the backtick kept in the shown name.
        QCOMPARE(fieldList(window)->topLevelItemCount(), 2);
        QCOMPARE(fieldList(window)->topLevelItem(0)->text(0), QString("we`ird col"));
        chooseCriterion(window, Criterion::ContainingSpaces);
        runSearch(window);
        QCOMPARE(fs::test::resultRows(window.results()),
                 QList<QStringList>({{"has space", "1", "1"}}));
        QCOMPARE(app.ui.messageTexts(), QStringList({"Done."}));
    }

    void aRunWithBothOptionsClearedWalksAndAddsNothing() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        chooseTable(window, "w");
        chooseCriterion(window, Criterion::ContainingSpaces);
        // Both cleared, as a hand-edited store can leave them at load.
        for (QRadioButton* option : {entireRowOption(window), exactCellOption(window)}) {
            // An auto-exclusive radio button that is checked cannot be unchecked, so exclusivity
            // is turned off around setChecked(false).
            option->setAutoExclusive(false);
            option->setChecked(false);
            option->setAutoExclusive(true);
        }
        // Every record is walked, as the progress shows.
        QList<int> progress;
        QObject::connect(progressBar(window), &QProgressBar::valueChanged,
                         [&](int value) { progress << value; });
        runSearch(window);
        // All four records are still walked, as with a normal run.
        QCOMPARE(progress, QList<int>({25, 50, 75, 100, 0}));
        QCOMPARE(window.results().rowTotal(), qsizetype(0));
        // With neither mode set the grid gets no headers, which is unlike the kept headers of the
        // empty-table case.
        QVERIFY(fs::test::resultHeaders(window.results()).isEmpty());
        QCOMPARE(app.ui.messageTexts(), QStringList({"Done."}));
    }
};

// Builds the application object and runs every private slot above in order, with initTestCase
// first.
QTEST_MAIN(SearchOneTableTest)
#include "test_search_one_table.moc"
