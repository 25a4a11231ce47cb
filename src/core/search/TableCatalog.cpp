#include "core/search/TableCatalog.h"

#include <algorithm>

#include "core/db/Connection.h"
#include "core/db/RecordSet.h"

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
    // Invisible columns are not part of `select *`; the name is compared exactly afterwards, as
    // the catalog's collation ignores case. In brackets, the query is read whole without the row
    // count a record set sends beside a plain SELECT: that second, concurrent evaluation of
    // information_schema costs as much again, and MariaDB 10.11 was seen to crash dropping the
    // temporary table of one of the two.
    const QString schema = database.isEmpty()
                               ? QStringLiteral("DATABASE()")
                               : QStringLiteral("_utf8mb4 X'") +
                                     QString::fromLatin1(database.toUtf8().toHex()) + u'\'';
    QString statement = QStringLiteral(
        "(SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, CHARACTER_SET_NAME, ORDINAL_POSITION "
        "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ");
    statement += schema;
    statement += QStringLiteral(" AND EXTRA NOT LIKE '%INVISIBLE%'");
    if (table) {
        statement += QStringLiteral(" AND TABLE_NAME = _utf8mb4 X'") +
                     QString::fromLatin1(table->toUtf8().toHex()) + u'\'';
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
