#include "search/SearchRun.h"

#include <optional>

#include "connection/SqlText.h"
#include "platform/UiServices.h"
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"
#include "results/ResultsModel.h"
#include "search/SearchTarget.h"
#include "shell/AppContext.h"
#include "shell/ProgramEnd.h"
#include "shell/WindowPointer.h"

namespace fs {
namespace {

using criteria::Criterion;

constexpr int kSmallNumbers = 4096;

// Statement numbers of the run, as its error reports show them.
namespace line {
constexpr int kPrompt = 106;
constexpr int kPointer = 112;
constexpr int kCompareMode = 114;
constexpr int kCursorLocation = 120;
constexpr int kOpenConnection = 122;
constexpr int kAllTablesHeaders = 126;
constexpr int kTableCount = 142;
constexpr int kOpenTable = 148;
constexpr int kRecordCount = 150;
constexpr int kProgress = 156;
constexpr int kYield = 158;
constexpr int kCriterion = 160;
constexpr int kTestField = 162;
constexpr int kAppendHit = 164;
constexpr int kNextRecord = 170;
constexpr int kCloseTable = 172;
constexpr int kSelectList = 534;
constexpr int kNoFields = 536;
constexpr int kOpenSelection = 540;
constexpr int kOpenLayout = 542;
constexpr int kClearHeaders = 544;
constexpr int kHeaders = 546;
constexpr int kTableProgress = 560;
constexpr int kTableYield = 562;
constexpr int kTableTest = 564;
constexpr int kTableNextRecord = 580;
constexpr int kCloseSelection = 1486;
constexpr int kCloseLayout = 1488;
constexpr int kCloseConnection = 1492;
constexpr int kResetProgress = 1494;
constexpr int kResetPointer = 1496;
constexpr int kDone = 1502;
}  // namespace line

}  // namespace

SearchRun::SearchRun(SearchTarget& target, UiServices& ui, const QString& location)
    : target_(target), ui_(ui), report_(ui, target.dialogParent(), location) {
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
    ui_.yield();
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
        target_.setProgress(percent);
    }
}

bool SearchRun::askUserText() {
    for (;;) {
        const std::optional<QString> answer =
            ui_.promptText(target_.dialogParent(),
                           QStringLiteral("Enter user-specified character(s): "), kAppTitle);
        if (!answer) {
            return false;
        }
        if (!answer->isEmpty()) {
            userText_ = *answer;
            return true;
        }
    }
}

void SearchRun::execute() {
    std::optional<db::Connection> connection;
    db::RecordSet first;
    db::RecordSet second;
    report_.step(100, [&] {
        connection.emplace();
        // While a result's next rows are on their way, the windows keep repainting; a closed
        // window or a stop gives up the wait at once.
        connection->setWaitHook([this] {
            ui_.processEventsWhileWaiting();
            return keepWaiting();
        });
    });

    if (criteria::needsUserText(target_.criterionText())) {
        bool proceed = false;
        report_.step(line::kPrompt, [&] { proceed = askUserText(); });
        if (!proceed) {
            return;  // cancelled: no trace at all
        }
    }
    report_.step(line::kPointer, [&] { target_.pointer().set(MousePointer::Hourglass); });
    report_.step(line::kCompareMode, [&] {
        mode_ = target_.matchCase() ? criteria::CompareMode::CaseSensitive
                                    : criteria::CompareMode::CaseInsensitive;
    });
    if (connection) {
        report_.step(line::kCursorLocation,
                     [&] { connection->setCursorLocation(db::CursorLocation::Client); });
    }
    // The login waits for the server like every statement, so it can be stopped as well.
    target_.showSearching(true);
    const bool opened = connection && report_.step(line::kOpenConnection, [&] {
        connection->open(BuildConnectionString(target_.loginProfile()));
    });
    if (!opened) {
        // Nothing can be searched; a failed run does not end in "Done.".
        target_.showSearching(false);
        target_.setProgress(0);
        target_.pointer().set(MousePointer::Default);
        if (stopRequested_ && !programEnding()) {
            report_.step(line::kDone, [&] {
                ui_.showMessage(target_.dialogParent(), QStringLiteral("Search stopped."),
                                kAppTitle);
            });
        }
        return;
    }

    const Outcome outcome = target_.allTablesChosen() ? searchAllTables(*connection, first)
                                                      : searchOneTable(*connection, first, second);
    // Every hit is in the list before the run says it is done.
    target_.results().publish();
    if (outcome == Outcome::Finished && !programEnding()) {
        commonEnding(*connection, QStringLiteral("Done."));
    } else if (outcome == Outcome::Stopped && !programEnding()) {
        commonEnding(*connection, QStringLiteral("Search stopped."));
    } else if (outcome == Outcome::ConnectionLost) {
        // Reported once; like a failed open, the run does not end in "Done.".
        endWithoutDone(*connection);
    }
}

