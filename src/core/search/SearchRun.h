#pragma once

#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "core/criteria/RecordCriteria.h"
#include "core/criteria/ValueText.h"
#include "core/report/ErrorReport.h"
#include "core/search/SearchRequest.h"
#include "core/search/TableCatalog.h"

namespace fs {

class HitSink;
class Narrowing;
class SearchFeedback;
namespace db {
class Connection;
class RecordSet;
}  // namespace db

// One search: the optional prompt, then every record of every table (or the chosen fields of one
// table) tested with the criterion, each hit handed to the sink at once. The front end stays
// live: the run yields to it once per record and while it waits for the server, and reads the
// criterion and display mode again for every record. A stop asked for meanwhile ends the run
// after the current record, or at once while it waits for the server, keeping the hits so far.
class SearchRun {
public:
    enum class Outcome {
        Finished,         // every record was tested ("Done.")
        Stopped,          // a stop was asked for, or the program is ending
        Cancelled,        // the prompt was cancelled: nothing happened at all
        NothingSearched,  // no login, no fields, or the selection could not be opened
        ConnectionLost,   // the server went away in the middle
    };

    SearchRun(SearchRequest request, const SearchOptions& options, HitSink& hits,
              SearchFeedback& feedback);
    ~SearchRun();
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;

    Outcome execute();
    // Asks the run to stop; it does so the next time it yields or waits.
    void requestStop() {
        stopRequested_ = true;
        report_.silence();  // what fails after a stop is its consequence
    }

    qint64 hitCount() const { return hitCount_; }
    // How many failures the run reported.
    int failureCount() const { return report_.reportCount(); }

private:
    struct Ending;

    bool askUserText();
    Outcome searchAllTables(db::Connection& connection, db::RecordSet& records);
    Outcome searchTable(const QString& table, db::Connection& connection, db::RecordSet& records);
    Outcome searchOneTable(db::Connection& connection, db::RecordSet& selection,
                           db::RecordSet& layout);
    void testExactCells(db::RecordSet& selection, qint64 recordNumber,
                        const std::vector<QString>& layoutColumns,
                        std::optional<criteria::Criterion> criterion);
    void testEntireRow(db::RecordSet& selection, std::optional<criteria::Criterion> criterion);
    // Prepares the narrowed statements of the run: the catalog of the tables' columns (of
    // `table` alone for a one-table search). Without it every statement is the plain one.
    void prepareNarrowing(db::Connection& connection, const std::optional<QString>& table);
    // What a failure while a table's records are read means for the run; `at` is the statement
    // that failed. The failure is reported unless a stop caused it.
    Outcome readFailed(const std::exception& failure, int at);
    // The one ending of every run that logged in, or tried to.
    void end(db::Connection& connection, const Ending& ending);
    void setProgress(qint64 recordNumber, qint64 recordCount);
    // Yields to the front end once; false when the program is ending or a stop was asked for.
    bool yield();
    bool keepWaiting() const;
    void appendHit(std::initializer_list<QString> cells);

    // The value text of `field`; with `raw`, its raw text, for a criterion the raw text decides.
    QStringView valueText(db::RecordSet& records, int field, bool* isNull, bool raw = false);
    // Whether `criterion` on a `kind` value is decided by the raw text as it is by the value
    // text, so the value need not be converted (a tab in a date).
    bool rawDecides(criteria::Criterion criterion, ValueKind kind);
    const QString& decimal(qint64 number);

    const SearchRequest request_;
    const SearchOptions& options_;
    HitSink& hits_;
    SearchFeedback& feedback_;
    ErrorReport report_;
    QString userText_;
    criteria::ValueTextConverter converter_;
    std::unique_ptr<Narrowing> narrowing_;
    TableCatalog catalog_;
    std::vector<QString> scratch_;  // one conversion buffer per field
    std::optional<criteria::Criterion> rawDecidesFor_;
    std::array<bool, 16> rawDecides_{};  // by ValueKind, for rawDecidesFor_
    std::vector<QString> smallNumbers_;  // "0", "1", ... shared by every hit that shows them
    QString numberText_;
    qint64 lastNumber_ = -1;
    QString resultText_;
    int lastProgress_ = -1;
    qint64 hitCount_ = 0;
    bool stopRequested_ = false;
};

}  // namespace fs
