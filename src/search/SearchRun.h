#pragma once

#include <QString>
#include <vector>

#include "search/criteria/RecordCriteria.h"
#include "search/criteria/ValueText.h"
#include "shell/ErrorReport.h"

namespace fs {

class SearchTarget;
class UiServices;
namespace db {
class Connection;
class RecordSet;
}  // namespace db

// One press of "Start Searching": the optional prompt, then every record of every table (or the
// ticked fields of one table) tested with the chosen criterion, each hit appended to the results
// list at once. The window stays live: events are processed once per record, and the criterion
// and display options are read again for every record. A stop asked for meanwhile ends the run
// after the current record, or at once while it waits for the server, keeping the hits so far.
class SearchRun {
public:
    // `location` is where its error reports say they come from.
    SearchRun(SearchTarget& target, UiServices& ui, const QString& location);
    ~SearchRun();

    void execute();
    // Asks the run to stop; it does so the next time it processes events.
    void requestStop() {
        stopRequested_ = true;
        report_.silence();  // what fails after a stop is its consequence
    }

private:
    // Stopped: a stop was asked for, or the program is ending. Aborted: the run ended itself.
    enum class Outcome { Finished, Stopped, Aborted, ConnectionLost };

    bool askUserText();
    Outcome searchAllTables(db::Connection& connection, db::RecordSet& records);
    Outcome searchTable(const QString& table, db::Connection& connection, db::RecordSet& records);
    Outcome searchOneTable(db::Connection& connection, db::RecordSet& selection,
                           db::RecordSet& layout);
    void testExactCells(db::RecordSet& selection, qint64 recordNumber,
                        const std::vector<QString>& layoutColumns);
    void testEntireRow(db::RecordSet& selection);
    void commonEnding(db::Connection& connection, const QString& message);
    // The ending of a run that searched nothing: no "Done.".
    void endWithoutDone(db::Connection& connection);
    void setProgress(qint64 recordNumber, qint64 recordCount);
    // Processes pending events once; false when the program is ending or a stop was asked for.
    bool yield();
    bool keepWaiting() const;

    QStringView valueText(db::RecordSet& records, int field, bool* isNull);
    const QString& decimal(qint64 number);

    SearchTarget& target_;
    UiServices& ui_;
    ErrorReport report_;
    criteria::CompareMode mode_ = criteria::CompareMode::CaseInsensitive;
    QString userText_;
    criteria::ValueTextConverter converter_;
    std::vector<QString> scratch_;       // one conversion buffer per field
    std::vector<QString> smallNumbers_;  // "0", "1", ... shared by every hit that shows them
    QString numberText_;
    qint64 lastNumber_ = -1;
    QString resultText_;
    int lastProgress_ = -1;
    bool stopRequested_ = false;
};

}  // namespace fs