void SearchRun::endWithoutDone(db::Connection& connection) {
    target_.showSearching(false);
    if (connection.isOpen()) {
        report_.step(line::kCloseConnection, [&] { connection.close(); });
    }
    target_.setProgress(0);
    target_.pointer().set(MousePointer::Default);
}

void SearchRun::commonEnding(db::Connection& connection, const QString& message) {
    report_.step(line::kCloseConnection, [&] { connection.close(); });
    report_.step(line::kResetProgress, [&] { target_.setProgress(0); });
    report_.step(line::kResetPointer, [&] { target_.pointer().set(MousePointer::Default); });
    target_.showSearching(false);
    report_.step(line::kDone, [&] { ui_.showMessage(target_.dialogParent(), message, kAppTitle); });
}

QStringView SearchRun::valueText(db::RecordSet& records, int field, bool* isNull) {
    const db::FieldValue value = records.field(field);
    *isNull = value.isNull;
    if (value.isNull) {
        return QStringView();
    }
    if (size_t(field) >= scratch_.size()) {
        scratch_.resize(size_t(field) + 1);
    }
    return converter_.toText(value.kind, value.text, scratch_[size_t(field)]);
}

SearchRun::Outcome SearchRun::searchAllTables(db::Connection& connection, db::RecordSet& records) {
    ResultsModel& results = target_.results();
    report_.step(line::kAllTablesHeaders, [&] {
        results.clearColumns();
        results.addColumn(QStringLiteral("Results"), 3000);
        results.addColumn(QStringLiteral("Table Name"), 1500);
        results.addColumn(QStringLiteral("Row"), 1500);
        results.addColumn(QStringLiteral("Column"), 1500);
    });
    // The tables as the run starts: the chooser may be refilled for another database while the
    // run processes events, but the run searches, and names, the tables of its own connection.
    // Row 0 is the heading, whatever its text; a table may bear the heading's name.
    QStringList tables;
    report_.step(line::kTableCount, [&] {
        const int count = target_.tableEntryCount();
        for (int index = 1; index < count; ++index) {
            tables << target_.tableEntry(index);
        }
    });
    for (const QString& table : std::as_const(tables)) {
        if (stopRequested_) {
            return Outcome::Stopped;
        }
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
    try {
        records.open(QStringLiteral("select * from ") + quoteIdentifier(table), connection,
                     db::CursorType::Static, db::LockType::Optimistic);
    } catch (const Failure& failure) {
        if (stopRequested_) {
            return Outcome::Stopped;  // the open's wait was given up
        }
        report_.report(line::kOpenTable, failure.description());
        return failure.connectionLost() ? Outcome::ConnectionLost : Outcome::Finished;
    } catch (const std::exception& failure) {
        report_.report(line::kOpenTable, QString::fromLocal8Bit(failure.what()));
        return Outcome::Finished;
    }
    ResultsModel& results = target_.results();
    int at = line::kRecordCount;
    try {
        const qint64 recordCount = records.eof() ? 0 : records.recordCount();
        for (qint64 recordNumber = 1; !records.eof(); ++recordNumber) {
            at = line::kProgress;
            setProgress(recordNumber, recordCount);
            at = line::kYield;
            if (!yield()) {
                records.close();
                return Outcome::Stopped;
            }
            at = line::kCriterion;
            const std::optional<Criterion> criterion = target_.criterion();
            if (criterion) {
                const int fields = records.fieldCount();
                for (int field = 0; field < fields; ++field) {
                    at = line::kTestField;
                    bool isNull = false;
                    const QStringView text = valueText(records, field, &isNull);
                    if (criteria::testValue(*criterion, {isNull, text}, mode_, userText_,
                                            &resultText_)) {
                        at = line::kAppendHit;
                        results.appendRow(
                            {resultText_, table, decimal(recordNumber), decimal(field)});
                    }
                }
            }
            at = line::kNextRecord;
            records.moveNext();
        }
    } catch (const Failure& failure) {
        if (stopRequested_) {
            records.close();
            return Outcome::Stopped;
        }
        report_.report(at, failure.description());
        if (failure.connectionLost()) {
            records.close();
            return Outcome::ConnectionLost;  // every further table would fail the same way
        }
    }
    report_.step(line::kCloseTable, [&] { records.close(); });
    return Outcome::Finished;
}

SearchRun::Outcome SearchRun::searchOneTable(db::Connection& connection, db::RecordSet& selection,
                                             db::RecordSet& layout) {
    QString selectList;
    report_.step(line::kSelectList, [&] {
        for (const QString& field : target_.tickedFields()) {
            selectList += quoteIdentifier(field) + QLatin1Char(',');
        }
    });
    if (selectList.isEmpty()) {
        report_.step(line::kNoFields, [&] {
            connection.close();
            target_.setProgress(0);
            target_.pointer().set(MousePointer::Default);
            target_.showSearching(false);
            ui_.showMessage(target_.dialogParent(), QStringLiteral("No fields selected."),
                            kAppTitle, UiServices::Buttons::Ok, UiServices::Icon::Exclamation);
        });
        return Outcome::Aborted;
    }
    selectList.chop(1);
    const QString table = quoteIdentifier(target_.chosenTable());
    if (!report_.step(line::kOpenSelection, [&] {
            selection.open(
                QStringLiteral("select ") + selectList + QStringLiteral(" from ") + table,
                connection, db::CursorType::Static, db::LockType::Optimistic);
        })) {
        if (stopRequested_) {
            return Outcome::Stopped;
        }
        // Nothing was searched, so the run does not say it is done.
        endWithoutDone(connection);
        return Outcome::Aborted;
    }
    // Only the layout's field names are used, so no row of it is fetched.
    report_.step(line::kOpenLayout, [&] {
        layout.open(QStringLiteral("select * from ") + table + QStringLiteral(" LIMIT 0"),
                    connection, db::CursorType::Static, db::LockType::Optimistic);
    });
    if (stopRequested_) {
        selection.close();
        return Outcome::Stopped;
    }
    ResultsModel& results = target_.results();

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
        report_.step(line::kClearHeaders, [&] { results.clearColumns(); });
        report_.step(line::kHeaders, [&] {
            recordCount = selection.recordCount();
            const DisplayMode display = target_.displayMode();
            if (display == DisplayMode::EntireRow) {
                for (int i = 0; i < selection.fieldCount(); ++i) {
                    results.addColumn(selection.fieldName(i));
                }
            } else if (display == DisplayMode::ExactCells) {
                results.addColumn(QStringLiteral("Results"), 3000);
                results.addColumn(QStringLiteral("Row"), 1500);
                results.addColumn(QStringLiteral("Column"), 1500);
            }
        });
    }

    int at = line::kTableProgress;
    try {
        for (qint64 recordNumber = 1; !selection.eof(); ++recordNumber) {
            at = line::kTableProgress;
            setProgress(recordNumber, recordCount);
            at = line::kTableYield;
            if (!yield()) {
                selection.close();
                layout.close();
                return Outcome::Stopped;
            }
            at = line::kTableTest;
            const DisplayMode display = target_.displayMode();
            if (display == DisplayMode::EntireRow) {
                testEntireRow(selection);
            } else if (display == DisplayMode::ExactCells) {
                testExactCells(selection, recordNumber, layoutColumns);
            }
            at = line::kTableNextRecord;
            selection.moveNext();
        }
    } catch (const Failure& failure) {
        if (stopRequested_) {
            selection.close();
            layout.close();
            return Outcome::Stopped;
        }
        report_.report(at, failure.description());
        if (failure.connectionLost()) {
            selection.close();
            layout.close();
            return Outcome::ConnectionLost;
        }
    }
    report_.step(line::kCloseSelection, [&] { selection.close(); });
    report_.step(line::kCloseLayout, [&] { layout.close(); });
    return Outcome::Finished;
}

void SearchRun::testExactCells(db::RecordSet& selection, qint64 recordNumber,
                               const std::vector<QString>& layoutColumns) {
    const std::optional<Criterion> criterion = target_.criterion();
    if (!criterion) {
        return;
    }
    const int fields = selection.fieldCount();
    for (int field = 0; field < fields; ++field) {
        bool isNull = false;
        const QStringView text = valueText(selection, field, &isNull);
        if (criteria::testValue(*criterion, {isNull, text}, mode_, userText_, &resultText_)) {
            target_.results().appendRow(
                {resultText_, decimal(recordNumber), layoutColumns[size_t(field)]});
        }
    }
}

// A "containing" criterion hits a record when any selected field passes it; a "not containing"
// one when no selected field passes its containing partner.
void SearchRun::testEntireRow(db::RecordSet& selection) {
    const std::optional<Criterion> criterion = target_.criterion();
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
        anyPasses = criteria::testValue(test, {isNull, text}, mode_, userText_, nullptr);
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
    target_.results().appendRow(cells);
}

}  // namespace fs
