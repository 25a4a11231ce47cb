#pragma once

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QString>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/criteria/RecordCriteria.h"
#include "core/criteria/ValueText.h"
#include "core/report/ErrorReport.h"
#include "core/results/HitStore.h"
#include "core/search/LoadWatch.h"
#include "core/search/RowNamer.h"
#include "core/search/SearchRequest.h"
#include "core/search/TableCatalog.h"

namespace fs {

class HitSink;
class NarrowedTable;
class SearchFeedback;
namespace db {
class Connection;
class RecordSet;
}  // namespace db

// One search: the optional prompt, then every record of every table (or the chosen fields of one
// table) tested with the criterion, each hit handed to the sink at once. It runs on a thread of
// its own (see BackgroundSearch), calling its sink and feedback there; it reads the criterion and
// display mode again for every record. A stop asked for meanwhile ends the run after the current
// record, or at once while it waits for the server, keeping the hits so far.
class SearchRun {
public:
    enum class Outcome {
        Finished,         // every record was tested ("Done.")
        Stopped,          // a stop was asked for, or the program is ending
        Cancelled,        // the prompt was cancelled: nothing happened at all
        NothingSearched,  // no login, no fields, or the selection could not be opened
        ConnectionLost,   // the server went away in the middle
        MemoryFull,       // more hits would have outgrown the memory budget: stopped as a stop
        CriticalLoad,     // a status variable of the server passed its critical-load: stopped
    };

    SearchRun(SearchRequest request, const SearchOptions& options, HitSink& hits,
              SearchFeedback& feedback);
    ~SearchRun();
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;

    Outcome execute();
    // What stopped a run that ended in CriticalLoad.
    const std::optional<LoadWatch::Reading>& criticalLoad() const { return critical_; }
    // Asks the run to stop; it does so the next time it yields or waits. Any thread may ask.
    void requestStop() { stopRequested_ = true; }

    qint64 hitCount() const { return hitCount_; }
    // How many tables the run began to read the records of.
    int tablesSearched() const { return tablesSearched_; }
    // How many failures the run reported.
    int failureCount() const { return report_.reportCount(); }

private:
    struct Ending;

    bool askUserText();
    struct TableSlot;
    Outcome searchAllTables(db::Connection& connection);
    // The tables of one database; `database` is empty for the login's own, whose tables need no
    // qualifier.
    Outcome searchTables(const QStringList& tables, const QString& database,
                         db::Connection& connection);
    Outcome searchAllDatabases(db::Connection& connection);
    QStringList listNames(const QString& statement, db::Connection& connection);
    // Table `index` of the tables being searched: its one statement, or its ranges one after
    // the other, numbering its records on from range to range.
    Outcome searchTable(int index, db::Connection& connection);
    // One statement of the all-tables search; `recordsBefore` are the table's records in the
    // statements before it, to which it adds its own.
    Outcome searchPiece(int piece, qint64& recordsBefore, db::Connection& connection);
    // The statements of a kind of search's record loop, as the error report numbers them: before
    // the first record, then for each record's progress, yield, options and test, and move on.
    struct RecordSteps {
        int first;
        int progress;
        int yield;
        int test;
        int next;
    };
    // What a kind of search does with each record it tests; `line` is the statement it is at.
    using RecordTest = std::function<void(db::RecordSet& records, qint64 recordNumber,
                                          const NarrowingOptions& options, int& line)>;
    // The one record loop of every kind of search: each record of `records` (of `table`, read
    // by `reader`), after `beforeRecord`, with the progress, a yield and the options of the
    // moment, to `test`; until the last record, a stop or a failure (reported; Finished when the
    // search goes on with its next table). `recordCount` is the count known before the first.
    // The records are numbered from `recordsBefore` + 1; `tested` gets how many were tested.
    Outcome readRecords(db::RecordSet& records, NarrowedTable& reader, db::Connection& connection,
                        const QString& table, qint64 recordCount, const RecordSteps& steps,
                        const std::function<NarrowingOptions()>& optionsNow,
                        const std::function<void()>& beforeRecord, const RecordTest& test,
                        qint64 recordsBefore = 0, qint64* tested = nullptr);
    // Decides how the tables up to `index` are read (one statement, or ranges of their key),
    // reading the bounds of their ranges.
    void planTables(int index, db::Connection& connection);
    // About how many rows a range holds; 0: one statement per table.
    qint64 rangeRows(const db::Connection& connection) const;
    // Adds the statements of table `table`, whose columns `read` (none: not known) a statement
    // reads: its ranges, where it is read in ranges (see KeyRanges), else one.
    void addPieces(int table, const QStringList& read, qint64 rowsPerRange,
                   db::Connection& connection);
    // Before each record of `piece`: every so often, the statements after it refused a session
    // are tried again.
    std::function<void()> retryAhead(int piece, db::Connection& connection);
    // Sends the statement of `piece`; `ahead` of its turn, a failure to get a session for it
    // waits for the turn (see the definition).
    void startPiece(int piece, db::Connection& connection, bool ahead);
    // Sends the statements after `current`, as many as the sessions and slots allow, so the
    // server works on them side by side while `current` is tested.
    void startPiecesAhead(int current, db::Connection& connection);
    TableSlot& slotOf(int piece);
    Outcome searchOneTable(db::Connection& connection, db::RecordSet& layout);
    // How each statement of the one-table search reads its table: the columns the catalog knows
    // of the fields (and the naming's), the plain select list, the key read after them.
    struct PieceReader {
        std::optional<std::vector<TableColumn>> columns;
        QString plainList;
        std::vector<TableColumn> key;
        NamingPlan naming;
    };
    // The one-table search's statements: one, or the ranges of its key (see KeyRanges).
    void planOneTable(PieceReader reader, db::Connection& connection);
    // Waits for the statement of `piece` (sending it now if it was not sent ahead) and its first
    // record; throws what failed.
    void openPiece(int piece, db::Connection& connection);
    // Where the exact cells of a record's hits are shown: the namer of its rows, the "Table
    // Name" and "Database" cells (null: none), each field's "Column" (null: its index), and the
    // statements testing a field and adding a hit are reported under (0: the test's own).
    struct CellHits {
        RowNamer* namer;
        QStringView table;
        QStringView database;
        const std::vector<int>* columns;
        int testLine;
        int hitLine;
    };
    // Each searched field of the record that passes `criterion` becomes a hit.
    void testExactCells(db::RecordSet& records, qint64 recordNumber,
                        std::optional<criteria::Criterion> criterion, const CellHits& hits,
                        int& line);
    void testEntireRow(db::RecordSet& selection, qint64 recordNumber,
                       std::optional<criteria::Criterion> criterion);
    // `table` quoted, after the quoted database of the tables being searched if it has one.
    QString qualifiedName(const QString& table) const;
    // Reads the catalog that names the hits' rows and, unless the request says not to, prepares
    // the narrowed statements: the catalog of the columns of `database`'s tables (the
    // login's own when empty; of `table` alone for a one-table search). Without it every
    // statement is the plain one.
    void prepareNarrowing(db::Connection& connection, const std::optional<QString>& table,
                          const QString& database);
    // What a failure while a table's records are read means for the run; `at` is the statement
    // that failed, `table` the table it read, if any. The failure is reported unless a stop
    // caused it.
    Outcome readFailed(const std::exception& failure, int at, const QString& table = QString());
    // The one ending of every run that logged in, or tried to.
    void end(db::Connection& connection, const Ending& ending);
    void setProgress(qint64 recordNumber, qint64 recordCount);
    // Yields to the front end once; false when the program is ending or a stop was asked for.
    bool yield();
    bool keepWaiting() const;
    // Starts the load watch the option files and command line ask for on a session of its own;
    // false (the run ended with a message) when it cannot be had.
    bool startLoadWatch(db::Connection& connection);
    // While the server's load is over a max-load limit, waits (the front end staying live);
    // every kKeepAliveEvery it lets the rows move for a moment, so that a server waiting to
    // send them does not give the statement up (net_write_timeout). False when the run ends.
    bool waitOutLoad();
    // Waits for the load watch's first reading; false when the search is stopped meanwhile.
    bool awaitFirstReading();
    // False, and the run stops, when the hits so far have used up the run's memory budget.
    bool roomForHit();
    void appendHit(const Hit& hit);

