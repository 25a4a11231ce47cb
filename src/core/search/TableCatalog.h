#pragma once

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "core/search/NarrowedSelect.h"

namespace fs {

namespace db {
class Connection;
}

// An index of a table as information_schema.STATISTICS lists it.
struct TableIndex {
    QString name;
    bool unique = false;
    bool notNull = true;    // all its columns are NOT NULL
    bool scannable = true;  // a B-tree, whose scan can stand in for reading the table
    QStringList columns;    // in the index's order
    QStringList prefixed;   // those of them it holds only a prefix of
};

// What decides how the rows of a table can be named and read.
struct TableKeys {
    std::vector<TableIndex> indexes;
    bool view = false;
    // The engine keeps the primary key's columns in every index (InnoDB), and its rows in the
    // primary key's order: a scan of the table reads them in that order.
    bool primaryInEveryIndex = false;
    // The server's estimate of its rows (information_schema.TABLES), -1 when it has none.
    qint64 estimatedRows = -1;
    // Its rows are kept in partitions, which a scan reads one after the other.
    bool partitioned = false;
};

// Whether a scan of `index` alone reads every column of `names`.
bool covers(const TableIndex& index, const TableKeys& keys, const QStringList& names);

// The columns of one database's tables as information_schema describes them, read with
// one statement for a whole run, so narrowing a table's statement costs no round trip of its own.
class TableCatalog {
public:
    // Reads the columns, indexes, engine, kind and row estimate of every table of `database`
    // (empty: the login's own), or of `table` alone; throws db::Error.
    void read(db::Connection& connection, const std::optional<QString>& table,
              const QString& database = QString());

    // The columns `select *` reads from `table`, in order; null when the catalog does not know
    // the table.
    const std::vector<TableColumn>* columns(const QString& table) const;
    // The columns named by `fields`, in that order; nullopt unless every one is known.
    std::optional<std::vector<TableColumn>> columns(const QString& table,
                                                    const QStringList& fields) const;

    // The columns of the primary key of `table`, else of its first unique key of NOT NULL
    // columns; empty when it has none (or is not known).
    QStringList rowKey(const QString& table) const;
    // Its indexes; null when the table is not known.
    const TableKeys* keys(const QString& table) const;

private:
    void readKeys(db::Connection& connection, const std::optional<QString>& table,
                  const QString& schema);
    void readKinds(db::Connection& connection, const std::optional<QString>& table,
                   const QString& schema);

    QHash<QString, std::vector<TableColumn>> tables_;
    QHash<QString, TableKeys> keys_;
};

// The kind of value a column of information_schema's DATA_TYPE and CHARACTER_SET_NAME delivers;
// nullopt for a type this code does not know.
std::optional<ValueKind> kindOfDataType(const QString& dataType, const QString& charset);

}  // namespace fs
