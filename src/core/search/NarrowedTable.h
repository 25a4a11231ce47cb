#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/search/NarrowedSelect.h"

namespace fs {

namespace db {
class Connection;
class RecordSet;
}  // namespace db

// One table's records read through a statement narrowed for the options in force. The options
// are read again for every record; when they change to ones the open statement does not serve,
// the rest of the table is read again through a statement narrowed for them: the same statement
// shape, so the same access path and order, with the records already tested passed over on the
// client (no OFFSET, which would let the server choose another plan).
class NarrowedTable {
public:
    // `plainList` is what the plain statement selects ("*" or the chosen fields; the `key`
    // columns follow, see NarrowedSelect), `table` the quoted table name; without `narrowing` or
    // `columns` every statement is the plain one. A key needs `columns`, for names of its own.
    NarrowedTable(const Narrowing* narrowing, std::optional<std::vector<TableColumn>> columns,
                  QString plainList, QString table, std::vector<TableColumn> key = {});

    // Opens the table for `options`, on its first record; throws db::Error.
    void open(const NarrowingOptions& options, db::RecordSet& records, db::Connection& connection);
    // open() in two halves, for a statement sent ahead of its turn: the statement for `options`,
    // then, once the record set has opened it, the check that the server sends what the catalog
    // promised (if not, the plain statement is read instead; throws db::Error).
    const QString& prepare(const NarrowingOptions& options);
    void settle(db::RecordSet& records, db::Connection& connection);
    // Before record `recordNumber` (from 1) is tested under `options`. False when `keepGoing`
    // said stop while records were passed over. Throws db::Error.
    bool follow(const NarrowingOptions& options, qint64 recordNumber, db::RecordSet& records,
                db::Connection& connection, const std::function<bool()>& keepGoing);

    // The statement the open record set reads.
    const QString& statement() const { return statement_; }

private:
    const Narrowing* narrowing_;
    std::optional<std::vector<TableColumn>> columns_;
    QString plainList_;
    QString table_;
    std::vector<TableColumn> key_;
    std::optional<NarrowedSelect> select_;    // none: the plain statement
    std::optional<NarrowedSelect> prepared_;  // prepared, not yet settled
    QString statement_;
};

}  // namespace fs
