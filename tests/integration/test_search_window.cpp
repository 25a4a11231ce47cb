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

#include "results/ResultsModel.h"
#include "search/Form2.h"
#include "search/criteria/Criterion.h"
#include "shell/Chooser.h"
#include "shell/WindowPointer.h"
#include "support/AppFixture.h"
#include "support/TestServer.h"
#include "support/WindowChecks.h"

using fs::MousePointer;
using fs::test::AppFixture;
using fs::test::TestServer;

namespace {

const QString kTextAfter =
    QStringLiteral("Find record(s) containing text after user-specified character(s)");
const QString kNotTextAfter =
    QStringLiteral("Find record(s) not containing text after user-specified character(s)");
const QString kTextBefore =
    QStringLiteral("Find record(s) containing text before user-specified character(s)");

// Walks a drop-down list to `row` with the arrow keys, as a user does; every row passed on the
// way counts as chosen.
void arrowTo(QComboBox& combo, int row) {
    while (combo.currentIndex() < row) {
        QTest::keyClick(&combo, Qt::Key_Down);
    }
    while (combo.currentIndex() > row) {
        QTest::keyClick(&combo, Qt::Key_Up);
    }
}

QString stored(const AppFixture& app, const QString& key) {
    return fs::test::storedValues(app.settingsPath()).value(key, QStringLiteral("<absent>"));
}

}  // namespace

class SearchWindowTest : public QObject {
    Q_OBJECT

    QString database_;  // tables "first" (a, b) and "second" (x)
    QStringList tables_;

private Q_SLOTS:
    void initTestCase() {
        FS_REQUIRE_SERVER();
        database_ = TestServer::createDatabase("search");
        TestServer::exec({"CREATE TABLE first (a INT, b TEXT)", "CREATE TABLE second (x INT)"},
                         database_);
        tables_ = fs::test::serverTables(database_);
    }

    void firstStartWithAnEmptyStore() {
        AppFixture app;
        fs::Form2& window = app.login->searchWindow();  // loads it, as "Next >" first does
        QCOMPARE(window.windowTitle(), QStringLiteral("Fieldsifter"));
        QCOMPARE(fs::test::comboTexts(*window.Combo1), fs::criteria::criterionDisplayTexts());
        QCOMPARE(window.Combo1->currentIndex(), 0);
        QCOMPARE(window.Combo1->currentText(),
                 QStringLiteral("Find record(s) containing user-specified character(s)"));
        QCOMPARE(window.Check3->checkState(), Qt::Unchecked);
        QVERIFY(window.Option2->isChecked());
        QVERIFY(!window.Option1->isChecked());
        QCOMPARE(window.results().columnTotal(), 1);
        QCOMPARE(window.results().columns()[0].header, QStringLiteral("Results"));
        QCOMPARE(window.ListView1->header()->sectionSize(0), 7000 / 15);
        QCOMPARE(window.ListView2->headerItem()->text(0), QStringLiteral("Field(s)"));
        QCOMPARE(window.ListView2->header()->sectionSize(0), 5300 / 15);
        QCOMPARE(window.ProgressBar1->minimum(), 0);
        QCOMPARE(window.ProgressBar1->maximum(), 100);
        QCOMPARE(window.ProgressBar1->value(), 0);
        // The criterion written back, both options written by the exact-cell one; "Match case"
        // unchanged, so not written.
        QCOMPARE(stored(app, "Combo"), QStringLiteral("0"));
        QCOMPARE(stored(app, "Option1"), QStringLiteral("False"));
        QCOMPARE(stored(app, "Option2"), QStringLiteral("True"));
        QCOMPARE(stored(app, "Match Case"), QStringLiteral("<absent>"));

        app.moveOn(TestServer::adminProfile(database_));
        QCOMPARE(fs::test::comboTexts(*window.Combo2), QStringList{"Search all tables"} + tables_);
        QVERIFY(window.ListView2->topLevelItemCount() == 0);
        FS_VERIFY_STATE_AFTER_NEXT(window, *app.settings);
        QCOMPARE(window.Combo1->currentIndex(), 0);
        QVERIFY(app.ui.messages.isEmpty());
    }

