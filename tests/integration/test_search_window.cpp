/*
 * Integration tests for the search window, each built on its own AppFixture and run against a test
 * server whose database initTestCase creates once. A test either loads the window alone through
 * searchWindow() or passes a login profile to moveOn, which fills the table chooser with its two
 * fixed rows followed by the server's tables. Most checks pair what a widget shows with what the
 * settings store then holds under "Combo", "Option1", "Option2" and "Match Case". The tests cover
 * the rule that turns off the entire-row option, how stored values are read at load, accessibility
 * roles and names, the help message, switching databases through the login window, and the mouse
 * pointer while hovering.
 */
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include "core/criteria/Criterion.h"
#include "core/discovery/TableDiscovery.h"
#include "core/results/ResultsModel.h"
#include "gui/search/SearchWindow.h"
#include "gui/shell/Chooser.h"
#include "gui/shell/WindowPointer.h"
#include "support/AppFixture.h"
#include "support/Controls.h"
#include "support/TestServer.h"
#include "support/WindowChecks.h"

using fs::MousePointer;
using fs::test::AppFixture;
using fs::test::copyButton;
using fs::test::criterionChooser;
using fs::test::databaseEdit;
using fs::test::entireRowOption;
using fs::test::exactCellOption;
using fs::test::fieldList;
using fs::test::helpButton;
using fs::test::matchCase;
using fs::test::nextButton;
using fs::test::progressBar;
using fs::test::resultsView;
using fs::test::startButton;
using fs::test::switchDatabaseButton;
using fs::test::tableChooser;
using fs::test::TestServer;

namespace {

// Texts of criterion rows 16 and 18, which choosingTablesAndCriteria compares the chooser's
// current text against after walking to those rows.
const QString kTextAfter =
    QStringLiteral("Find record(s) containing text after user-specified character(s)");
const QString kNotTextAfter =
    QStringLiteral("Find record(s) not containing text after user-specified character(s)");
const QString kTextBefore =
    QStringLiteral("Find record(s) containing text before user-specified character(s)");

// Walks a drop-down list to `row` with the arrow keys, as a user does; every row passed on the
// way counts as chosen.
void arrowTo(QComboBox& combo, int row) {
    // Each key press moves one row and changes the current index, so walking from 0 to 16 also
    // chooses rows 1 to 15 on the way. `row` must be an index that exists in the list, or a loop
    // never reaches it.
    while (combo.currentIndex() < row) {
        QTest::keyClick(&combo, Qt::Key_Down);
    }
    while (combo.currentIndex() > row) {
        QTest::keyClick(&combo, Qt::Key_Up);
    }
}

// Reads the settings file from disk on every call and returns "<absent>" for a key never written,
// so a missing key can be compared like any other value.
QString stored(const AppFixture& app, const QString& key) {
    return fs::test::storedValues(app.settingsPath()).value(key, QStringLiteral("<absent>"));
}

}  // namespace

// Shares one database and its table listing across all tests; every test makes its own fixture, so
// the settings store starts empty unless a test writes to it or names a settings file.
class SearchWindowTest : public QObject {
    Q_OBJECT

    QString database_;  // tables "first" (a, b) and "second" (x)
    // The server's own listing and order of the tables; a table's chooser row is its index here
    // plus kFirstTableRow.
    QStringList tables_;

private Q_SLOTS:
    // The tables are listed only after they are created, so the chooser checks compare against the
    // server's own order.
    void initTestCase() {
        FS_REQUIRE_SERVER();
        database_ = TestServer::createDatabase("search");
        TestServer::exec({"CREATE TABLE first (a INT, b TEXT)", "CREATE TABLE second (x INT)"},
                         database_);
        tables_ = fs::test::serverTables(database_);
    }

