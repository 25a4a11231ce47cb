#include "core/search/SearchRun.h"

#include <optional>

#include "core/AppTitle.h"
#include "core/ProgramEnd.h"
#include "core/db/Connection.h"
#include "core/db/RecordSet.h"
#include "core/db/SqlText.h"
#include "core/search/NarrowedTable.h"
#include "core/search/SearchFeedback.h"
#include "core/search/SearchRunSteps.h"

namespace fs {
namespace {

using criteria::Criterion;

constexpr int kSmallNumbers = 4096;

consteval int at(std::string_view statement) {
    return kSearchRunSteps.line(statement);
}

QString describe(const std::exception& failure) {
    if (const auto* known = dynamic_cast<const Failure*>(&failure)) {
        return known->description();
    }
    return QString::fromLocal8Bit(failure.what());
}

bool lostConnection(const std::exception& failure) {
    const auto* known = dynamic_cast<const Failure*>(&failure);
    return known && known->connectionLost();
}

}  // namespace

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
      report_([&feedback](const FailureReport& failure) { feedback.reportFailure(failure); },
              kSearchRunSteps) {
    smallNumbers_.reserve(kSmallNumbers);
    for (int i = 0; i < kSmallNumbers; ++i) {
        smallNumbers_.push_back(QString::number(i));
    }
}

SearchRun::~SearchRun() = default;

const QString& SearchRun::decimal(qint64 number) {
    if (number >= 0 && number < kSmallNumbers) {
        return smallNumbers_[size_t(number)];
    }
    // The hits of one record share its number's text.
    if (number != lastNumber_) {
        lastNumber_ = number;
        numberText_.setNum(number);
    }
    return numberText_;
}

bool SearchRun::yield() {
    feedback_.yield();
    return keepWaiting();
}

bool SearchRun::keepWaiting() const {
    return !programEnding() && !stopRequested_;
}

void SearchRun::setProgress(qint64 recordNumber, qint64 recordCount) {
    if (recordCount == 0) {
        return;
    }
    const int percent = qRound(double(recordNumber) / double(recordCount) * 100.0);
    if (percent != lastProgress_) {
        lastProgress_ = percent;
        feedback_.setProgress(percent);
    }
}

void SearchRun::appendHit(std::initializer_list<QString> cells) {
    hits_.appendRow(cells);
    ++hitCount_;
}

bool SearchRun::askUserText() {
    if (request_.userText) {
        userText_ = *request_.userText;
        return !userText_.isEmpty();
    }
    for (;;) {
        const std::optional<QString> answer =
            feedback_.askUserText(QStringLiteral("Enter user-specified character(s): "));
        if (!answer) {
            return false;
        }
        if (!answer->isEmpty()) {
            userText_ = *answer;
            return true;
        }
    }
}

SearchRun::Outcome SearchRun::execute() {
    db::Connection connection;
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
        const bool stopped = stopRequested_ && !programEnding();
        end(connection, stopped ? Ending{QStringLiteral("Search stopped.")} : Ending{});
        return stopped ? Outcome::Stopped : Outcome::NothingSearched;
    }

