#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

#include "core/search/NarrowedSelect.h"

namespace fs {

class TableCatalog;
namespace db {
class Connection;
}

// A large InnoDB table read as consecutive ranges of its primary key, each range on a session of
// its own, so that several of the server's threads evaluate one table at once. A scan of an
// InnoDB table reads its rows in primary-key order, and so does a range scan of the key; the
// ranges split that order at bounds of the key's first column, so their rows one after the
// other are the rows of the one plain statement in its order, and a hit's row number is the
// rows of the earlier ranges plus its place in its own. (A range of the first column of a
// composite key holds all the rows with those first values, which are adjacent in key order.)
struct RangedKey {
    TableColumn column;  // the primary key's first column
    qint64 estimatedRows = 0;
};

// Rows a range holds, about: its rows, narrowed or not, fit in what a statement sent ahead of its
// turn may buffer (see db::RowStream), so the server reads a range to its end while the ranges
// before it are tested.
inline constexpr qint64 kRowsPerRange = 25000;

// The key `table` can be read in ranges of, when a statement reading its columns `read` would
// scan its clustered index: an InnoDB base table, not partitioned, with a primary key whose first
// column is rangeable, no other index that covers `read` (the server could scan that one instead,
// in its order), and about twice `rowsPerRange` rows or more. Nullopt: one statement reads it.
std::optional<RangedKey> rangedKeyOf(const TableCatalog& catalog, const QString& table,
                                     const QStringList& read, qint64 rowsPerRange);

// The conditions (" WHERE ...") of the ranges `bounds` split `column` (quoted) into, in order:
// up to the first bound, between each two, and after the last, so together they leave out no
// row and hold none twice. The bounds are literals in increasing order.
QStringList rangeConditions(const QString& column, const QStringList& bounds);

// Up to `ranges - 1` integers spread evenly between `least` and `greatest` (the texts of the
// column's least and greatest values), in increasing order; none when either is no integer.
QStringList evenIntegerBounds(QStringView least, QStringView greatest, qint64 ranges);

// The bounds of `key`'s ranges in `table` (qualified and quoted). An integer column's are spread
// evenly between its least and greatest values, read with one statement; any other's come from
// a pass over the key, each bound the value `rowsPerRange` rows after the one before (the server
// scans the key; one short row comes back per range). `keepGoing` is asked between statements.
// Throws db::Error.
QStringList readBounds(db::Connection& connection, const QString& table, const RangedKey& key,
                       qint64 rowsPerRange, const std::function<bool()>& keepGoing);

}  // namespace fs