    // With nothing stored, loading writes back the criterion row and both option keys, but leaves
    // "Match Case" unwritten because its state never changes.
    void firstStartWithAnEmptyStore() {
        AppFixture app;
        fs::SearchWindow& window = app.program->searchWindow();  // loads it, as "Next >" first does
        QCOMPARE(window.windowTitle(), QStringLiteral("Fieldsifter"));
        QCOMPARE(fs::test::comboTexts(*criterionChooser(window)),
                 fs::criteria::criterionDisplayTexts());
        QCOMPARE(criterionChooser(window)->currentIndex(), 0);
        QCOMPARE(criterionChooser(window)->currentText(),
                 QStringLiteral("Find record(s) containing user-specified character(s)"));
        QCOMPARE(matchCase(window)->checkState(), Qt::Unchecked);
        QVERIFY(exactCellOption(window)->isChecked());
        QVERIFY(!entireRowOption(window)->isChecked());
        QCOMPARE(window.results().columnTotal(), 1);
        QCOMPARE(window.results().columns()[0].header, QStringLiteral("Results"));
        // Widths are compared as integer quotients: 7000 / 15 gives 466 and 5300 / 15 gives 353.
        QCOMPARE(resultsView(window)->header()->sectionSize(0), 7000 / 15);
        QCOMPARE(fieldList(window)->headerItem()->text(0), QStringLiteral("Field(s)"));
        QCOMPARE(fieldList(window)->header()->sectionSize(0), 5300 / 15);
        QCOMPARE(progressBar(window)->minimum(), 0);
        QCOMPARE(progressBar(window)->maximum(), 100);
        QCOMPARE(progressBar(window)->value(), 0);
        // The criterion written back, both options written by the exact-cell one; "Match case"
        // unchanged, so not written.
        QCOMPARE(stored(app, "Combo"), QStringLiteral("0"));
        // "Option1" follows the entire-row option and "Option2" the exact-cell option, as the
        // click tests below show: ticking entire row stores True and False.
        QCOMPARE(stored(app, "Option1"), QStringLiteral("False"));
        QCOMPARE(stored(app, "Option2"), QStringLiteral("True"));
        QCOMPARE(stored(app, "Match Case"), QStringLiteral("<absent>"));

        // After "Next >" the chooser is on "Search all tables", so no table's fields are listed
        // yet.
        app.moveOn(TestServer::adminProfile(database_));
        QCOMPARE(fs::test::comboTexts(*tableChooser(window)),
                 QStringList({"Search all tables", "Search all databases"}) + tables_);
        QVERIFY(fieldList(window)->topLevelItemCount() == 0);
        FS_VERIFY_STATE_AFTER_NEXT(window, *app.settings);
        QCOMPARE(criterionChooser(window)->currentIndex(), 0);
        QVERIFY(app.ui.messages.isEmpty());
    }

    // For every criterion row, three cases: the all-tables and all-databases rows never offer the
    // entire-row option, while a single table offers it except under criteria 16 to 19. For
    // example, kFirstTableRow with criterion 17 expects the option to be unavailable.
    void entireRowOptionRule_data() {
        QTest::addColumn<int>("tableRow");
        QTest::addColumn<int>("criterion");
        QTest::addColumn<bool>("available");
        const QStringList& texts = fs::criteria::criterionDisplayTexts();
        for (int row = 0; row < texts.size(); ++row) {
            const bool beforeOrAfter = row >= 16 && row <= 19;
            QTest::addRow("all tables, row %d", row) << fs::kAllTablesRow << row << false;
            QTest::addRow("all databases, row %d", row) << fs::kAllDatabasesRow << row << false;
            QTest::addRow("one table, row %d", row) << fs::kFirstTableRow << row << !beforeOrAfter;
        }
    }
    // Choosing the criterion always writes "Combo". When the option is unavailable, exact cell
    // must stay chosen with "Option1" False and "Option2" True; in every case the two radio
    // buttons are never checked together.
    void entireRowOptionRule() {
        QFETCH(int, tableRow);
        QFETCH(int, criterion);
        QFETCH(bool, available);
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        fs::chooseRow(*tableChooser(window), tableRow);
        fs::chooseRow(*criterionChooser(window), criterion);
        QCOMPARE(stored(app, "Combo"), QString::number(criterion));
        QCOMPARE(entireRowOption(window)->isEnabled(), available);
        if (available) {
            entireRowOption(window)->click();
            QVERIFY(entireRowOption(window)->isChecked());
            QCOMPARE(stored(app, "Option1"), QStringLiteral("True"));
            QCOMPARE(stored(app, "Option2"), QStringLiteral("False"));
        } else {
            QVERIFY(exactCellOption(window)->isChecked());
            QCOMPARE(stored(app, "Option1"), QStringLiteral("False"));
            QCOMPARE(stored(app, "Option2"), QStringLiteral("True"));
        }
        QVERIFY(!(entireRowOption(window)->isChecked() && exactCellOption(window)->isChecked()));
    }

