/*
 * Reads one table either through the narrowed statement a Narrowing builds or through the plain
 * statement, and switches between them when the options change. prepare() builds the statement
 * text and keeps a narrowed select pending in prepared_. settle() must follow once the record set
 * has opened that statement: it checks the result against the catalog and either promotes the
 * select to select_ or reopens the plain statement. open() runs both halves. follow() reopens
 * under new options and passes over the records already tested.
 */
#include "core/search/NarrowedTable.h"

#include <utility>

#include "core/db/RecordSet.h"

namespace fs {

NarrowedTable::NarrowedTable(const Narrowing* narrowing,
                             std::optional<std::vector<TableColumn>> columns, QString plainList,
                             QString table, std::vector<TableColumn> key)
    : narrowing_(narrowing),
      columns_(std::move(columns)),
      plainList_(std::move(plainList)),
      table_(std::move(table)),
      key_(std::move(key)) {
    // The key columns are appended under names of their own; without columns, no field names are
    // known for plainKeyList to avoid, so an empty field list is passed.
    plainList_ += plainKeyList(columns_ ? *columns_ : std::vector<TableColumn>(), key_);
}

void NarrowedTable::open(const NarrowingOptions& options, db::RecordSet& records,
                         db::Connection& connection) {
    records.open(prepare(options), connection, db::RecordSet::Counting::Now);
    settle(records, connection);
}

const QString& NarrowedTable::prepare(const NarrowingOptions& options) {
    // Both are cleared so that a select left from an earlier statement is never checked against,
    // or applied to, this one.
    select_.reset();
    prepared_.reset();
    if (narrowing_ && columns_) {
        NarrowedSelect select = narrowing_->select(*columns_, options, key_);
        if (select.narrowed()) {
            statement_ =
                QStringLiteral("select ") + select.selectList() + QStringLiteral(" from ") + table_;
            prepared_ = std::move(select);
            return statement_;
        }
    }
    statement_ = QStringLiteral("select ") + plainList_ + QStringLiteral(" from ") + table_;
    return statement_;
}

void NarrowedTable::settle(db::RecordSet& records, db::Connection& connection) {
    if (!prepared_) {
        return;  // the plain statement is exact
    }
    // exchange empties prepared_, so a second settle() returns at once on the plain path.
    std::optional<NarrowedSelect> select = std::exchange(prepared_, std::nullopt);
    if (select->describes(records)) {
        select_ = std::move(select);
        return;
    }
    // The catalog did not describe what the server sends: the plain statement is exact.
    columns_.reset();
    statement_ = QStringLiteral("select ") + plainList_ + QStringLiteral(" from ") + table_;
    records.open(statement_, connection, db::RecordSet::Counting::Now);
}

bool NarrowedTable::follow(const NarrowingOptions& options, qint64 recordNumber,
                           db::RecordSet& records, db::Connection& connection,
                           const std::function<bool()>& keepGoing) {
    // Without a narrowed select the plain statement is read, and it is exact under any options.
    if (!select_ || select_->serves(options)) {
        return true;
    }
    open(options, records, connection);
    // After open() the set stands on record 1, so recordNumber - 1 moves reach the record to test;
    // for recordNumber 3 it moves twice.
    for (qint64 passed = 1; passed < recordNumber && !records.eof(); ++passed) {
        if (!keepGoing()) {
            return false;
        }
        records.moveNext();
    }
    return true;
}

}  // namespace fs
