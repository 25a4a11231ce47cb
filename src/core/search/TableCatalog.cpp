#include "core/search/TableCatalog.h"

#include <algorithm>
#include <map>

#include "core/db/Connection.h"
#include "core/db/RecordSet.h"
#include "core/db/SqlText.h"

namespace fs {

std::optional<ValueKind> kindOfDataType(const QString& dataType, const QString& charset) {
    static const QHash<QString, ValueKind> kinds = {
        {"tinyint", ValueKind::Integer},    {"smallint", ValueKind::Integer},
        {"mediumint", ValueKind::Integer},  {"int", ValueKind::Integer},
        {"bigint", ValueKind::Integer},     {"year", ValueKind::Integer},
        {"decimal", ValueKind::Decimal},    {"float", ValueKind::Real},
        {"double", ValueKind::Real},        {"date", ValueKind::Date},
        {"time", ValueKind::Time},          {"datetime", ValueKind::DateTime},
        {"timestamp", ValueKind::DateTime}, {"bit", ValueKind::Bit},
        {"binary", ValueKind::Binary},      {"varbinary", ValueKind::Binary},
        {"tinyblob", ValueKind::Binary},    {"blob", ValueKind::Binary},
        {"mediumblob", ValueKind::Binary},  {"longblob", ValueKind::Binary},
    };
    static const QStringList texts = {"char",       "varchar",  "tinytext", "text",
                                      "mediumtext", "longtext", "enum",     "set"};
    const QString type = dataType.toLower();
    if (texts.contains(type)) {
        // A text in the binary character set arrives as bytes.
        if (charset.isEmpty()) {
            return std::nullopt;
        }
        return charset == u"binary" ? ValueKind::Binary : ValueKind::Text;
    }
    const auto found = kinds.constFind(type);
    return found == kinds.constEnd() ? std::nullopt : std::optional(*found);
}

void TableCatalog::read(db::Connection& connection, const std::optional<QString>& table,
                        const QString& database) {
    tables_.clear();
    keys_.clear();
    // Invisible columns are not part of `select *`; the name is compared exactly afterwards, as
    // the catalog's collation ignores case. In brackets, the query is read whole (it is small),
    // and, as every statement here, without a row count beside it: that second, concurrent
    // evaluation of information_schema would cost as much again, and MariaDB 10.11 was seen to
    // crash dropping the temporary table of one of the two.
    const QString schema =
        database.isEmpty() ? QStringLiteral("DATABASE()") : utf8Literal(database);
    QString statement = QStringLiteral(
        "(SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, CHARACTER_SET_NAME, ORDINAL_POSITION "
        "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ");
    statement += schema;
    statement += QStringLiteral(" AND EXTRA NOT LIKE '%INVISIBLE%'");
    if (table) {
        statement += QStringLiteral(" AND TABLE_NAME = ") + utf8Literal(*table);
    }
    statement += u')';
    db::RecordSet rows;
    rows.open(statement, connection);
    QHash<QString, std::vector<std::pair<qint64, TableColumn>>> read;
    for (; !rows.eof(); rows.moveNext()) {
        const QString name = rows.field(0).text.toString();
        if (table && name != *table) {
            continue;
        }
        TableColumn column;
        column.name = rows.field(1).text.toString();
        const std::optional<ValueKind> kind =
            kindOfDataType(rows.field(2).text.toString(), rows.field(3).text.toString());
        column.known = kind.has_value();
        const QString charset = rows.field(3).text.toString().toLower();
        column.utf8Bytes = column.known && kind == ValueKind::Text &&
                           (charset == u"utf8mb4" || charset == u"utf8mb3" || charset == u"utf8" ||
                            charset == u"ascii");
        column.kind = kind.value_or(ValueKind::Text);
        static const QStringList rangeable = {"tinyint", "smallint", "mediumint", "int",  "bigint",
                                              "decimal", "date",     "datetime",  "time", "char",
                                              "varchar", "binary",   "varbinary"};
        column.rangeable = rangeable.contains(rows.field(2).text.toString().toLower());
        read[name].emplace_back(rows.field(4).text.toLongLong(), std::move(column));
    }
    for (auto it = read.begin(); it != read.end(); ++it) {
        auto& columns = it.value();
        std::sort(columns.begin(), columns.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<TableColumn>& ordered = tables_[it.key()];
        for (auto& [position, column] : columns) {
            ordered.push_back(std::move(column));
        }
    }
    // A login with rights on some columns of a table only sees those in the catalog, while
    // `select *` would fail for the others: such a table keeps its plain statement, so it fails
    // (and is reported) as it would without narrowing.
    db::RecordSet partial;
    partial.open(QStringLiteral("(SELECT DISTINCT TABLE_NAME FROM "
                                "information_schema.COLUMN_PRIVILEGES WHERE TABLE_SCHEMA = ") +
                     schema + u')',
                 connection);
    for (; !partial.eof(); partial.moveNext()) {
        tables_.remove(partial.field(0).text.toString());
    }
    readKeys(connection, table, schema);
    readKinds(connection, table, schema);
}

// The keys name the rows of hits; the other indexes and the engine tell whether reading the key
// as well could change the order the rows come in, and whether a table can be read in ranges of
// its primary key.
void TableCatalog::readKeys(db::Connection& connection, const std::optional<QString>& table,
                            const QString& schema) {
    QString statement = QStringLiteral(
        "(SELECT TABLE_NAME, INDEX_NAME, NON_UNIQUE, COLUMN_NAME, SUB_PART, NULLABLE, INDEX_TYPE, "
        "SEQ_IN_INDEX "
        "FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = ");
    statement += schema;
    if (table) {
        statement += QStringLiteral(" AND TABLE_NAME = ") + utf8Literal(*table);
    }
    // Each index's columns are put in their order here, however the rows interleave: an ORDER BY
    // would have the server sort the rows of every index in the database.
    statement += u')';
    // The positions in each index of the columns placed so far, in order.
    std::map<std::pair<QString, QString>, std::vector<qint64>> placed;
    db::RecordSet rows;
    rows.open(statement, connection);
    for (; !rows.eof(); rows.moveNext()) {
        const QString name = rows.field(0).text.toString();
        if (!tables_.contains(name) || (table && name != *table)) {
            continue;
        }
        std::vector<TableIndex>& indexes = keys_[name].indexes;
        const QString index = rows.field(1).text.toString();
        auto found = std::find_if(indexes.begin(), indexes.end(),
                                  [&](const TableIndex& known) { return known.name == index; });
        if (found == indexes.end()) {
            TableIndex added;
            added.name = index;
            added.unique = rows.field(2).text == u"0";
            added.scannable = rows.field(6).text.compare(u"BTREE", Qt::CaseInsensitive) == 0;
            indexes.push_back(std::move(added));
            found = indexes.end() - 1;
        }
        const QString column = rows.field(3).text.toString();
        std::vector<qint64>& positions = placed[{name, index}];
        const qint64 position = rows.field(7).text.toLongLong();
        const auto at = std::upper_bound(positions.begin(), positions.end(), position);
        found->columns.insert(at - positions.begin(), column);
        positions.insert(at, position);
        if (!rows.field(4).isNull) {
            found->prefixed << column;
        }
        found->notNull = found->notNull && rows.field(5).text.isEmpty();
    }
    for (auto it = tables_.cbegin(); it != tables_.cend(); ++it) {
        keys_[it.key()];  // a known table without keys has none
    }
}

void TableCatalog::readKinds(db::Connection& connection, const std::optional<QString>& table,
                             const QString& schema) {
    if (table && !tables_.contains(*table)) {
        return;
    }
    QString statement = QStringLiteral(
        "(SELECT ENGINE, TABLE_TYPE, TABLE_NAME, TABLE_ROWS, CREATE_OPTIONS "
        "FROM information_schema.TABLES "
        "WHERE TABLE_SCHEMA = ");
    statement += schema;
    if (table) {
        statement += QStringLiteral(" AND TABLE_NAME = ") + utf8Literal(*table);
    }
    statement += u')';
    for (auto it = keys_.begin(); it != keys_.end(); ++it) {
        it->view = true;  // unless it is listed as a base table
    }
    db::RecordSet kind;
    kind.open(statement, connection);
    for (; !kind.eof(); kind.moveNext()) {
        const auto found = keys_.find(kind.field(2).text.toString());
        if (found == keys_.end()) {
            continue;  // not known, or the same name in another case
        }
        TableKeys& keys = *found;
        keys.view = kind.field(1).text != u"BASE TABLE";
        keys.primaryInEveryIndex = kind.field(0).text.compare(u"InnoDB", Qt::CaseInsensitive) == 0;
        const db::FieldValue rows = kind.field(3);
        keys.estimatedRows = rows.isNull ? -1 : rows.text.toLongLong();
        keys.partitioned = kind.field(4).text.contains(u"partitioned", Qt::CaseInsensitive);
    }
}

bool covers(const TableIndex& index, const TableKeys& keys, const QStringList& names) {
    if (!index.scannable) {
        return false;
    }
    QStringList whole;
    for (const QString& column : index.columns) {
        if (!index.prefixed.contains(column)) {
            whole << column;
        }
    }
    if (keys.primaryInEveryIndex) {
        for (const TableIndex& primary : keys.indexes) {
            if (primary.name == u"PRIMARY") {
                for (const QString& column : primary.columns) {
                    if (!primary.prefixed.contains(column)) {
                        whole << column;
                    }
                }
            }
        }
    }
    return std::all_of(names.begin(), names.end(),
                       [&](const QString& name) { return whole.contains(name); });
}

QStringList TableCatalog::rowKey(const QString& table) const {
    const TableKeys* known = keys(table);
    if (!known) {
        return {};
    }
    for (const TableIndex& index : known->indexes) {
        if (index.name == u"PRIMARY") {
            return index.columns;
        }
    }
    for (const TableIndex& index : known->indexes) {
        if (index.unique && index.notNull) {
            return index.columns;
        }
    }
    return {};
}

const TableKeys* TableCatalog::keys(const QString& table) const {
    const auto found = keys_.constFind(table);
    return found == keys_.constEnd() ? nullptr : &*found;
}

const std::vector<TableColumn>* TableCatalog::columns(const QString& table) const {
    const auto found = tables_.constFind(table);
    return found == tables_.constEnd() ? nullptr : &*found;
}

std::optional<std::vector<TableColumn>> TableCatalog::columns(const QString& table,
                                                              const QStringList& fields) const {
    const std::vector<TableColumn>* all = columns(table);
    if (!all) {
        return std::nullopt;
    }
    std::vector<TableColumn> chosen;
    for (const QString& field : fields) {
        const auto found = std::find_if(all->begin(), all->end(),
                                        [&](const TableColumn& c) { return c.name == field; });
        if (found == all->end()) {
            return std::nullopt;
        }
        chosen.push_back(*found);
    }
    return chosen;
}

}  // namespace fs
