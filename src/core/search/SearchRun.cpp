#include "core/search/SearchRun.h"

#include <QScopeGuard>
#include <algorithm>
#include <exception>
#include <limits>
#include <optional>
#include <thread>
#include <utility>

#include "core/AppTitle.h"
#include "core/VisibleText.h"
#include "core/criteria/UserPattern.h"
#include "core/db/Connection.h"
#include "core/db/Error.h"
#include "core/db/OptionFiles.h"
#include "core/db/RecordSet.h"
#include "core/db/SqlText.h"
#include "core/discovery/DatabaseScope.h"
#include "core/results/ResultsLayout.h"
#include "core/search/KeyRanges.h"
#include "core/search/MemoryBudget.h"
#include "core/search/NarrowedTable.h"
#include "core/search/NarrowingRule.h"
#include "core/search/RowNamer.h"
#include "core/search/SearchFeedback.h"
#include "core/search/SearchRunSteps.h"
#include "core/search/UserTextPrompt.h"

namespace fs {
namespace {

using criteria::Criterion;

consteval int at(std::string_view statement) {
    return kSearchRunSteps.line(statement);
}

// The all-tables search tests every value on its own.
NarrowingOptions exactCells(std::optional<Criterion> criterion) {
    return NarrowingOptions{criterion, DisplayMode::ExactCells};
}

bool lostConnection(const std::exception& failure) {
    const auto* known = dynamic_cast<const Failure*>(&failure);
    return known && known->connectionLost();
}

// What a table's statement reads to name the rows of its hits, after the fields searched
// (`columns`, the catalog's, or none): a key's columns once more (`key`, see NarrowedSelect), or
// the columns that name rows by value, sent whole like the fields among them; without the
// catalog's columns, the `fields` read name the rows. Returns what the plain statement's list
// ends with.
QString readForNaming(NamingPlan& plan, const TableCatalog& catalog, const QString& table,
                      const QStringList& fields, std::optional<std::vector<TableColumn>>& columns,
                      std::vector<TableColumn>& key) {
    if (plan.byKey && columns) {
        if (const auto known = catalog.columns(table, plan.columns)) {
            key = *known;
            return {};
        }
    }
    if (plan.byKey || !columns) {
        plan = NamingPlan{fields, false, {}};
    }
    QString list;
    for (const QString& column : plan.added) {
        list += QLatin1Char(',') + quoteIdentifier(column);
    }
    if (columns) {
        if (const auto added = catalog.columns(table, plan.added)) {
            columns->insert(columns->end(), added->begin(), added->end());
        } else {
            columns.reset();  // not all known: the plain statement
        }
    }
    if (columns) {
        markNamingColumns(*columns, plan);
    }
    return list;
}

// Statements (tables, or ranges of a large table) that may be on their way while the current
// one is read: the server works on them side by side, each on a session of its own, so a search
// can use as many of its cores as the session budget allows (a statement sent ahead always
// leaves the budget's last session free). Each holds at most about 4 MiB of rows until its turn
// (see db::RowStream), so memory stays bounded whatever the budget.
constexpr int kMostAhead = 7;
// A statement refused a session is tried again after this many records of the current one.
constexpr unsigned kRetryAheadEvery = 1024;

}  // namespace

// One record set of the all-tables search, and the table it was started for.
struct SearchRun::TableSlot {
    db::RecordSet records;
    std::optional<NarrowedTable> reader;  // what `records` reads, narrowed where it can be
    NamingPlan naming;
    int piece = -1;
    std::exception_ptr failure;  // of sending it ahead, for its turn
};

// How a run that logged in, or tried to, ends: the message it shows, if any, and the statement
// numbers its steps report under.
struct SearchRun::Ending {
    std::optional<QString> message;
    MessageIcon icon = MessageIcon::None;
    // Every step under this one number, for an ending that is itself one statement.
    int onlyLine = 0;
};

SearchRun::SearchRun(SearchRequest request, const SearchOptions& options, HitSink& hits,
                     SearchFeedback& feedback)
    : request_(std::move(request)),
      options_(options),
      hits_(hits),
      feedback_(feedback),
      report_(
          [this](const FailureReport& failure) {
              if (!stopRequested_) {
                  feedback_.reportFailure(failure);
              }
          },
          kSearchRunSteps) {}

SearchRun::~SearchRun() = default;

bool SearchRun::yield() {
    feedback_.yield();
    if (loadWatch_) {
        // The search's own statements change as tables start and counts end; a few hundred
        // records apart is often enough for a reading taken once a second.
        if (loadWatch_->level() != LoadWatch::Level::Normal && !waitOutLoad()) {
            return false;
        }
    }
    return keepWaiting();
}

bool SearchRun::keepWaiting() const {
    if (loadWatch_ && !critical_ && loadWatch_->level() == LoadWatch::Level::Critical) {
        critical_ = loadWatch_->reading();
    }
    return !stopRequested_ && !memoryFull_ && !critical_;
}

bool SearchRun::startLoadWatch(db::Connection& connection) {
    LoadLimits limits;
    try {
        limits = LoadLimits::from(db::ClientOptions::current());
    } catch (const Failure& failure) {
        end(connection, Ending{failure.description(), MessageIcon::Exclamation});
        return false;
    }
    if (limits.empty()) {
        return true;
    }
    std::shared_ptr<db::Session> session;
    if (connection.sessionBudget() >= 2) {
        session = connection.freeSession(unsigned(std::max(connection.commandTimeout(), 0)),
                                         db::SessionUse::Ahead);
    }
    if (!session) {
        end(connection, Ending{QStringLiteral("max-load and critical-load read the server's load "
                                              "on a session of their own: max-sessions must be "
                                              "2 or more."),
                               MessageIcon::Exclamation});
        return false;
    }
    session->setBusy(true);
    loadWatch_ =
        std::make_unique<LoadWatch>(std::move(limits), std::move(session), connection.busyCount());
    return true;
}

bool SearchRun::awaitFirstReading() {
    while (!loadWatch_->hasReading()) {
        if (!keepWaiting()) {
            return false;
        }
        feedback_.yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool SearchRun::waitOutLoad() {
    using namespace std::chrono_literals;
    constexpr auto kKeepAliveEvery = 20s;
    constexpr auto kKeepAliveFor = 500ms;
    constexpr auto kSlice = 50ms;
    if (keepAlive_.isValid() && keepAlive_.elapsed() < kKeepAliveFor.count()) {
        return true;
    }
    QElapsedTimer paused;
    paused.start();
    bool told = false;
    while (keepWaiting()) {
        if (loadWatch_->level() == LoadWatch::Level::Normal) {
            if (told) {
                feedback_.showLoadPause(QString());
            }
            return true;
        }
        if (!told) {
            feedback_.showLoadPause(loadWatch_->reading().describe());
            told = true;
        }
        if (paused.elapsed() >= std::chrono::milliseconds(kKeepAliveEvery).count()) {
            keepAlive_.start();
            return true;
        }
        feedback_.yield();
        std::this_thread::sleep_for(kSlice);
    }
    return false;
}

void SearchRun::setProgress(qint64 recordNumber, qint64 recordCount) {
    if (recordCount <= 0) {
        return;  // empty, or not counted yet
    }
    // A ranged table's count is the server's estimate, which may be short.
    const int percent = std::min(qRound(double(recordNumber) / double(recordCount) * 100.0), 100);
    if (percent != lastProgress_) {
        lastProgress_ = percent;
        feedback_.setProgress(percent);
    }
}

bool SearchRun::roomForHit() {
    // The sink's memory grows in blocks of megabytes, so a block may pass the limit by one.
    if (!memoryFull_ && hits_.bytesHeld() >= bytesLimit_) {
        memoryFull_ = true;
    }
    return !memoryFull_;
}

void SearchRun::appendHit(const Hit& hit) {
    if (roomForHit()) {
        hits_.appendHit(hit);
        ++hitCount_;
    }
}

bool SearchRun::askUserText() {
    // Text the front end asked for already is taken as it was given: if it cannot be searched
    // for, the run is cancelled, as a prompt is.
    bool given = false;
    const auto ask = [&](const QString& prompt) -> std::optional<QString> {
        if (request_.userText) {
            return std::exchange(given, true) ? std::nullopt : request_.userText;
        }
        return feedback_.askUserText(prompt);
    };
    const std::optional<QString> text = askForUserText(
        *request_.criterion, request_.compareMode, ask, [this](const QString& problem) {
            feedback_.showMessage(problem, MessageIcon::Exclamation);
        });
    if (!text) {
        return false;
    }
    userText_ = *text;
    // Compiled whatever the criterion: the criterion may change to the pattern mid-run.
    pattern_ = criteria::compilePattern(userText_, request_.compareMode);
    return true;
}

SearchRun::Outcome SearchRun::execute() {
    budget_ = request_.memoryBudget.value_or(hitMemoryBudget());
    const qint64 held = hits_.bytesHeld();
    bytesLimit_ = budget_ > std::numeric_limits<qint64>::max() - held
                      ? std::numeric_limits<qint64>::max()
                      : held + budget_;
    db::Connection connection;
    if (request_.commandTimeout) {
        connection.setCommandTimeout(*request_.commandTimeout);
    }
    if (request_.connectionTimeout) {
        connection.setConnectionTimeout(*request_.connectionTimeout);
    }
    // While a result's next rows are on their way, the front end stays live; a stop or a program
    // that is ending gives up the wait at once.
    connection.setWaitHook([this] {
        feedback_.waitingForServer();
        return keepWaiting();
    });

    if (request_.criterion && criteria::needsUserText(*request_.criterion)) {
        bool proceed = false;
        report_.step(at("prompt"), [&] { proceed = askUserText(); });
        if (!proceed) {
            return Outcome::Cancelled;  // no trace at all
        }
    }
    report_.step(at("pointer"), [&] { feedback_.setPointer(MousePointer::Hourglass); });
    // The login waits for the server like every statement, so it can be stopped as well.
    feedback_.showSearching(true);
    if (!report_.step(at("openConnection"),
                      [&] { connection.open(BuildConnectionString(request_.login)); })) {
        // Nothing can be searched; a failed run does not end in "Done.".
        const bool stopped = stopRequested_;
        end(connection, stopped ? Ending{QStringLiteral("Search stopped.")} : Ending{});
        return stopped ? Outcome::Stopped : Outcome::NothingSearched;
    }

    const auto forget = qScopeGuard([this] { loadWatch_.reset(); });
    if (!startLoadWatch(connection)) {
        return Outcome::NothingSearched;
    }
    db::RecordSet layout;
    // Not even the first statement goes out before the server's load is known, nor while it is
    // over a limit.
    const bool loadAllows =
        !loadWatch_ ||
        (awaitFirstReading() && (loadWatch_->level() == LoadWatch::Level::Normal || waitOutLoad()));
    Outcome outcome = !loadAllows          ? Outcome::Stopped
                      : request_.allTables ? searchAllTables(connection)
                                           : searchOneTable(connection, layout);
    if (critical_ && outcome == Outcome::Stopped) {
        outcome = Outcome::CriticalLoad;
    }
    // A hit left out in the last record ends the loop as if the run were complete.
    if (memoryFull_ && (outcome == Outcome::Stopped || outcome == Outcome::Finished)) {
        outcome = Outcome::MemoryFull;
    }
    for (TableSlot& slot : slots_) {
        slot.records.close();
    }
    layout.close();
    // Every hit is where the front end shows it before the run says it is done.
    hits_.publish();
    switch (outcome) {
        case Outcome::Finished:
            end(connection, Ending{QStringLiteral("Done.")});
            break;
        case Outcome::Stopped:
            end(connection, Ending{QStringLiteral("Search stopped.")});
            break;
        case Outcome::CriticalLoad:
            end(connection, Ending{QStringLiteral("Search stopped: ") + critical_->describe() +
                                       QLatin1Char('.'),
                                   MessageIcon::Exclamation});
            break;
        case Outcome::MemoryFull:
            end(connection,
                Ending{memoryStopMessage(hitCount_, budget_), MessageIcon::Exclamation});
            break;
        case Outcome::ConnectionLost:
            end(connection, Ending{});  // reported once; no "Done." after it
            break;
        case Outcome::Cancelled:
        case Outcome::NothingSearched:
            break;  // ended where it gave up
    }
    return outcome;
}

void SearchRun::end(db::Connection& connection, const Ending& ending) {
    const auto line = [&](int own) { return ending.onlyLine != 0 ? ending.onlyLine : own; };
    if (connection.isOpen()) {
        report_.step(line(at("closeConnection")), [&] { connection.close(); });
    }
    report_.step(line(at("resetProgress")), [&] { feedback_.setProgress(0); });
    report_.step(line(at("resetPointer")), [&] { feedback_.setPointer(MousePointer::Default); });
    feedback_.showSearching(false);
    if (ending.message) {
        report_.step(line(at("done")),
                     [&] { feedback_.showMessage(*ending.message, ending.icon); });
    }
}

bool SearchRun::rawDecides(Criterion criterion, ValueKind kind) {
    if (criterion != rawDecidesFor_) {
        // Only a search for control characters can skip conversion: no locale text shows one.
        QStringView controls;
        if (criterion == Criterion::ContainingTabs) {
            controls = u"\t";
        } else if (criterion == Criterion::ContainingEnters) {
            controls = u"\r\n";
        }
        for (int k = 0; k <= int(ValueKind::Bit); ++k) {
            rawDecides_[size_t(k)] =
                !controls.isEmpty() && converter_.keepsOut(ValueKind(k), controls);
        }
        rawDecidesFor_ = criterion;
    }
    return rawDecides_[size_t(kind)];
}

QStringView SearchRun::valueText(db::RecordSet& records, int field, bool* isNull, bool raw) {
    const db::FieldValue value = records.field(field);
    *isNull = value.isNull;
    if (value.isNull) {
        return QStringView();
    }
    if (raw) {
        return value.text;
    }
    if (size_t(field) >= scratch_.size()) {
        scratch_.resize(size_t(field) + 1);
    }
    return converter_.toText(value.kind, value.text, scratch_[size_t(field)]);
}

SearchRun::Outcome SearchRun::readFailed(const std::exception& failure, int line,
                                         const QString& table) {
    if (stopRequested_ || memoryFull_) {
        return Outcome::Stopped;  // the wait was given up
    }
    QString description = failureDescription(failure);
    // The server's own words for a statement it gave up (max_statement_time, KILL QUERY) do not
    // say which of the tables it was.
    const auto* error = dynamic_cast<const db::Error*>(&failure);
    if (error && db::isInterruption(error->code()) && !table.isEmpty()) {
        description +=
            QStringLiteral(" (reading table %1%2)")
                .arg(visibleText(table, Escaped::Unprintable),
                     database_.isEmpty() ? QString()
                                         : QStringLiteral(" of database ") +
                                               visibleText(database_, Escaped::Unprintable));
    }
    report_.report(line, description);
    // Over a lost connection every further statement would fail the same way.
    return lostConnection(failure) ? Outcome::ConnectionLost : Outcome::Finished;
}

void SearchRun::prepareNarrowing(db::Connection& connection, const std::optional<QString>& table,
                                 const QString& database) {
    try {
        catalog_.read(connection, table, database);
    } catch (const std::exception&) {
        // Only a shortcut is lost: every table is read with its plain statement. A lost
        // connection or a stop shows in the statement that follows.
        catalog_ = TableCatalog();
        return;
    }
    const NarrowingChoice choice = narrowingFor(connection.compressed());
    if (request_.narrowRows.value_or(choice.narrow) && !narrowing_) {
        narrowing_ = std::make_unique<Narrowing>(request_.compareMode, userText_, converter_,
                                                 choice.keyValues);
    }
}

SearchRun::Outcome SearchRun::searchAllTables(db::Connection& connection) {
    report_.step(at("allTablesHeaders"), [&] {
        hits_.clearColumns();
        addHeaders(hits_, request_.allDatabases ? HitLayout::Databases : HitLayout::Tables);
    });
    slots_.resize(size_t(std::clamp(connection.sessionBudget() - 1, 1, kMostAhead)) + 1);
    // Whatever was sent ahead and not reached is given up with the run.
    const auto closeAll = qScopeGuard([&] {
        for (TableSlot& slot : slots_) {
            slot.records.close();
        }
    });
    if (request_.allDatabases) {
        return searchAllDatabases(connection);
    }
    return searchTables(request_.tables, QString(), connection);
}

// The tables of one database, one after the other; the statements of the next ones go out while
// one is read (see searchTable).
SearchRun::Outcome SearchRun::searchTables(const QStringList& tables, const QString& database,
                                           db::Connection& connection) {
    for (TableSlot& slot : slots_) {
        slot.records.close();  // nothing is ahead across databases
        slot.piece = -1;
        slot.failure = nullptr;
    }
    pieces_.clear();
    firstPieces_.clear();
    lastStarted_ = -1;
    tables_ = &tables;
    database_ = database;
    prepareNarrowing(connection, std::nullopt, database);
    const int count = int(tables.size());
    for (int index = 0; index < count; ++index) {
        if (stopRequested_ || memoryFull_) {
            return Outcome::Stopped;
        }
        if (loadWatch_) {
            if (loadWatch_->level() != LoadWatch::Level::Normal && !waitOutLoad()) {
                return Outcome::Stopped;
            }
        }
        const QString& table = tables[index];
        feedback_.tableStarted(index, count,
                               database.isEmpty() ? table : database + QLatin1Char('.') + table);
        const Outcome outcome = searchTable(index, connection);
        if (outcome != Outcome::Finished) {
            return outcome;
        }
    }
    return Outcome::Finished;
}

// The first column of each row of a SHOW statement's result.
QStringList SearchRun::listNames(const QString& statement, db::Connection& connection) {
    QStringList names;
    db::RecordSet listing = connection.execute(statement);
    for (; !listing.eof(); listing.moveNext()) {
        names << listing.field(0).text.toString();
    }
    return names;
}

// Every database the login can read, one after the other, each listing its tables as its turn
// comes. A database whose tables cannot be listed is reported once; the search goes on.
SearchRun::Outcome SearchRun::searchAllDatabases(db::Connection& connection) {
    QStringList databases;
    try {
        databases = searchableDatabases(listNames(QStringLiteral("SHOW DATABASES"), connection),
                                        request_.login.database);
    } catch (const std::exception& failure) {
        return readFailed(failure, at("showDatabases"));
    }
    for (const QString& database : databases) {
        if (stopRequested_ || memoryFull_) {
            return Outcome::Stopped;
        }
        QStringList tables;
        try {
            tables = listNames(QStringLiteral("SHOW TABLES FROM ") + quoteIdentifier(database),
                               connection);
        } catch (const std::exception& failure) {
            const Outcome outcome = readFailed(failure, at("showDatabaseTables"));
            if (outcome != Outcome::Finished) {
                return outcome;
            }
            continue;
        }
        const Outcome outcome = searchTables(tables, database, connection);
        if (outcome != Outcome::Finished) {
            return outcome;
        }
    }
    return Outcome::Finished;
}

QString SearchRun::qualifiedName(const QString& table) const {
    return database_.isEmpty()
               ? quoteIdentifier(table)
               : quoteIdentifier(database_) + QLatin1Char('.') + quoteIdentifier(table);
}

SearchRun::TableSlot& SearchRun::slotOf(int piece) {
    return slots_[size_t(piece) % slots_.size()];
}

qint64 SearchRun::rangeRows(const db::Connection& connection) const {
    // On one session the ranges would be read one after the other, gaining nothing; one
    // statement per table is then also the way to read each table at one moment (README).
    return connection.sessionBudget() >= 2 ? request_.rowsPerRange.value_or(kRowsPerRange) : 0;
}

void SearchRun::planTables(int index, db::Connection& connection) {
    const qint64 rowsPerRange = rangeRows(connection);
    while (int(firstPieces_.size()) <= index && firstPieces_.size() < size_t(tables_->size())) {
        const int table = int(firstPieces_.size());
        firstPieces_.push_back(int(pieces_.size()));
        const QString& name = (*tables_)[table];
        QStringList read;
        if (const std::vector<TableColumn>* known = catalog_.columns(name)) {
            for (const TableColumn& column : *known) {
                read << column.name;
            }
        }
        addPieces(table, read, rowsPerRange, connection);
    }
}

void SearchRun::addPieces(int table, const QStringList& read, qint64 rowsPerRange,
                          db::Connection& connection) {
    const QString& name = (*tables_)[table];
    QStringList conditions{QString()};
    qint64 estimatedRows = -1;
    const std::optional<RangedKey> key =
        read.isEmpty() ? std::nullopt : rangedKeyOf(catalog_, name, read, rowsPerRange);
    if (key) {
        try {
            const QStringList bounds = readBounds(connection, qualifiedName(name), *key,
                                                  rowsPerRange, [this] { return keepWaiting(); });
            conditions = rangeConditions(quoteIdentifier(key->column.name), bounds);
            estimatedRows = conditions.size() > 1 ? key->estimatedRows : -1;
        } catch (const std::exception&) {
            // Only the ranges are lost: the table's one statement shows what is wrong.
        }
    }
    for (const QString& condition : conditions) {
        pieces_.push_back(Piece{table, condition, estimatedRows});
    }
}

std::function<void()> SearchRun::retryAhead(int piece, db::Connection& connection) {
    return [this, piece, &connection, records = 0u]() mutable {
        if (++records % kRetryAheadEvery == 0) {
            startPiecesAhead(piece, connection);
        }
    };
}

void SearchRun::startPiece(int index, db::Connection& connection, bool ahead) {
    TableSlot& slot = slotOf(index);
    slot.piece = index;
    slot.failure = nullptr;
    lastStarted_ = std::max(lastStarted_, index);
    const Piece& piece = pieces_[size_t(index)];
    const QString& table = (*tables_)[piece.table];
    if (pieceReader_) {
        slot.naming = pieceReader_->naming;
        slot.reader.emplace(narrowing_.get(), pieceReader_->columns, pieceReader_->plainList,
                            qualifiedName(table) + piece.condition, pieceReader_->key);
    } else {
        std::optional<std::vector<TableColumn>> columns;
        QStringList read;
        if (const std::vector<TableColumn>* known = catalog_.columns(table)) {
            columns = *known;
            for (const TableColumn& column : *known) {
                read << column.name;
            }
        }
        slot.naming = planForAllColumns(catalog_, table, read);
        std::vector<TableColumn> key;
        const QString keyList = readForNaming(slot.naming, catalog_, table, read, columns, key);
        slot.reader.emplace(narrowing_.get(), std::move(columns), QStringLiteral("*") + keyList,
                            qualifiedName(table) + piece.condition, std::move(key));
    }
    // A range is not counted: its table's estimate serves the progress.
    const db::RecordSet::Counting counting =
        piece.condition.isEmpty()
            ? (ahead ? db::RecordSet::Counting::WhenNeeded : db::RecordSet::Counting::Now)
            : db::RecordSet::Counting::None;
    try {
        // Narrowed for the criterion as the statement goes out; a change by the table's turn is
        // followed there.
        slot.records.start(
            slot.reader->prepare(
                pieceReader_ ? NarrowingOptions{options_.criterion(), options_.displayMode()}
                             : exactCells(options_.criterion())),
            connection, counting, ahead);
    } catch (const Failure& failure) {
        // A server that refuses one more session (a limit on a user's connections) may still
        // take the statement later, on a session the statements before it leave free; one that
        // is gone or stopped answering is reported then without waiting for it again.
        if (ahead && !failure.connectionLost()) {
            slot.piece = -1;
            lastStarted_ = index - 1;
        } else {
            slot.failure = std::current_exception();
        }
    } catch (...) {
        slot.failure = std::current_exception();
    }
}

void SearchRun::startPiecesAhead(int current, db::Connection& connection) {
    if (loadWatch_ && loadWatch_->level() != LoadWatch::Level::Normal) {
        return;  // nothing more goes out while the server is loaded
    }
    const int last = current + int(slots_.size()) - 1;
    if (lastStarted_ >= last) {
        return;
    }
    while (int(pieces_.size()) <= last && firstPieces_.size() < size_t(tables_->size())) {
        planTables(int(firstPieces_.size()), connection);
    }
    for (int index = std::max(lastStarted_, current) + 1;
         index <= last && index < int(pieces_.size()); ++index) {
        startPiece(index, connection, true);
        if (slotOf(index).piece != index) {
            break;  // refused a session: tried again later, or at its turn
        }
    }
}

// One table of the all-tables search. A table that cannot be opened or read is reported once;
// the search goes on with the next table. The statements after the current one go out as soon
// as it is open, so the server and the link work on them while its records are tested; their
// hits still come after its hits.
SearchRun::Outcome SearchRun::searchTable(int index, db::Connection& connection) {
    planTables(index, connection);
    const int failures = report_.reportCount();
    qint64 recordsBefore = 0;
    for (int piece = firstPieces_[size_t(index)];
         piece < int(pieces_.size()) && pieces_[size_t(piece)].table == index; ++piece) {
        const Outcome outcome = searchPiece(piece, recordsBefore, connection);
        if (outcome != Outcome::Finished) {
            return outcome;
        }
        if (report_.reportCount() != failures) {
            // Reported once: the table's other ranges are not read.
            for (++piece; piece < int(pieces_.size()) && pieces_[size_t(piece)].table == index;
                 ++piece) {
                TableSlot& slot = slotOf(piece);
                if (slot.piece == piece) {
                    slot.records.close();
                    slot.piece = -1;
                }
            }
            break;
        }
    }
    return Outcome::Finished;
}

SearchRun::Outcome SearchRun::searchPiece(int index, qint64& recordsBefore,
                                          db::Connection& connection) {
    // A copy: planning the tables ahead adds pieces.
    const Piece piece = pieces_[size_t(index)];
    const bool first = index == firstPieces_[size_t(piece.table)];
    const QString& table = (*tables_)[piece.table];
    const QString& database = database_;
    TableSlot& slot = slotOf(index);
    db::RecordSet& records = slot.records;
    if (slot.piece != index) {
        startPiece(index, connection, false);
    }
    try {
        if (slot.failure) {
            std::rethrow_exception(std::exchange(slot.failure, nullptr));
        }
        records.finishOpen();
        slot.reader->settle(records, connection);
        if (first) {
            // Every range has the same columns, so one namer names the rows of all of them.
            tableNamer_ = RowNamer(hits_, database_, table, slot.naming, records);
        }
    } catch (const std::exception& failure) {
        return readFailed(failure, at("openTable"), table);
    }
    if (first) {
        ++tablesSearched_;
    }
    startPiecesAhead(index, connection);
    // The count arrives while the rows stream; until then the bar stays as it is.
    const qint64 recordCount = piece.estimatedRows >= 0 ? piece.estimatedRows
                               : records.eof()          ? 0
                                                        : records.knownRecordCount();
    // Null database outside the all-databases search: no "Database" cell. A field's column is
    // its index.
    const CellHits cells{&tableNamer_,
                         table,
                         request_.allDatabases ? QStringView(database) : QStringView(),
                         nullptr,
                         at("testField"),
                         at("appendHit")};
    const auto test = [&](db::RecordSet& record, qint64 recordNumber,
                          const NarrowingOptions& options, int& line) {
        testExactCells(record, recordNumber, options.criterion, cells, line);
    };
    qint64 tested = 0;
    const Outcome outcome = readRecords(
        records, *slot.reader, connection, table, recordCount,
        RecordSteps{at("recordCount"), at("progress"), at("yield"), at("criterion"),
                    at("nextRecord")},
        [this] { return exactCells(options_.criterion()); }, retryAhead(index, connection), test,
        recordsBefore, &tested);
    recordsBefore += tested;
    if (outcome != Outcome::Finished) {
        return outcome;
    }
    report_.step(at("closeTable"), [&] { records.close(); });
    return Outcome::Finished;
}

SearchRun::Outcome SearchRun::readRecords(db::RecordSet& records, NarrowedTable& reader,
                                          db::Connection& connection, const QString& table,
                                          qint64 recordCount, const RecordSteps& steps,
                                          const std::function<NarrowingOptions()>& optionsNow,
                                          const std::function<void()>& beforeRecord,
                                          const RecordTest& test, qint64 recordsBefore,
                                          qint64* tested) {
    int line = steps.first;
    qint64 recordNumber = 1;
    const auto count = qScopeGuard([&] {
        if (tested) {
            *tested = recordNumber - 1;
        }
    });
    try {
        for (; !records.eof(); ++recordNumber) {
            if (beforeRecord) {
                beforeRecord();
            }
            line = steps.progress;
            if (recordCount < 0) {
                recordCount = records.knownRecordCount();
            }
            setProgress(recordsBefore + recordNumber, recordCount);
            line = steps.yield;
            if (!yield()) {
                records.close();
                return Outcome::Stopped;
            }
            line = steps.test;
            const NarrowingOptions options = optionsNow();
            if (!reader.follow(options, recordNumber, records, connection,
                               [this] { return yield(); })) {
                records.close();
                return Outcome::Stopped;
            }
            if (records.eof()) {
                break;  // the table lost records since it was opened
            }
            test(records, recordsBefore + recordNumber, options, line);
            line = steps.next;
            records.moveNext();
        }
    } catch (const std::exception& failure) {
        const Outcome outcome = readFailed(failure, line, table);
        if (outcome != Outcome::Finished) {
            records.close();
            return outcome;
        }
    }
    return Outcome::Finished;
}

SearchRun::Outcome SearchRun::searchOneTable(db::Connection& connection, db::RecordSet& layout) {
    QString selectList;
    for (const QString& field : request_.fields) {
        selectList += quoteIdentifier(field) + QLatin1Char(',');
    }
    if (selectList.isEmpty()) {
        end(connection, Ending{QStringLiteral("No fields selected."), MessageIcon::Exclamation,
                               at("noFields")});
        return Outcome::NothingSearched;
    }
    const QString table = quoteIdentifier(request_.table);
    prepareNarrowing(connection, request_.table, QString());
    NamingPlan naming = planForFields(catalog_, request_.table, request_.fields);
    selectList.chop(1);
    std::optional<std::vector<TableColumn>> columns =
        catalog_.columns(request_.table, request_.fields);
    std::vector<TableColumn> key;
    selectList += readForNaming(naming, catalog_, request_.table, request_.fields, columns, key);
    planOneTable(PieceReader{columns, selectList, key, naming}, connection);
    const auto optionsNow = [this] {
        return NarrowingOptions{options_.criterion(), options_.displayMode()};
    };
    // Only the layout's field names are used, so no row of it is fetched. They are read before
    // the selection holds its sessions, so the layout never needs one more while the rows stream
    // (an account may hold only so many: see Connection::freeSession); a failure is still
    // reported at the layout's own step, after the selection's.
    const QString layoutStatement =
        QStringLiteral("select * from ") + table + QStringLiteral(" LIMIT 0");
    QStringList layoutNames;
    std::exception_ptr layoutFailure;
    try {
        layout.open(layoutStatement, connection);
        for (int j = 0; j < layout.fieldCount(); ++j) {
            layoutNames << layout.fieldName(j);
        }
        layout.close();
    } catch (...) {
        layoutFailure = std::current_exception();
    }
    if (!report_.step(at("openSelection"), [&] { openPiece(0, connection); })) {
        if (stopRequested_) {
            return Outcome::Stopped;
        }
        // Nothing was searched, so the run does not say it is done.
        end(connection, Ending{});
        return Outcome::NothingSearched;
    }
    report_.step(at("openLayout"), [&] {
        if (layoutFailure) {
            std::rethrow_exception(layoutFailure);
        }
    });
    if (stopRequested_) {
        return Outcome::Stopped;
    }
    ++tablesSearched_;

    db::RecordSet& selection = slotOf(0).records;
    namer_ = RowNamer(hits_, QString(), request_.table, naming, selection);
    searchedFields_ = namer_.searchedFields();
    // Each selected field's 1-based position among all the table's fields, as the hits show it.
    std::vector<int> layoutColumns(size_t(searchedFields_), Hit::kNoColumn);
    for (int i = 0; i < searchedFields_; ++i) {
        for (int j = 0; j < layoutNames.size(); ++j) {
            if (layoutNames[j] == selection.fieldName(i)) {
                layoutColumns[size_t(i)] = j + 1;
                break;
            }
        }
    }

    // A selection without records adds no headers, so it keeps the ones that name the rows
    // already listed. A table read in ranges has rows by the server's estimate, even when its
    // first range is empty by now.
    // The count arrives while the rows stream; until then the bar stays as it is.
    const qint64 estimatedRows = pieces_.front().estimatedRows;
    qint64 recordCount = std::max<qint64>(estimatedRows, 0);
    if (!selection.eof() || estimatedRows > 0) {
        report_.step(at("clearHeaders"), [&] { hits_.clearColumns(); });
        report_.step(at("headers"), [&] {
            if (estimatedRows < 0) {
                recordCount = selection.knownRecordCount();
            }
            const DisplayMode display = options_.displayMode();
            if (display == DisplayMode::EntireRow) {
                for (int i = 0; i < searchedFields_; ++i) {
                    hits_.addColumn(selection.fieldName(i), HitSink::kDefaultWidthTwips);
                }
            } else if (display == DisplayMode::ExactCells) {
                addHeaders(hits_, HitLayout::Cells);
            }
        });
    }

    // No "Table Name" or "Database" cell; a field's column is its place in the table.
    const CellHits cells{&namer_, QStringView(), QStringView(), &layoutColumns, 0, 0};
    const auto test = [&](db::RecordSet& record, qint64 recordNumber,
                          const NarrowingOptions& options, int& line) {
        if (options.display == DisplayMode::EntireRow) {
            testEntireRow(record, recordNumber, options.criterion);
        } else if (options.display == DisplayMode::ExactCells) {
            testExactCells(record, recordNumber, options.criterion, cells, line);
        }
    };
    const RecordSteps steps{at("tableProgress"), at("tableProgress"), at("tableYield"),
                            at("tableTest"), at("tableNextRecord")};
    const int failures = report_.reportCount();
    qint64 recordsBefore = 0;
    const int last = int(pieces_.size()) - 1;
    for (int piece = 0; piece <= last; ++piece) {
        if (piece > 0) {
            // The next range's first record is the table's next.
            try {
                openPiece(piece, connection);
            } catch (const std::exception& failure) {
                const Outcome outcome = readFailed(failure, steps.next, request_.table);
                if (outcome != Outcome::Finished) {
                    return outcome;
                }
                break;
            }
        }
        startPiecesAhead(piece, connection);
        TableSlot& slot = slotOf(piece);
        qint64 tested = 0;
        const Outcome outcome =
            readRecords(slot.records, *slot.reader, connection, request_.table, recordCount, steps,
                        optionsNow, retryAhead(piece, connection), test, recordsBefore, &tested);
        recordsBefore += tested;
        if (outcome != Outcome::Finished) {
            return outcome;  // the layout closes with the run
        }
        if (report_.reportCount() != failures) {
            break;  // reported once: the table's other ranges are not read
        }
        if (piece < last) {
            slot.records.close();
        }
    }
    report_.step(at("closeSelection"), [&] { slotOf(last).records.close(); });
    report_.step(at("closeLayout"), [&] { layout.close(); });
    return Outcome::Finished;
}

void SearchRun::planOneTable(PieceReader reader, db::Connection& connection) {
    oneTable_ = QStringList{request_.table};
    tables_ = &oneTable_;
    database_.clear();
    pieces_.clear();
    firstPieces_ = {0};
    lastStarted_ = -1;
    slots_.resize(size_t(std::clamp(connection.sessionBudget() - 1, 1, kMostAhead)) + 1);
    // What the statement reads decides which index the server could scan instead; with columns
    // the catalog does not know, one statement reads the table.
    const QStringList read =
        reader.columns
            ? request_.fields + (reader.naming.byKey ? reader.naming.columns : reader.naming.added)
            : QStringList();
    addPieces(0, read, rangeRows(connection), connection);
    pieceReader_ = std::move(reader);
}

void SearchRun::openPiece(int index, db::Connection& connection) {
    TableSlot& slot = slotOf(index);
    if (slot.piece != index) {
        startPiece(index, connection, false);
    }
    if (slot.failure) {
        std::rethrow_exception(std::exchange(slot.failure, nullptr));
    }
    slot.records.finishOpen();
    slot.reader->settle(slot.records, connection);
}

void SearchRun::testExactCells(db::RecordSet& records, qint64 recordNumber,
                               std::optional<Criterion> criterion, const CellHits& hits,
                               int& line) {
    if (!criterion) {
        return;
    }
    const int fields = hits.namer->searchedFields();
    for (int field = 0; field < fields; ++field) {
        if (hits.testLine != 0) {
            line = hits.testLine;
        }
        bool isNull = false;
        const QStringView text =
            valueText(records, field, &isNull, rawDecides(*criterion, records.fieldKind(field)));
        if (criteria::testValue(*criterion, {isNull, text}, request_.compareMode, userText_,
                                &resultText_, &pattern_)) {
            if (hits.hitLine != 0) {
                line = hits.hitLine;
            }
            const int column = hits.columns ? (*hits.columns)[size_t(field)] : field;
            appendHit({resultText_, hits.table, recordNumber, column, hits.database,
                       hits.namer->keyOf(records, recordNumber), records.fieldName(field), isNull});
        }
    }
}

// A "containing" criterion hits a record when any selected field passes it; a "not containing"
// one when no selected field passes its containing partner.
void SearchRun::testEntireRow(db::RecordSet& selection, qint64 recordNumber,
                              std::optional<Criterion> criterion) {
    if (!criterion || !criteria::hasEntireRowTest(*criterion)) {
        return;
    }
    const std::optional<Criterion> partner = criteria::containingPartner(*criterion);
    const Criterion test = partner.value_or(*criterion);
    const int fields = searchedFields_;
    bool anyPasses = false;
    for (int field = 0; field < fields && !anyPasses; ++field) {
        bool isNull = false;
        const QStringView text = valueText(selection, field, &isNull);
        anyPasses = criteria::testValue(test, {isNull, text}, request_.compareMode, userText_,
                                        nullptr, &pattern_);
    }
    const bool found = partner ? !anyPasses : anyPasses;
    if (!found) {
        return;
    }
    if (!roomForHit()) {
        return;
    }
    // Each field's text stays where valueText put it (its own buffer, or the record's raw text)
    // until the next record.
    rowTexts_.clear();
    rowNulls_.clear();
    for (int field = 0; field < fields; ++field) {
        bool isNull = false;
        rowTexts_.push_back(valueText(selection, field, &isNull));
        rowNulls_.push_back(isNull);
    }
    hits_.appendRow(rowTexts_.data(), rowNulls_.data(), qsizetype(rowTexts_.size()),
                    namer_.keyOf(selection, recordNumber));
    ++hitCount_;
}

}  // namespace fs
