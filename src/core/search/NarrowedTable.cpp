#include "core/search/NarrowedTable.h"

#include "core/db/RecordSet.h"

namespace fs {

NarrowedTable::NarrowedTable(const Narrowing* narrowing,
                             std::optional<std::vector<TableColumn>> columns, QString plainList,
                             QString table)
    : narrowing_(narrowing),
      columns_(std::move(columns)),
      plainList_(std::move(plainList)),
      table_(std::move(table)) {}

void NarrowedTable::open(const NarrowingOptions& options, db::RecordSet& records,
                         db::Connection& connection) {
    select_.reset();
    if (narrowing_ && columns_) {
        NarrowedSelect select = narrowing_->select(*columns_, options);
        if (select.narrowed()) {
            statement_ =
                QStringLiteral("select ") + select.selectList() + QStringLiteral(" from ") + table_;
            records.open(statement_, connection);
            if (select.describes(records)) {
                select_ = std::move(select);
                return;
            }
            // The catalog did not describe what the server sends: the plain statement is exact.
            columns_.reset();
        }
    }
    statement_ = QStringLiteral("select ") + plainList_ + QStringLiteral(" from ") + table_;
    records.open(statement_, connection);
}

bool NarrowedTable::follow(const NarrowingOptions& options, qint64 recordNumber,
                           db::RecordSet& records, db::Connection& connection,
                           const std::function<bool()>& keepGoing) {
    if (!select_ || select_->serves(options)) {
        return true;
    }
    open(options, records, connection);
    for (qint64 passed = 1; passed < recordNumber && !records.eof(); ++passed) {
        if (!keepGoing()) {
            return false;
        }
        records.moveNext();
    }
    return true;
}

}  // namespace fs