    // Uses arrowTo, so every row passed on the way is chosen as well; the window is shown so that
    // mouse clicks reach its widgets.
    void choosingTablesAndCriteria() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        window.show();
        // For example, if "first" is at index 0 of the listing, its chooser row is kFirstTableRow.
        const int first = int(tables_.indexOf("first")) + fs::kFirstTableRow;
        const int second = int(tables_.indexOf("second")) + fs::kFirstTableRow;

        // A table: results emptied, the entire-row option available, the selection kept.
        window.results().appendRow({QStringLiteral("old hit")});
        // Choosing a table empties the results, even when the walk passes "Search all databases"
        // and other tables first.
        arrowTo(*tableChooser(window), first);
        QCOMPARE(tableChooser(window)->currentText(), QStringLiteral("first"));
        QCOMPARE(window.results().rowTotal(), 0);
        QVERIFY(entireRowOption(window)->isEnabled());
        QVERIFY(exactCellOption(window)->isChecked());
        QCOMPARE(fs::test::fieldNames(*fieldList(window)), QStringList({"a", "b"}));
        QVERIFY(fs::test::everyFieldTicked(*fieldList(window)));

        // The user picks the entire-row option, then a "text after" criterion takes it away.
        QTest::mouseClick(entireRowOption(window), Qt::LeftButton);
        QVERIFY(entireRowOption(window)->isChecked());
        QVERIFY(!exactCellOption(window)->isChecked());
        QCOMPARE(stored(app, "Option1"), QStringLiteral("True"));
        QCOMPARE(stored(app, "Option2"), QStringLiteral("False"));
        // Walking to row 16 passes rows 1 to 15. At 16 the option is turned off and exact cell is
        // forced back on, which rewrites both option keys.
        arrowTo(*criterionChooser(window), 16);
        QCOMPARE(criterionChooser(window)->currentText(), kTextAfter);
        QVERIFY(!entireRowOption(window)->isEnabled());
        QVERIFY(exactCellOption(window)->isChecked());
        QVERIFY(!entireRowOption(window)->isChecked());
        QCOMPARE(stored(app, "Option1"), QStringLiteral("False"));
        QCOMPARE(stored(app, "Option2"), QStringLiteral("True"));
        QCOMPARE(stored(app, "Combo"), QStringLiteral("16"));

        // Another table under a "text before" criterion: still unavailable.
        arrowTo(*criterionChooser(window), 18);
        QCOMPARE(criterionChooser(window)->currentText(), kTextBefore);
        // Changing the table under criterion 18 keeps the option off and lists the new table's
        // single field.
        arrowTo(*tableChooser(window), second);
        QVERIFY(!entireRowOption(window)->isEnabled());
        QCOMPARE(fs::test::fieldNames(*fieldList(window)), QStringList({"x"}));

        // A click on the selected option keeps it selected.
        QTest::mouseClick(exactCellOption(window), Qt::LeftButton);
        QVERIFY(exactCellOption(window)->isChecked());
        QCOMPARE(stored(app, "Option2"), QStringLiteral("True"));