    void entireRowOptionRule_data() {
        QTest::addColumn<bool>("oneTable");
        QTest::addColumn<int>("criterion");
        QTest::addColumn<bool>("available");
        const QStringList& texts = fs::criteria::criterionDisplayTexts();
        for (int row = 0; row < texts.size(); ++row) {
            const bool beforeOrAfter = row >= 16 && row <= 19;
            QTest::addRow("all tables, row %d", row) << false << row << false;
            QTest::addRow("one table, row %d", row) << true << row << !beforeOrAfter;
        }
    }
    void entireRowOptionRule() {
        QFETCH(bool, oneTable);
        QFETCH(int, criterion);
        QFETCH(bool, available);
        AppFixture app;
        fs::Form2& window = app.moveOn(TestServer::adminProfile(database_));
        fs::chooseRow(*window.Combo2, oneTable ? 1 : 0);
        fs::chooseRow(*window.Combo1, criterion);
        QCOMPARE(stored(app, "Combo"), QString::number(criterion));
        QCOMPARE(window.Option1->isEnabled(), available);
        if (available) {
            window.Option1->click();
            QVERIFY(window.Option1->isChecked());
            QCOMPARE(stored(app, "Option1"), QStringLiteral("True"));
            QCOMPARE(stored(app, "Option2"), QStringLiteral("False"));
        } else {
            QVERIFY(window.Option2->isChecked());
            QCOMPARE(stored(app, "Option1"), QStringLiteral("False"));
            QCOMPARE(stored(app, "Option2"), QStringLiteral("True"));
        }
        QVERIFY(!(window.Option1->isChecked() && window.Option2->isChecked()));
    }

    void choosingTablesAndCriteria() {
        AppFixture app;
        fs::Form2& window = app.moveOn(TestServer::adminProfile(database_));
        window.show();
        const int first = int(tables_.indexOf("first")) + 1;
        const int second = int(tables_.indexOf("second")) + 1;

        // A table: results emptied, the entire-row option available, the selection kept.
        window.results().appendRow({QStringLiteral("old hit")});
        arrowTo(*window.Combo2, first);
        QCOMPARE(window.Combo2->currentText(), QStringLiteral("first"));
        QCOMPARE(window.results().rowTotal(), 0);
        QVERIFY(window.Option1->isEnabled());
        QVERIFY(window.Option2->isChecked());
        QCOMPARE(fs::test::fieldNames(*window.ListView2), QStringList({"a", "b"}));
        QVERIFY(fs::test::everyFieldTicked(*window.ListView2));

        // The user picks the entire-row option, then a "text after" criterion takes it away.
        QTest::mouseClick(window.Option1, Qt::LeftButton);
        QVERIFY(window.Option1->isChecked());
        QVERIFY(!window.Option2->isChecked());
        QCOMPARE(stored(app, "Option1"), QStringLiteral("True"));
        QCOMPARE(stored(app, "Option2"), QStringLiteral("False"));
        arrowTo(*window.Combo1, 16);
        QCOMPARE(window.Combo1->currentText(), kTextAfter);
        QVERIFY(!window.Option1->isEnabled());
        QVERIFY(window.Option2->isChecked());
        QVERIFY(!window.Option1->isChecked());
        QCOMPARE(stored(app, "Option1"), QStringLiteral("False"));
        QCOMPARE(stored(app, "Option2"), QStringLiteral("True"));
        QCOMPARE(stored(app, "Combo"), QStringLiteral("16"));

        // Another table under a "text before" criterion: still unavailable.
        arrowTo(*window.Combo1, 18);
        QCOMPARE(window.Combo1->currentText(), kTextBefore);
        arrowTo(*window.Combo2, second);
        QVERIFY(!window.Option1->isEnabled());
        QCOMPARE(fs::test::fieldNames(*window.ListView2), QStringList({"x"}));

        // A click on the selected option keeps it selected.
        QTest::mouseClick(window.Option2, Qt::LeftButton);
        QVERIFY(window.Option2->isChecked());
        QCOMPARE(stored(app, "Option2"), QStringLiteral("True"));

        // Back to all tables: results emptied, unavailable, the last field list stays.
        arrowTo(*window.Combo1, 0);
        QVERIFY(window.Option1->isEnabled());
        window.results().appendRow({QStringLiteral("old hit")});
        QTest::keyClick(window.Combo2, Qt::Key_Home);  // straight there, passing no other table
        QCOMPARE(window.Combo2->currentIndex(), 0);
        QCOMPARE(window.results().rowTotal(), 0);
        QVERIFY(!window.Option1->isEnabled());
        QVERIFY(window.Option2->isChecked());
        QCOMPARE(fs::test::fieldNames(*window.ListView2), QStringList({"x"}));
        QVERIFY(app.ui.messages.isEmpty());
    }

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

