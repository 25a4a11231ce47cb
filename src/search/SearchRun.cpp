#include "search/SearchRun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QTreeWidget>
#include <optional>

#include "connection/LoginAccess.h"
#include "connection/SqlText.h"
#include "connection/TableDiscovery.h"
#include "platform/UiServices.h"
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"
#include "results/ResultsModel.h"
#include "search/Form2.h"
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

SearchRun::SearchRun(Form2& window)
    : window_(window),
      report_(window.context().ui, &window, QStringLiteral("Form2.PushButton1_Click")) {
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
    window_.context().ui.yield();
    return !programEnding();
}

void SearchRun::setProgress(qint64 recordNumber, qint64 recordCount) {
    if (recordCount == 0) {
        return;
    }
    const int percent = qRound(double(recordNumber) / double(recordCount) * 100.0);
    if (percent != lastProgress_) {
        lastProgress_ = percent;
        window_.ProgressBar1->setValue(percent);
    }
}

bool SearchRun::askUserText() {
    for (;;) {
        const std::optional<QString> answer = window_.context().ui.promptText(
            &window_, QStringLiteral("Enter user-specified character(s): "), kAppTitle);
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
        // While a result's next rows are on their way, the windows keep repainting.
        connection->setWaitHook([this] { window_.context().ui.processEvents(); });
    });

    if (criteria::needsUserText(window_.Combo1->currentText())) {
        bool proceed = false;
        report_.step(line::kPrompt, [&] { proceed = askUserText(); });
        if (!proceed) {
            return;  // cancelled: no trace at all
        }
    }
    report_.step(line::kPointer, [&] { window_.pointer().set(MousePointer::Hourglass); });
    report_.step(line::kCompareMode, [&] {
        mode_ = window_.Check3->checkState() == Qt::Checked
                    ? criteria::CompareMode::CaseSensitive
                    : criteria::CompareMode::CaseInsensitive;
    });
    if (connection) {
        report_.step(line::kCursorLocation,
                     [&] { connection->setCursorLocation(db::CursorLocation::Client); });
    }
    const bool opened = connection && report_.step(line::kOpenConnection, [&] {
        connection->open(BuildConnectionString(window_.login().profile()));
    });
    if (!opened) {
        // Nothing can be searched; a failed run does not end in "Done.".
        window_.ProgressBar1->setValue(0);
        window_.pointer().set(MousePointer::Default);
        return;
    }

    const Outcome outcome = window_.Combo2->currentText() == kSearchAllTables
                                ? searchAllTables(*connection, first)
                                : searchOneTable(*connection, first, second);
    // Every hit is in the list before the run says it is done.
    window_.results().publish();
    if (outcome == Outcome::Finished) {
        commonEnding(*connection);
    } else if (outcome == Outcome::ConnectionLost) {
        // Reported once; like a failed open, the run does not end in "Done.".
        window_.ProgressBar1->setValue(0);
        window_.pointer().set(MousePointer::Default);
    }
}

void SearchRun::commonEnding(db::Connection& connection) {
    report_.step(line::kCloseConnection, [&] { connection.close(); });
    report_.step(line::kResetProgress, [&] { window_.ProgressBar1->setValue(0); });
    report_.step(line::kResetPointer, [&] { window_.pointer().set(MousePointer::Default); });
    report_.step(line::kDone, [&] {
        window_.context().ui.showMessage(&window_, QStringLiteral("Done."), kAppTitle);
    });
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
    ResultsModel& results = window_.results();
    report_.step(line::kAllTablesHeaders, [&] {
        results.clearColumns();
        results.addColumn(QStringLiteral("Results"), 3000);
        results.addColumn(QStringLiteral("Table Name"), 1500);
        results.addColumn(QStringLiteral("Row"), 1500);
        results.addColumn(QStringLiteral("Column"), 1500);
    });
    int tableCount = 0;
    report_.step(line::kTableCount, [&] { tableCount = window_.Combo2->count(); });
    for (int tableIndex = 1; tableIndex <= tableCount; ++tableIndex) {
        const QString entry = window_.Combo2->itemText(tableIndex - 1);
        if (entry == kSearchAllTables) {
            continue;
        }
        const Outcome outcome = searchTable(entry, tableIndex, connection, records);
        if (outcome != Outcome::Finished) {
            return outcome;
        }
    }
    return Outcome::Finished;
}

