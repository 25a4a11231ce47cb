#pragma once

#include <QMap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QTreeWidget;
class QWidget;

#include "core/criteria/Criterion.h"

namespace fs {
class SearchWindow;
class ResultsModel;
class SettingsStore;
}  // namespace fs

namespace fs::test {

// The rows of a drop-down list, in order.
QStringList comboTexts(const QComboBox& combo);

// The texts of the field list's rows, in order.
QStringList fieldNames(const QTreeWidget& list);
// Whether every row of the field list is a plain, ticked entry: checkable, checked, no children.
bool everyFieldTicked(const QTreeWidget& list);

// The caption a control shows: a frame's title, a label's or a button's text; empty otherwise.
QString captionOf(const QWidget* control);

// Chooses a criterion in the criterion chooser as the user does.
void chooseCriterion(SearchWindow& window, criteria::Criterion criterion);

// Presses "Start Searching" and returns once the search it starts has ended and shown its end
// (at once when none starts), processing the window's events meanwhile. `whileRunning` is called
// on the window's thread between rounds of events, as a user acts during a run.
void runSearch(SearchWindow& window, const std::function<void()>& whileRunning = {});

// Every row of the results list with all the cells it holds, and the column headers.
QList<QStringList> resultRows(const ResultsModel& results);
QStringList resultHeaders(const ResultsModel& results);

// The tables of `database` in the order the server lists them ("SHOW TABLES;" as the admin).
QStringList serverTables(const QString& database);

// Every key of the settings file (section removed) with its text, to compare before and after.
QMap<QString, QString> storedValues(const QString& settingsPath);

// Moves the mouse onto `widget` at `pos` (its centre when null) through its window, so the
// window system's own enter, leave and move events are delivered.
void moveMouse(QWidget* widget, QPoint pos = QPoint());

// Checks the state the search window must be in after every successful "Next >". Use it through
// FS_VERIFY_STATE_AFTER_NEXT, which ends the test at a failure.
void verifyStateAfterNext(SearchWindow& window, const SettingsStore& settings);

}  // namespace fs::test

#define FS_VERIFY_STATE_AFTER_NEXT(window, settings)          \
    do {                                                      \
        fs::test::verifyStateAfterNext((window), (settings)); \
        if (QTest::currentTestFailed())                       \
            return;                                           \
    } while (false)
