/*
 * Checks the tables that tie each handler's location to the statement numbers its error reports
 * quote. Both tests walk kTables, where each table is a location plus a half-open range of
 * ReportLine entries from begin up to, but not including, end. One test flattens every table into
 * a "location: n n n" line and compares the whole list with a fixed one, so any added, removed,
 * renumbered or reordered entry fails it. The other checks each table's shape: a unique,
 * well-formed location, at least one line, unique line names, and even numbers from 100 that rise
 * strictly.
 */
#include <QtTest>
#include <set>

#include "core/discovery/DiscoverySteps.h"
#include "core/search/SearchRunSteps.h"
#include "gui/login/LoginSteps.h"
#include "gui/results/ResultsSteps.h"
#include "gui/search/SearchWindowSteps.h"

namespace {

// Every handler whose error reports users may quote, in the order they appear in the program.
const std::vector<fs::ReportTableView> kTables = {
    fs::kNextSteps,       fs::kLoginHelpSteps,  fs::kListTablesSteps,
    fs::kListFieldsSteps, fs::kSearchRunSteps,  fs::kSaveCommaDelimitedSteps,
    fs::kCopySteps,       fs::kSearchHelpSteps, fs::kSwitchDatabaseSteps,
    fs::kSaveTextSteps,   fs::kClearSteps,
};

// Converts by pointer and length, so a view with no terminating zero after it still converts
// whole.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

// The locations and statement numbers are what users quote to support, so they may change only
// on purpose: the whole table is compared at once, and its shape is checked for every handler.
class ReportTablesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyLocationAndNumberIsAsPublished() {
        QStringList lines;
        for (const fs::ReportTableView& table : kTables) {
            QStringList numbers;
            for (const fs::ReportLine* line = table.begin; line != table.end; ++line) {
                numbers << QString::number(line->number);
            }
            // Lines keep the order of kTables, so reordering that list changes the compared text
            // just as renumbering does.
            lines << qs(table.location) + ": " + numbers.join(' ');
        }
        QCOMPARE(lines, QStringList({
                            "Form1.PushButton3_Click: 100 102 104 106",
                            "Form1.PushButton4_Click: 114",
                            "MySQL.AddMySQLToCombo: 106 108 110 112 120 124 128 130 134",
                            "MySQL.ListFields: 104 106 108 112 114 116 122 128",
                            "Form2.PushButton1_Click: 106 112 122 126 130 140 148 150 156 158 160 "
                            "162 164 170 172 534 536 540 542 544 546 560 562 564 580 1486 "
                            "1488 1492 1494 1496 1502",
                            "Form2.PushButton2_Click: 100 102 106 108 110",
                            "Form2.PushButton3_Click: 100 102",
                            "Form2.PushButton4_Click: 100",
                            "Form2.PushButton5_Click: 100 102",
                            "Form2.PushButton6_Click: 100 102 106 108 110",
                            "Form2.PushButton9_Click: 100",
                        }));
    }

    void everyTableIsNumberedInStatementOrder() {
        std::set<std::string_view> locations;
        for (const fs::ReportTableView& table : kTables) {
            const QString location = qs(table.location);
            // insert reports false for a location already seen, so a second table for the same
            // handler fails here.
            QVERIFY2(locations.insert(table.location).second, qPrintable(location));
            QVERIFY2(QRegularExpression("^(Form[12]\\.PushButton\\d+_Click|MySQL\\.[A-Za-z]+)$")
                         .match(location)
                         .hasMatch(),
                     qPrintable(location));
            QVERIFY2(table.begin != table.end, qPrintable(location));
            std::set<std::string_view> names;
            // Starting at 0 lets the first number through the rising check; the check before it
            // already demands at least 100.
            int previous = 0;
            for (const fs::ReportLine* line = table.begin; line != table.end; ++line) {
                const QString what = location + " " + qs(line->name);
                QVERIFY2(names.insert(line->name).second, qPrintable(what));
                // For example 101 fails as odd and 98 as below 100.
                QVERIFY2(line->number >= 100 && line->number % 2 == 0, qPrintable(what));
                QVERIFY2(line->number > previous, qPrintable(what));
                previous = line->number;
            }
        }
    }
};

QTEST_APPLESS_MAIN(ReportTablesTest)
#include "test_report_tables.moc"
