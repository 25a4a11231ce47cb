#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/results/RowKey.h"
#include "core/search/NarrowedSelect.h"

namespace fs {

class HitSink;
class TableCatalog;
namespace db {
class RecordSet;
}

// Which columns name the rows of a table's hits. A key's columns are read once more after the
// fields searched (see NarrowedSelect); values name a row by the fields themselves and by the
// `added` columns read after them, all sent whole.
struct NamingPlan {
    QStringList columns;  // unquoted
    bool byKey = false;   // see RowNaming
    QStringList added;    // without a key: the table's other columns, for a one-table search

    // How many of a result's last fields are read for the naming alone.
    qsizetype trailing() const { return byKey ? columns.size() : added.size(); }
};

// For a statement that reads every column, `read`: the key when it is among them, else all of
// them.
NamingPlan planForAllColumns(const TableCatalog& catalog, const QString& table,
                             const QStringList& read);
// For the one-table search of `fields`. The key's columns are read as well unless that could
// change the order the server reads the rows in, and so the row numbers: adding columns to a
// statement without WHERE or ORDER BY can only turn a scan of an index that covers the fields
// into a scan of another index or of the table. Where that could happen, or the key is not
// known, the rows are named by the values of the fields themselves.
NamingPlan planForFields(const TableCatalog& catalog, const QString& table,
                         const QStringList& fields);

// Marks the plan's columns among `columns`, so narrowing sends their values whole.
void markNamingColumns(std::vector<TableColumn>& columns, const NamingPlan& plan);

// Names the rows of one table's hits with the values of the current record, made once for each
// record that has a hit and handed to the sink with its hits.
class RowNamer {
public:
    // A row whose literals would be longer than this is not named (its key is not kept).
    static constexpr qsizetype kMaxLiterals = 64 * 1024;

    RowNamer() = default;  // names no row
    // `table` of `database` (empty: the session's); a key's columns are the last of `records`'
    // fields, values are looked up among them by name. A plan without columns (nothing known of
    // the table) names rows by every field read; one whose columns the result does not have as
    // planned names none.
    RowNamer(HitSink& sink, const QString& database, const QString& table, const NamingPlan& plan,
             const db::RecordSet& records);
    // The fields of the records the search tests: those before the ones read for the naming.
    int searchedFields() const { return searched_; }

    // The key of record `record`, the current one of `records`.
    const RowKey& keyOf(db::RecordSet& records, qint64 record);

private:
    HitSink* sink_ = nullptr;
    std::optional<RowNaming> pending_;  // handed to the sink with the first hit
    std::vector<int> fields_;
    int searched_ = 0;
    QString literals_;
    bool byKey_ = false;
    std::vector<QStringView> texts_;  // the key's server texts, for RowKey::texts
    RowKey key_;
};

}  // namespace fs