        const QString absent;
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
        QTest::newRow("numbers for the options")
            << "3"
            << "1"
            << "0"
            << "0" << 3 << true << Qt::Unchecked << QStringList{"3", "True", "False", "0"};
        QTest::newRow("combo not a number")
            << "abc" << absent << absent << absent << 0 << false << Qt::Unchecked
            << QStringList{"0", "False", "True", "<absent>"};
        QTest::newRow("combo past the last row")
            << "99" << absent << absent << absent << 0 << false << Qt::Unchecked
            << QStringList{"0", "False", "True", "<absent>"};
        QTest::newRow("combo negative")
            << "-1" << absent << absent << absent << 0 << false << Qt::Unchecked
            << QStringList{"0", "False", "True", "<absent>"};
        QTest::newRow("option1 unreadable")
            << "2"
            << "maybe" << absent << absent << 2 << false << Qt::Unchecked
            << QStringList{"2", "False", "True", "<absent>"};
        QTest::newRow("option2 unreadable") << "2"
                                            << "False"
                                            << "yes!" << absent << 2 << false << Qt::Unchecked
                                            << QStringList{"2", "False", "True", "<absent>"};
        QTest::newRow("match case unreadable")
            << "1" << absent << absent << "ticked" << 1 << false << Qt::Unchecked
            << QStringList{"1", "False", "True", "ticked"};
    }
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
            if (!values[i].isNull()) {
                app.settings->write(keys[i], values[i]);
            }
        }

        fs::Form2& window = app.login->searchWindow();
        QCOMPARE(window.Combo1->currentIndex(), row);
        QCOMPARE(window.Option1->isChecked(), entireRow);
        QCOMPARE(window.Option2->isChecked(), !entireRow);
        QCOMPARE(window.Check3->checkState(), check);
        QCOMPARE(QStringList({stored(app, "Combo"), stored(app, "Option1"), stored(app, "Option2"),
                              stored(app, "Match Case")}),
                 storedAfter);

        // "Next >" forces the exact-cell option and keeps the criterion and "Match case".
        app.moveOn(TestServer::adminProfile(database_));
        QVERIFY(app.ui.messages.isEmpty());
        FS_VERIFY_STATE_AFTER_NEXT(window, *app.settings);
        QCOMPARE(window.Combo1->currentIndex(), row);
        QCOMPARE(window.Check3->checkState(), check);
    }

    void matchCaseWritesItsState() {
        AppFixture app;
        fs::Form2& window = app.moveOn(TestServer::adminProfile(database_));
        window.show();
        QTest::mouseClick(window.Check3, Qt::LeftButton);
        QCOMPARE(window.Check3->checkState(), Qt::Checked);
        QCOMPARE(stored(app, "Match Case"), QStringLiteral("1"));
        QTest::mouseClick(window.Check3, Qt::LeftButton);
        QCOMPARE(window.Check3->checkState(), Qt::Unchecked);
        QCOMPARE(stored(app, "Match Case"), QStringLiteral("0"));
    }

    void storedGreyedMatchCaseLeavesItsGreyOnTheFirstClick() {
        AppFixture app;
        app.settings->write("Match Case", "2");
        fs::Form2& window = app.moveOn(TestServer::adminProfile(database_));
        window.show();
        QCOMPARE(window.Check3->checkState(), Qt::PartiallyChecked);
        QStringList written;
        for (int click = 0; click < 3; ++click) {
            QTest::mouseClick(window.Check3, Qt::LeftButton);
            written << stored(app, "Match Case");
        }
        // A click only ever ticks or clears, as with any check box.
        QCOMPARE(written, QStringList({"1", "0", "1"}));
    }

    void optionsSurviveARestart() {
        QTemporaryDir keep;
        const QString settingsFile = keep.filePath(QStringLiteral("settings.conf"));
        {
            AppFixture earlier(settingsFile);
            fs::Form2& window = earlier.moveOn(TestServer::adminProfile(database_));
            fs::chooseRow(*window.Combo2, 1);
            fs::chooseRow(*window.Combo1, 4);
            window.Option1->click();
            window.Check3->click();
            QVERIFY(window.Option1->isChecked());
        }

        AppFixture later(settingsFile);
        fs::Form2& window = later.login->searchWindow();
        QCOMPARE(window.Combo1->currentIndex(), 4);
        QVERIFY(window.Option1->isChecked());
        QVERIFY(!window.Option2->isChecked());
        QCOMPARE(window.Check3->checkState(), Qt::Checked);

        // The saved login is complete and reachable: the window is shown at once.
        QVERIFY(!later.load());
        QVERIFY(later.ui.messages.isEmpty());
        FS_VERIFY_STATE_AFTER_NEXT(window, *later.settings);
        QCOMPARE(window.Combo1->currentIndex(), 4);
        QCOMPARE(window.Check3->checkState(), Qt::Checked);
    }

    void helpExplainsTheEntireRowOption() {
        AppFixture app;
        fs::Form2& window = app.moveOn(TestServer::adminProfile(database_));
        const QMap<QString, QString> before = fs::test::storedValues(app.settingsPath());
        window.PushButton4->click();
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

    void switchDatabaseAndComeBack() {
        const QString other = TestServer::createDatabase("other");
        TestServer::exec({"CREATE TABLE zz (z INT)", "CREATE TABLE yy (y INT)"}, other);
        AppFixture app;
        fs::Form2& window = app.moveOn(TestServer::adminProfile(database_));
        fs::chooseRow(*window.Combo2, 1);
        const QStringList fields = fs::test::fieldNames(*window.ListView2);
        QVERIFY(!fields.isEmpty());
        window.results().appendRow({QStringLiteral("old hit")});

        window.PushButton5->click();
        QVERIFY(app.login->isVisible());
        QVERIFY(!window.isVisible());
        QCOMPARE(app.login->Text4->text(), database_);
        QCOMPARE(window.results().rowTotal(), 1);  // kept while hidden

        app.login->Text4->setText(other);
        app.login->PushButton3->click();
        QVERIFY(!app.login->isVisible());
        QCOMPARE(fs::test::comboTexts(*window.Combo2),
                 QStringList{"Search all tables"} + fs::test::serverTables(other));
        FS_VERIFY_STATE_AFTER_NEXT(window, *app.settings);
        // "Search all tables" lists no fields: the earlier table's stay.
        QCOMPARE(fs::test::fieldNames(*window.ListView2), fields);
        QVERIFY(app.ui.messages.isEmpty());
    }

    void hoverRule_data() {
        QTest::addColumn<QString>("target");            // object name; empty for the window itself
        QTest::addColumn<QPoint>("at");                 // null for the centre
        QTest::addColumn<MousePointer>("onEntry");      // coming from "Start Searching"
        QTest::addColumn<MousePointer>("startWithin");  // set while the mouse rests there
        QTest::addColumn<MousePointer>("onMove");       // after a move within it
        const auto arrow = MousePointer::Default;
        const auto hand = MousePointer::Custom;
        QTest::newRow("window background") << "" << QPoint(3, 3) << arrow << hand << arrow;
        QTest::newRow("frame background") << "Frame3" << QPoint(4, 40) << arrow << hand << arrow;
        QTest::newRow("results list") << "ListView1" << QPoint() << arrow << hand << arrow;
        QTest::newRow("field list") << "ListView2" << QPoint() << arrow << hand << arrow;
        QTest::newRow("another button") << "PushButton9" << QPoint() << hand << arrow << hand;
        // Reached through their frames; moves over them change nothing.
        QTest::newRow("criterion chooser") << "Combo1" << QPoint() << arrow << hand << hand;
        QTest::newRow("option") << "Option2" << QPoint() << arrow << hand << hand;
        QTest::newRow("check box") << "Check3" << QPoint() << arrow << hand << hand;
    }
    void hoverRule() {
        QFETCH(QString, target);
        QFETCH(QPoint, at);
        QFETCH(MousePointer, onEntry);
        QFETCH(MousePointer, startWithin);
        QFETCH(MousePointer, onMove);
        AppFixture app;
        fs::Form2& window = app.moveOn(TestServer::adminProfile(database_));
        QWidget* widget = target.isEmpty() ? &window : window.findChild<QWidget*>(target);
        QVERIFY(widget);
        const QPoint point = at.isNull() ? widget->rect().center() : at;

        fs::test::moveMouse(window.PushButton1);
        QCOMPARE(window.pointer().value(), MousePointer::Custom);
        fs::test::moveMouse(widget, point);
        QCOMPARE(window.pointer().value(), onEntry);
        window.pointer().set(startWithin);
        fs::test::moveMouse(widget, point + QPoint(1, 1));
        QCOMPARE(window.pointer().value(), onMove);

        window.pointer().set(MousePointer::Hourglass);
        fs::test::moveMouse(window.PushButton3);
        fs::test::moveMouse(widget, point);
        fs::test::moveMouse(widget, point + QPoint(1, 1));
        QCOMPARE(window.pointer().value(), MousePointer::Hourglass);
    }
};

QTEST_MAIN(SearchWindowTest)
#include "test_search_window.moc"