// One table of the all-tables search. A table that cannot be opened or read is reported once;
// the search goes on with the next table.
SearchRun::Outcome SearchRun::searchTable(const QString& entry, int tableIndex,
                                          db::Connection& connection, db::RecordSet& records) {
    try {
        records.open(QStringLiteral("select * from ") + quoteIdentifier(entry), connection,
                     db::CursorType::Static, db::LockType::Optimistic);
    } catch (const Failure& failure) {
        report_.report(line::kOpenTable, failure.description());
        return failure.connectionLost() ? Outcome::ConnectionLost : Outcome::Finished;
    } catch (const std::exception& failure) {
        report_.report(line::kOpenTable, QString::fromLocal8Bit(failure.what()));
        return Outcome::Finished;
    }
    ResultsModel& results = window_.results();
    int at = line::kRecordCount;
    try {
        const qint64 recordCount = records.eof() ? 0 : records.recordCount();
        for (qint64 recordNumber = 1; !records.eof(); ++recordNumber) {
            at = line::kProgress;
            setProgress(recordNumber, recordCount);
            at = line::kYield;
            if (!yield()) {
                return Outcome::Aborted;
            }
            at = line::kCriterion;
            const std::optional<Criterion> criterion =
                criteria::criterionFromText(window_.Combo1->currentText());
            if (criterion) {
                const int fields = records.fieldCount();
                for (int field = 0; field < fields; ++field) {
                    at = line::kTestField;
                    bool isNull = false;
                    const QStringView text = valueText(records, field, &isNull);
                    if (criteria::testValue(*criterion, {isNull, text}, mode_, userText_,
                                            &resultText_)) {
                        at = line::kAppendHit;
                        results.appendRow({resultText_, window_.Combo2->itemText(tableIndex - 1),
                                           decimal(recordNumber), decimal(field)});
                    }
                }
            }
            at = line::kNextRecord;
            records.moveNext();
        }
    } catch (const Failure& failure) {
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
        const int items = window_.ListView2->topLevelItemCount();
        for (int i = 0; i < items; ++i) {
            const QTreeWidgetItem* item = window_.ListView2->topLevelItem(i);
            if (item->checkState(0) == Qt::Checked) {
                selectList += quoteIdentifier(item->text(0)) + QLatin1Char(',');
            }
        }
    });
    if (selectList.isEmpty()) {
        report_.step(line::kNoFields, [&] {
            connection.close();
            window_.ProgressBar1->setValue(0);
            window_.pointer().set(MousePointer::Default);
            window_.context().ui.showMessage(&window_, QStringLiteral("No fields selected."),
                                             kAppTitle, UiServices::Buttons::Ok,
                                             UiServices::Icon::Exclamation);
        });
        return Outcome::Aborted;
    }
    selectList.chop(1);
    const QString table = quoteIdentifier(window_.Combo2->currentText());
    if (!report_.step(line::kOpenSelection, [&] {
            selection.open(
                QStringLiteral("select ") + selectList + QStringLiteral(" from ") + table,
                connection, db::CursorType::Static, db::LockType::Optimistic);
        })) {
        return Outcome::Finished;  // nothing to walk: straight to the common ending
    }
    // Only the layout's field names are used, so no row of it is fetched.
    report_.step(line::kOpenLayout, [&] {
        layout.open(QStringLiteral("select * from ") + table + QStringLiteral(" LIMIT 0"),
                    connection, db::CursorType::Static, db::LockType::Optimistic);
    });
    ResultsModel& results = window_.results();
    report_.step(line::kClearHeaders, [&] { results.clearColumns(); });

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

    qint64 recordCount = 0;
    if (!selection.eof()) {
        report_.step(line::kHeaders, [&] {
            recordCount = selection.recordCount();
            if (window_.Option1->isChecked()) {
                for (int i = 0; i < selection.fieldCount(); ++i) {
                    results.addColumn(selection.fieldName(i));
                }
            } else if (window_.Option2->isChecked()) {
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
                return Outcome::Aborted;
            }
            at = line::kTableTest;
            if (window_.Option1->isChecked()) {
                testEntireRow(selection);
            } else if (window_.Option2->isChecked()) {
                testExactCells(selection, recordNumber, layoutColumns);
            }
            at = line::kTableNextRecord;
            selection.moveNext();
        }
    } catch (const Failure& failure) {
        report_.report(at, failure.description());
    }
    report_.step(line::kCloseSelection, [&] { selection.close(); });
    report_.step(line::kCloseLayout, [&] { layout.close(); });
    return Outcome::Finished;
}

void SearchRun::testExactCells(db::RecordSet& selection, qint64 recordNumber,
                               const std::vector<QString>& layoutColumns) {
    const std::optional<Criterion> criterion =
        criteria::criterionFromText(window_.Combo1->currentText());
    if (!criterion) {
        return;
    }
    const int fields = selection.fieldCount();
    for (int field = 0; field < fields; ++field) {
        bool isNull = false;
        const QStringView text = valueText(selection, field, &isNull);
        if (criteria::testValue(*criterion, {isNull, text}, mode_, userText_, &resultText_)) {
            window_.results().appendRow(
                {resultText_, decimal(recordNumber), layoutColumns[size_t(field)]});
        }
    }
}

// A "containing" criterion hits a record when any selected field passes it; a "not containing"
// one when no selected field passes its containing partner.
void SearchRun::testEntireRow(db::RecordSet& selection) {
    const std::optional<Criterion> criterion =
        criteria::criterionFromText(window_.Combo1->currentText());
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
    window_.results().appendRow(cells);
}

}  // namespace fs