    db::RecordSet first;
    db::RecordSet second;
    const Outcome outcome = request_.allTables ? searchAllTables(connection, first)
                                               : searchOneTable(connection, first, second);
    first.close();
    second.close();
    // Every hit is where the front end shows it before the run says it is done.
    hits_.publish();
    if (programEnding()) {
        return Outcome::Stopped;  // the windows are gone: nothing more to show
    }
    switch (outcome) {
        case Outcome::Finished:
            end(connection, Ending{QStringLiteral("Done.")});
            break;
        case Outcome::Stopped:
            end(connection, Ending{QStringLiteral("Search stopped.")});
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
    if (ending.message && !programEnding()) {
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

SearchRun::Outcome SearchRun::readFailed(const std::exception& failure, int line) {
    if (stopRequested_) {
        return Outcome::Stopped;  // the wait was given up
    }
    report_.report(line, describe(failure));
    // Over a lost connection every further statement would fail the same way.
    return lostConnection(failure) ? Outcome::ConnectionLost : Outcome::Finished;
}

void SearchRun::prepareNarrowing(db::Connection& connection, const std::optional<QString>& table) {
    if (!request_.narrowRows) {
        return;
    }
    try {
        catalog_.read(connection, table);
    } catch (const std::exception&) {
        // Only a shortcut is lost: every table is read with its plain statement. A lost
        // connection or a stop shows in the statement that follows.
        return;
    }
    narrowing_ = std::make_unique<Narrowing>(request_.compareMode, userText_, converter_);
}

SearchRun::Outcome SearchRun::searchAllTables(db::Connection& connection, db::RecordSet& records) {
    report_.step(at("allTablesHeaders"), [&] {
        hits_.clearColumns();
        hits_.addColumn(QStringLiteral("Results"), 3000);
        hits_.addColumn(QStringLiteral("Table Name"), 1500);
        hits_.addColumn(QStringLiteral("Row"), 1500);
        hits_.addColumn(QStringLiteral("Column"), 1500);
    });
    prepareNarrowing(connection, std::nullopt);
    const int count = int(request_.tables.size());
    for (int index = 0; index < count; ++index) {
        if (stopRequested_) {
            return Outcome::Stopped;
        }
        const QString& table = request_.tables[index];
        feedback_.tableStarted(index, count, table);
        const Outcome outcome = searchTable(table, connection, records);
        if (outcome != Outcome::Finished) {
            return outcome;
        }
    }
    return Outcome::Finished;
}

// One table of the all-tables search. A table that cannot be opened or read is reported once;
// the search goes on with the next table.
SearchRun::Outcome SearchRun::searchTable(const QString& table, db::Connection& connection,
                                          db::RecordSet& records) {
    const std::vector<TableColumn>* columns = catalog_.columns(table);
    NarrowedTable reader(narrowing_.get(), columns ? std::optional(*columns) : std::nullopt,
                         QStringLiteral("*"), quoteIdentifier(table));
    const auto cellsFor = [](std::optional<Criterion> criterion) {
        return NarrowingOptions{criterion, DisplayMode::ExactCells};
    };
    try {
        reader.open(cellsFor(options_.criterion()), records, connection);
    } catch (const std::exception& failure) {
        return readFailed(failure, at("openTable"));
    }
    int line = at("recordCount");
    try {
        const qint64 recordCount = records.eof() ? 0 : records.recordCount();
        for (qint64 recordNumber = 1; !records.eof(); ++recordNumber) {
            line = at("progress");
            setProgress(recordNumber, recordCount);
            line = at("yield");
            if (!yield()) {
                records.close();
                return Outcome::Stopped;
            }
            line = at("criterion");
            const std::optional<Criterion> criterion = options_.criterion();
            if (!reader.follow(cellsFor(criterion), recordNumber, records, connection,
                               [this] { return yield(); })) {
                records.close();
                return Outcome::Stopped;
            }
            if (records.eof()) {
                break;  // the table lost records since it was opened
            }
            if (criterion) {
                const int fields = records.fieldCount();
                for (int field = 0; field < fields; ++field) {
                    line = at("testField");
                    bool isNull = false;
                    const QStringView text = valueText(
                        records, field, &isNull, rawDecides(*criterion, records.fieldKind(field)));
                    if (criteria::testValue(*criterion, {isNull, text}, request_.compareMode,
                                            userText_, &resultText_)) {
                        line = at("appendHit");
                        appendHit({resultText_, table, decimal(recordNumber), decimal(field)});
                    }
                }
            }
            line = at("nextRecord");
            records.moveNext();
        }
    } catch (const std::exception& failure) {
        const Outcome outcome = readFailed(failure, line);
        if (outcome != Outcome::Finished) {
            records.close();
            return outcome;
        }
    }
    report_.step(at("closeTable"), [&] { records.close(); });
    return Outcome::Finished;
}

SearchRun::Outcome SearchRun::searchOneTable(db::Connection& connection, db::RecordSet& selection,
                                             db::RecordSet& layout) {
    QString selectList;
    for (const QString& field : request_.fields) {
        selectList += quoteIdentifier(field) + QLatin1Char(',');
    }
    if (selectList.isEmpty()) {
        end(connection, Ending{QStringLiteral("No fields selected."), MessageIcon::Exclamation,
                               at("noFields")});
        return Outcome::NothingSearched;
    }
    selectList.chop(1);
    const QString table = quoteIdentifier(request_.table);
    prepareNarrowing(connection, request_.table);
    NarrowedTable reader(narrowing_.get(), catalog_.columns(request_.table, request_.fields),
                         selectList, table);
    const auto optionsNow = [this] {
        return NarrowingOptions{options_.criterion(), options_.displayMode()};
    };
    if (!report_.step(at("openSelection"),
                      [&] { reader.open(optionsNow(), selection, connection); })) {
        if (stopRequested_) {
            return Outcome::Stopped;
        }
        // Nothing was searched, so the run does not say it is done.
        end(connection, Ending{});
        return Outcome::NothingSearched;
    }
    // Only the layout's field names are used, so no row of it is fetched.
    report_.step(at("openLayout"), [&] {
        layout.open(QStringLiteral("select * from ") + table + QStringLiteral(" LIMIT 0"),
                    connection);
    });
    if (stopRequested_) {
        return Outcome::Stopped;
    }

    // Each selected field's 1-based position among all the table's fields, as the hits show it.
    std::vector<QString> layoutColumns(size_t(selection.fieldCount()));
    for (int i = 0; i < selection.fieldCount(); ++i) {
        for (int j = 0; layout.isOpen() && j < layout.fieldCount(); ++j) {
            if (layout.fieldName(j) == selection.fieldName(i)) {
                layoutColumns[size_t(i)] = QString::number(j + 1);
                break;
            }
        }
    }

    // A selection without records adds no headers, so it keeps the ones that name the rows
    // already listed.
    qint64 recordCount = 0;
    if (!selection.eof()) {
        report_.step(at("clearHeaders"), [&] { hits_.clearColumns(); });
        report_.step(at("headers"), [&] {
            recordCount = selection.recordCount();
            const DisplayMode display = options_.displayMode();
            if (display == DisplayMode::EntireRow) {
                for (int i = 0; i < selection.fieldCount(); ++i) {
                    hits_.addColumn(selection.fieldName(i), HitSink::kDefaultWidthTwips);
                }
            } else if (display == DisplayMode::ExactCells) {
                hits_.addColumn(QStringLiteral("Results"), 3000);
                hits_.addColumn(QStringLiteral("Row"), 1500);
                hits_.addColumn(QStringLiteral("Column"), 1500);
            }
        });
    }

    int line = at("tableProgress");
    try {
        for (qint64 recordNumber = 1; !selection.eof(); ++recordNumber) {
            line = at("tableProgress");
            setProgress(recordNumber, recordCount);
            line = at("tableYield");
            if (!yield()) {
                return Outcome::Stopped;
            }
            line = at("tableTest");
            const NarrowingOptions options = optionsNow();
            if (!reader.follow(options, recordNumber, selection, connection,
                               [this] { return yield(); })) {
                return Outcome::Stopped;
            }
            if (selection.eof()) {
                break;  // the table lost records since it was opened
            }
            if (options.display == DisplayMode::EntireRow) {
                testEntireRow(selection, options.criterion);
            } else if (options.display == DisplayMode::ExactCells) {
                testExactCells(selection, recordNumber, layoutColumns, options.criterion);
            }
            line = at("tableNextRecord");
            selection.moveNext();
        }
    } catch (const std::exception& failure) {
        const Outcome outcome = readFailed(failure, line);
        if (outcome != Outcome::Finished) {
            return outcome;  // both record sets close as they go
        }
    }
    report_.step(at("closeSelection"), [&] { selection.close(); });
    report_.step(at("closeLayout"), [&] { layout.close(); });
    return Outcome::Finished;
}

void SearchRun::testExactCells(db::RecordSet& selection, qint64 recordNumber,
                               const std::vector<QString>& layoutColumns,
                               std::optional<Criterion> criterion) {
    if (!criterion) {
        return;
    }
    const int fields = selection.fieldCount();
    for (int field = 0; field < fields; ++field) {
        bool isNull = false;
        const QStringView text = valueText(selection, field, &isNull,
                                           rawDecides(*criterion, selection.fieldKind(field)));
        if (criteria::testValue(*criterion, {isNull, text}, request_.compareMode, userText_,
                                &resultText_)) {
            appendHit({resultText_, decimal(recordNumber), layoutColumns[size_t(field)]});
        }
    }
}

// A "containing" criterion hits a record when any selected field passes it; a "not containing"
// one when no selected field passes its containing partner.
void SearchRun::testEntireRow(db::RecordSet& selection, std::optional<Criterion> criterion) {
    if (!criterion || !criteria::hasEntireRowTest(*criterion)) {
        return;
    }
    const std::optional<Criterion> partner = criteria::containingPartner(*criterion);
    const Criterion test = partner.value_or(*criterion);
    const int fields = selection.fieldCount();
    bool anyPasses = false;
    for (int field = 0; field < fields && !anyPasses; ++field) {
        bool isNull = false;
        const QStringView text = valueText(selection, field, &isNull);
        anyPasses =
            criteria::testValue(test, {isNull, text}, request_.compareMode, userText_, nullptr);
    }
    const bool found = partner ? !anyPasses : anyPasses;
    if (!found) {
        return;
    }
    QStringList cells;
    cells.reserve(fields);
    for (int field = 0; field < fields; ++field) {
        bool isNull = false;
        cells << valueText(selection, field, &isNull).toString();
    }
    hits_.appendRow(cells);
    ++hitCount_;
}

}  // namespace fs