        // Back to all tables: results emptied, unavailable, the last field list stays.
        arrowTo(*criterionChooser(window), 0);
        QVERIFY(entireRowOption(window)->isEnabled());
        window.results().appendRow({QStringLiteral("old hit")});
        QTest::keyClick(tableChooser(window),
                        Qt::Key_Home);  // straight there, passing no other table
        QCOMPARE(tableChooser(window)->currentIndex(), 0);
        QCOMPARE(window.results().rowTotal(), 0);
        // On "Search all tables" the option is off whatever the criterion, and exact cell stays
        // chosen.
        QVERIFY(!entireRowOption(window)->isEnabled());
        QVERIFY(exactCellOption(window)->isChecked());
        QCOMPARE(fs::test::fieldNames(*fieldList(window)), QStringList({"x"}));
        QVERIFY(app.ui.messages.isEmpty());
    }

    // Each row pairs the stored text of the four keys with the window state expected at load and
    // the four stored texts expected afterwards.
    void storedOptionsAtLoad_data() {
        // Stored values; a null text is a key not stored.
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("option1");
        QTest::addColumn<QString>("option2");
        QTest::addColumn<QString>("matchCase");
        // What the window opens with and what the store then holds.
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("entireRow");
        QTest::addColumn<Qt::CheckState>("check");
        QTest::addColumn<QStringList>("storedAfter");  // Combo, Option1, Option2, Match Case

        // A default QString is null, unlike "", and storedOptionsAtLoad writes only the non-null
        // values, so `absent` leaves the key unwritten.
        const QString absent;
        // Criterion 17 cannot keep the entire-row option, so the window opens on exact cell and
        // rewrites "False" and "True"; the unwritten "Match Case" stays absent.
        QTest::newRow("text after with entire row")
            << "17"
            << "True"
            << "False" << absent << 17 << false << Qt::Unchecked
            << QStringList{"17", "False", "True", "<absent>"};
        QTest::newRow("entire row kept")
            << "5"
            << "True"
            << "False"
            << "1" << 5 << true << Qt::Checked << QStringList{"5", "True", "False", "1"};
        // "1" and "0" are read as true and false but written back as "True" and "False"; the
        // unchanged "Match Case" keeps its "0".
        QTest::newRow("numbers for the options")
            << "3"
            << "1"
            << "0"
            << "0" << 3 << true << Qt::Unchecked << QStringList{"3", "True", "False", "0"};
        // A combo value that is not a number, is past the last row, or is negative opens on row 0
        // and stores "0".
        QTest::newRow("combo not a number")
            << "abc" << absent << absent << absent << 0 << false << Qt::Unchecked
            << QStringList{"0", "False", "True", "<absent>"};
        QTest::newRow("combo past the last row")
            << "99" << absent << absent << absent << 0 << false << Qt::Unchecked
            << QStringList{"0", "False", "True", "<absent>"};
        QTest::newRow("combo negative")
            << "-1" << absent << absent << absent << 0 << false << Qt::Unchecked
            << QStringList{"0", "False", "True", "<absent>"};
        // An unreadable option value opens on exact cell, and both option keys are rewritten as
        // "False" and "True".
        QTest::newRow("option1 unreadable")
            << "2"
            << "maybe" << absent << absent << 2 << false << Qt::Unchecked
            << QStringList{"2", "False", "True", "<absent>"};
        QTest::newRow("option2 unreadable") << "2"
                                            << "False"
                                            << "yes!" << absent << 2 << false << Qt::Unchecked
                                            << QStringList{"2", "False", "True", "<absent>"};
        // An unreadable "Match Case" opens unchecked, yet its stored text stays "ticked" because
        // only a change of state writes the key.
        QTest::newRow("match case unreadable")
            << "1" << absent << absent << "ticked" << 1 << false << Qt::Unchecked
            << QStringList{"1", "False", "True", "ticked"};
    }
    // Writes the stored values before the window is first loaded, so they are what it reads at
    // load.
    void storedOptionsAtLoad() {
        QFETCH(QString, combo);
        QFETCH(QString, option1);
        QFETCH(QString, option2);
        QFETCH(QString, matchCase);
        QFETCH(int, row);
        QFETCH(bool, entireRow);
        QFETCH(Qt::CheckState, check);
        QFETCH(QStringList, storedAfter);

        AppFixture app;
        const QStringList keys = {"Combo", "Option1", "Option2", "Match Case"};
        const QStringList values = {combo, option1, option2, matchCase};
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // Skips null values so that their keys stay absent from the store.
            if (!values[i].isNull()) {
                app.settings->write(keys[i], values[i]);
            }
        }

        // Loads the window without a login, so the load-time state is checked apart from the "Next
        // >" step.
        fs::SearchWindow& window = app.program->searchWindow();
        QCOMPARE(criterionChooser(window)->currentIndex(), row);
        QCOMPARE(entireRowOption(window)->isChecked(), entireRow);
        QCOMPARE(exactCellOption(window)->isChecked(), !entireRow);
        QCOMPARE(fs::test::matchCase(window)->checkState(), check);
        QCOMPARE(QStringList({stored(app, "Combo"), stored(app, "Option1"), stored(app, "Option2"),
                              stored(app, "Match Case")}),
                 storedAfter);

        // "Next >" forces the exact-cell option and keeps the criterion and "Match case".
        app.moveOn(TestServer::adminProfile(database_));
        QVERIFY(app.ui.messages.isEmpty());
        FS_VERIFY_STATE_AFTER_NEXT(window, *app.settings);
        QCOMPARE(criterionChooser(window)->currentIndex(), row);
        QCOMPARE(fs::test::matchCase(window)->checkState(), check);
    }

    // Checks the option buttons through the accessibility layer instead of through their widgets.
    void assistiveTechnologySeesRadioButtonsAndNamedLists() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        fs::chooseRow(*tableChooser(window), tableChooser(window)->findText("first"));
        QAccessibleInterface* entireRow =
            QAccessible::queryAccessibleInterface(entireRowOption(window));
        QCOMPARE(entireRow->role(), QAccessible::RadioButton);
        QCOMPARE(QAccessible::queryAccessibleInterface(exactCellOption(window))->role(),
                 QAccessible::RadioButton);

        // The toggle action on the radio button checks it and writes the same keys that a mouse
        // click would.
        entireRow->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(entireRowOption(window)->isChecked());
        QVERIFY(!exactCellOption(window)->isChecked());
        QCOMPARE(stored(app, "Option1"), QString("True"));
        QCOMPARE(stored(app, "Option2"), QString("False"));

        // Reads the accessible name that assistive technology announces for a widget.
        const auto name = [](QWidget* widget) {
            return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
        };
        QCOMPARE(name(fieldList(window)), QString("Field(s)"));
        QCOMPARE(name(resultsView(window)), QString("Results"));
        QCOMPARE(name(progressBar(window)), QString("Search progress"));
    }

    // A tick stores "1" and a clear stores "0"; the window is shown so the clicks reach the check
    // box.
    void matchCaseWritesItsState() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        window.show();
        QTest::mouseClick(matchCase(window), Qt::LeftButton);
        QCOMPARE(matchCase(window)->checkState(), Qt::Checked);
        QCOMPARE(stored(app, "Match Case"), QStringLiteral("1"));
        QTest::mouseClick(matchCase(window), Qt::LeftButton);
        QCOMPARE(matchCase(window)->checkState(), Qt::Unchecked);
        QCOMPARE(stored(app, "Match Case"), QStringLiteral("0"));
    }

    // A stored "2" opens the box part-checked. The clicks then go to "1", "0", "1", so the
    // part-checked state is never reached again by clicking.
    void storedGreyedMatchCaseLeavesItsGreyOnTheFirstClick() {
        AppFixture app;
        app.settings->write("Match Case", "2");
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        window.show();
        QCOMPARE(matchCase(window)->checkState(), Qt::PartiallyChecked);
        QStringList written;
        for (int click = 0; click < 3; ++click) {
            QTest::mouseClick(matchCase(window), Qt::LeftButton);
            written << stored(app, "Match Case");
        }
        // A click only ever ticks or clears, as with any check box.
        QCOMPARE(written, QStringList({"1", "0", "1"}));
    }

    // Two fixtures share one settings file in a temporary directory; the braces end the first
    // fixture before the second one opens the same file.
    void optionsSurviveARestart() {
        QTemporaryDir keep;
        const QString settingsFile = keep.filePath(QStringLiteral("settings.conf"));
        {
            AppFixture earlier(settingsFile);
            fs::SearchWindow& window = earlier.moveOn(TestServer::adminProfile(database_));
            // The entire-row option is only available for a single table under a criterion outside
            // 16 to 19, so a table and criterion 4 are chosen before it is clicked.
            fs::chooseRow(*tableChooser(window), fs::kFirstTableRow);
            fs::chooseRow(*criterionChooser(window), 4);
            entireRowOption(window)->click();
            matchCase(window)->click();
            QVERIFY(entireRowOption(window)->isChecked());
        }

        AppFixture later(settingsFile);
        fs::SearchWindow& window = later.program->searchWindow();
        QCOMPARE(criterionChooser(window)->currentIndex(), 4);
        QVERIFY(entireRowOption(window)->isChecked());
        QVERIFY(!exactCellOption(window)->isChecked());
        QCOMPARE(matchCase(window)->checkState(), Qt::Checked);

        // The saved login is complete and reachable: the window is shown at once.
        QVERIFY(!later.load());
        QVERIFY(later.ui.messages.isEmpty());
        FS_VERIFY_STATE_AFTER_NEXT(window, *later.settings);
        QCOMPARE(criterionChooser(window)->currentIndex(), 4);
        QCOMPARE(matchCase(window)->checkState(), Qt::Checked);
    }

    // The whole stored map is compared before and after, so the help button must show exactly one
    // message and write nothing.
    void helpExplainsTheEntireRowOption() {
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        const QMap<QString, QString> before = fs::test::storedValues(app.settingsPath());
        helpButton(window)->click();
        QCOMPARE(app.ui.messages.size(), 1);
        const auto& shown = app.ui.messages.first();
        QCOMPARE(shown.text,
                 QStringLiteral("'Search All Tables' Option is not applicable in 'Display entire "
                                "row in results' Option because tables may have different field "
                                "names."));
        QCOMPARE(shown.title, QStringLiteral("Fieldsifter"));
        QCOMPARE(shown.buttons, fs::UiServices::Buttons::Ok);
        QCOMPARE(shown.icon, fs::UiServices::Icon::None);
        QCOMPARE(fs::test::storedValues(app.settingsPath()), before);
        QVERIFY(window.isVisible());
        FS_VERIFY_STATE_AFTER_NEXT(window, *app.settings);
    }

    // A second database is created so that the table chooser's contents visibly change after the
    // switch.
    void switchDatabaseAndComeBack() {
        const QString other = TestServer::createDatabase("other");
        TestServer::exec({"CREATE TABLE zz (z INT)", "CREATE TABLE yy (y INT)"}, other);
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        fs::chooseRow(*tableChooser(window), fs::kFirstTableRow);
        const QStringList fields = fs::test::fieldNames(*fieldList(window));
        QVERIFY(!fields.isEmpty());
        window.results().appendRow({QStringLiteral("old hit")});

        // Switching hides the search window and shows the login window filled with the current
        // database; the results are not emptied.
        switchDatabaseButton(window)->click();
        QVERIFY(app.login->isVisible());
        QVERIFY(!window.isVisible());
        QCOMPARE(databaseEdit(*app.login)->text(), database_);
        QCOMPARE(window.results().rowTotal(), 1);  // kept while hidden

        databaseEdit(*app.login)->setText(other);
        // "Next >" with the other database refills the chooser with the two fixed rows and that
        // database's tables.
        nextButton(*app.login)->click();
        QVERIFY(!app.login->isVisible());
        QCOMPARE(fs::test::comboTexts(*tableChooser(window)),
                 QStringList({"Search all tables", "Search all databases"}) +
                     fs::test::serverTables(other));
        FS_VERIFY_STATE_AFTER_NEXT(window, *app.settings);
        // "Search all tables" lists no fields: the earlier table's stay.
        QCOMPARE(fs::test::fieldNames(*fieldList(window)), fields);
        QVERIFY(app.ui.messages.isEmpty());
    }

    // Default is called arrow and Custom hand here. Backgrounds and lists set the arrow on entry
    // and on any move; another button sets the hand. The chooser, option and check box set the
    // arrow on entry, but a move over them leaves the pointer as it was.
    void hoverRule_data() {
        QTest::addColumn<QString>("target");            // object name; empty for the window itself
        QTest::addColumn<QPoint>("at");                 // null for the centre
        QTest::addColumn<MousePointer>("onEntry");      // coming from "Start Searching"
        QTest::addColumn<MousePointer>("startWithin");  // set while the mouse rests there
        QTest::addColumn<MousePointer>("onMove");       // after a move within it
        const auto arrow = MousePointer::Default;
        const auto hand = MousePointer::Custom;
        QTest::newRow("window background") << "" << QPoint(3, 3) << arrow << hand << arrow;
        QTest::newRow("frame background")
            << "criterionFrame" << QPoint(4, 40) << arrow << hand << arrow;
        QTest::newRow("results list") << "resultsView" << QPoint() << arrow << hand << arrow;
        QTest::newRow("field list") << "fieldList" << QPoint() << arrow << hand << arrow;
        QTest::newRow("another button") << "clearButton" << QPoint() << hand << arrow << hand;
        // Reached through their frames; moves over them change nothing.
        QTest::newRow("criterion chooser")
            << "criterionChooser" << QPoint() << arrow << hand << hand;
        QTest::newRow("option") << "exactCellOption" << QPoint() << arrow << hand << hand;
        QTest::newRow("check box") << "matchCase" << QPoint() << arrow << hand << hand;
    }
    // Starts over "Start Searching" so the pointer is Custom, enters the target, forces
    // `startWithin`, then moves one pixel to see what a move inside the target sets. The last part
    // checks that a set Hourglass survives hovering over the copy button and the target.
    void hoverRule() {
        QFETCH(QString, target);
        QFETCH(QPoint, at);
        QFETCH(MousePointer, onEntry);
        QFETCH(MousePointer, startWithin);
        QFETCH(MousePointer, onMove);
        AppFixture app;
        fs::SearchWindow& window = app.moveOn(TestServer::adminProfile(database_));
        QWidget* widget = target.isEmpty() ? &window : window.findChild<QWidget*>(target);
        QVERIFY(widget);
        // QPoint() is null and selects the centre; an explicit point at (0, 0) would also count as
        // null.
        const QPoint point = at.isNull() ? widget->rect().center() : at;

        fs::test::moveMouse(startButton(window));
        QCOMPARE(window.pointer().value(), MousePointer::Custom);
        fs::test::moveMouse(widget, point);
        QCOMPARE(window.pointer().value(), onEntry);
        window.pointer().set(startWithin);
        fs::test::moveMouse(widget, point + QPoint(1, 1));
        QCOMPARE(window.pointer().value(), onMove);

        window.pointer().set(MousePointer::Hourglass);
        fs::test::moveMouse(copyButton(window));
        fs::test::moveMouse(widget, point);
        fs::test::moveMouse(widget, point + QPoint(1, 1));
        QCOMPARE(window.pointer().value(), MousePointer::Hourglass);
    }
};

// A full application object is created, unlike in a GUI-less test, because these tests show
// widgets, click them and move the mouse over them.
QTEST_MAIN(SearchWindowTest)
#include "test_search_window.moc"
