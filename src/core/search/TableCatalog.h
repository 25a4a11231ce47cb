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

// The columns of one database's tables as information_schema describes them, read with
// one statement for a whole run, so narrowing a table's statement costs no round trip of its own.
class TableCatalog {
public:
    // Reads the columns of every table, or of `table` alone, of `database` (empty: the login's
    // own); throws db::Error.
    void read(db::Connection& connection, const std::optional<QString>& table,
              const QString& database = QString());

    // The columns `select *` reads from `table`, in order; null when the catalog does not know
    // the table.
    const std::vector<TableColumn>* columns(const QString& table) const;
    // The columns named by `fields`, in that order; nullopt unless every one is known.
    std::optional<std::vector<TableColumn>> columns(const QString& table,
                                                    const QStringList& fields) const;

private:
    QHash<QString, std::vector<TableColumn>> tables_;
};

// The kind of value a column of information_schema's DATA_TYPE and CHARACTER_SET_NAME delivers;
// nullopt for a type this code does not know.
std::optional<ValueKind> kindOfDataType(const QString& dataType, const QString& charset);

}  // namespace fs