    // The value text of `field`; with `raw`, its raw text, for a criterion the raw text decides.
    QStringView valueText(db::RecordSet& records, int field, bool* isNull, bool raw = false);
    // Whether `criterion` on a `kind` value is decided by the raw text as it is by the value
    // text, so the value need not be converted (a tab in a date).
    bool rawDecides(criteria::Criterion criterion, ValueKind kind);

    const SearchRequest request_;
    const SearchOptions& options_;
    HitSink& hits_;
    SearchFeedback& feedback_;
    ErrorReport report_;
    QString userText_;
    QRegularExpression pattern_;  // the user text compiled, for the pattern criterion
    criteria::ValueTextConverter converter_;
    std::unique_ptr<Narrowing> narrowing_;
    TableCatalog catalog_;
    std::vector<QString> scratch_;  // one conversion buffer per field
    std::optional<criteria::Criterion> rawDecidesFor_;
    std::array<bool, 16> rawDecides_{};  // by ValueKind, for rawDecidesFor_
    QString resultText_;
    int lastProgress_ = -1;
    // The all-tables search's statements: one per table, or one per range of a large table's
    // key, in the order their hits are shown.
    struct Piece {
        int table = 0;
        QString condition;          // the range's WHERE; empty: the whole table
        qint64 estimatedRows = -1;  // a ranged table's, for the progress
    };
    std::vector<Piece> pieces_;
    std::vector<int> firstPieces_;            // of each table planned so far
    std::vector<TableSlot> slots_;            // the all-tables search's record sets, taken in turn
    int lastStarted_ = -1;                    // the last piece whose statement was sent
    RowNamer tableNamer_;                     // names the rows of the all-tables search's table
    QStringList oneTable_;                    // the one-table search's table, as tables_
    std::optional<PieceReader> pieceReader_;  // the one-table search's
    const QStringList* tables_ = nullptr;     // the tables being searched, and their database
    QString database_;
    qint64 hitCount_ = 0;
    int tablesSearched_ = 0;
    std::vector<QStringView> rowTexts_;  // the texts of an entire-row hit
    std::vector<quint8> rowNulls_;       // and which of them are NULL
    int searchedFields_ = 0;             // of the one-table search's fields read
    RowNamer namer_;                     // names the one-table search's rows
    qint64 budget_ = 0;
    qint64 bytesLimit_ = 0;  // what the sink may hold before the run stops
    // What fails after a stop is its consequence, so it is not reported.
    std::atomic<bool> stopRequested_ = false;
    bool memoryFull_ = false;
    std::unique_ptr<LoadWatch> loadWatch_;
    mutable std::optional<LoadWatch::Reading> critical_;
    QElapsedTimer keepAlive_;  // since the rows last moved during a pause
};

}  // namespace fs
