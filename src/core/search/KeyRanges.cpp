/*
 * Splits the scan of a large table into ranges over the first column of its primary key.
 * rangedKeyOf decides whether a table qualifies. readBounds finds the bound values: for integers
 * it spaces them evenly between MIN and MAX, and for other kinds it steps through the sorted
 * column with OFFSET probes. rangeConditions turns the bounds into WHERE clauses that together
 * cover every value exactly once. Integer arithmetic is done in 128 bits, so the extremes of
 * signed and unsigned BIGINT, and the products below, all fit.
 */
#include "core/search/KeyRanges.h"

#include <algorithm>

#include "core/db/Connection.h"
#include "core/db/Error.h"
#include "core/db/RecordSet.h"
#include "core/db/SqlText.h"
#include "core/search/TableCatalog.h"

namespace fs {
namespace {

// More ranges than this only add statements: a bigger table gets bigger ranges.
constexpr qint64 kMostRanges = 4096;

// The difference between any two BIGINT or BIGINT UNSIGNED values, multiplied by a range index
// below kMostRanges, still fits in 128 bits.
__extension__ typedef __int128 Wide;  // every BIGINT and BIGINT UNSIGNED, and their spans

// Accepts an optional leading '-' followed by digits only, so "", "-", "+5" and "1.0" all give
// nullopt.
std::optional<Wide> wideInteger(QStringView text) {
    if (text.isEmpty() || text.size() > 21) {
        return std::nullopt;  // BIGINT UNSIGNED has 20 digits, a negative BIGINT a sign and 19
    }
    const bool negative = text.front() == u'-';
    if (negative) {
        text = text.mid(1);
    }
    if (text.isEmpty()) {
        return std::nullopt;
    }
    Wide value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    return negative ? -value : value;
}

QString wideText(Wide value) {
    if (value == 0) {
        return QStringLiteral("0");
    }
    const bool negative = value < 0;
    QString digits;
    for (; value != 0; value /= 10) {
        const int digit = int(value % 10);
        // With a negative value, % gives negative digits, so each digit is negated instead of the
        // value. For -305, the digits -5, 0 and -3 become "305", and then "-" is prefixed.
        digits.prepend(QChar(u'0' + (negative ? -digit : digit)));
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

QString literalOf(const db::RecordSet& row) {
    qsizetype length = 0;
    const char* raw = row.rawField(0, &length);
    QString literal;
    // Column 0 of the current row is written as an SQL literal of its field's kind.
    appendLiteral(literal, row.fieldLiteralKind(0), raw, length);
    return literal;
}

}  // namespace

std::optional<RangedKey> rangedKeyOf(const TableCatalog& catalog, const QString& table,
                                     const QStringList& read, qint64 rowsPerRange) {
    const TableKeys* keys = catalog.keys(table);
    const std::vector<TableColumn>* columns = catalog.columns(table);
    if (!keys || !columns || keys->view || !keys->primaryInEveryIndex || keys->partitioned ||
        rowsPerRange <= 0 || keys->estimatedRows < 2 * rowsPerRange) {
        return std::nullopt;
    }
    const auto primary =
        std::find_if(keys->indexes.begin(), keys->indexes.end(),
                     [](const TableIndex& index) { return index.name == u"PRIMARY"; });
    if (primary == keys->indexes.end() || primary->columns.isEmpty() ||
        !primary->prefixed.isEmpty()) {
        return std::nullopt;
    }
    for (const TableIndex& index : keys->indexes) {
        // If any other index covers the columns read, the table is not ranged.
        if (index.name != u"PRIMARY" && covers(index, *keys, read)) {
            return std::nullopt;
        }
    }
    const auto first = std::find_if(columns->begin(), columns->end(), [&](const TableColumn& c) {
        return c.name == primary->columns.front();
    });
    // Only a first key column that is known and rangeable can bound ranges.
    if (first == columns->end() || !first->known || !first->rangeable) {
        return std::nullopt;
    }
    return RangedKey{*first, keys->estimatedRows};
}

QStringList rangeConditions(const QString& column, const QStringList& bounds) {
    // n bounds give n + 1 conditions. For example, {10, 20} gives " WHERE k <= 10", " WHERE k > 10
    // AND k <= 20" and " WHERE k > 20". No bounds give a single empty condition, which is the
    // whole table.
    QStringList conditions;
    QString after;
    for (const QString& bound : bounds) {
        QString condition = QStringLiteral(" WHERE ");
        if (!after.isEmpty()) {
            condition += column + QStringLiteral(" > ") + after + QStringLiteral(" AND ");
        }
        condition += column + QStringLiteral(" <= ") + bound;
        conditions << condition;
        after = bound;
    }
    conditions << (after.isEmpty()
                       ? QString()
                       : QStringLiteral(" WHERE ") + column + QStringLiteral(" > ") + after);
    return conditions;
}

QStringList evenIntegerBounds(QStringView least, QStringView greatest, qint64 ranges) {
    const std::optional<Wide> low = wideInteger(least);
    const std::optional<Wide> high = wideInteger(greatest);
    QStringList bounds;
    if (!low || !high || *high <= *low || ranges < 2) {
        return bounds;
    }
    const Wide span = *high - *low;
    Wide last = *low - 1;
    for (qint64 i = 1; i < ranges; ++i) {
        // A bound is kept only if it is above the last one and below the maximum, so a narrow span
        // gives fewer bounds, all distinct. With 0..100 and 4 ranges, the bounds are 25, 50 and
        // 75. With 0..2 and 4 ranges, they are 0 and 1.
        const Wide bound = *low + span * i / ranges;
        if (bound > last && bound < *high) {
            bounds << wideText(bound);
            last = bound;
        }
    }
    return bounds;
}

QStringList readBounds(db::Connection& connection, const QString& table, const RangedKey& key,
                       qint64 rowsPerRange, const std::function<bool()>& keepGoing) {
    const QString column = quoteIdentifier(key.column.name);
    if (key.column.kind == ValueKind::Integer) {
        db::RecordSet extremes =
            connection.execute(QStringLiteral("SELECT MIN(") + column + QStringLiteral("), MAX(") +
                               column + QStringLiteral(") FROM ") + table);
        if (extremes.eof()) {
            return {};
        }
        const QString least = extremes.field(0).text.toString();
        const QString greatest = extremes.field(1).text.toString();
        // This is ceiling division, capped: 10500 estimated rows at 1000 per range gives 11
        // ranges.
        const qint64 ranges = std::clamp((key.estimatedRows + rowsPerRange - 1) / rowsPerRange,
                                         qint64(1), kMostRanges);
        return evenIntegerBounds(least, greatest, ranges);
    }
    // Bigger steps for a table too big for kMostRanges ranges of rowsPerRange.
    const qint64 step = std::max(rowsPerRange, key.estimatedRows / kMostRanges + 1);
    const QString probe = QStringLiteral(" ORDER BY ") + column +
                          QStringLiteral(" LIMIT 1 OFFSET ") + QString::number(step - 1);
    QStringList bounds;
    // At most kMostRanges - 1 bounds make at most kMostRanges ranges. When keepGoing turns false,
    // the bounds found so far stand, and the last range takes the rest.
    while (bounds.size() < kMostRanges - 1 && keepGoing()) {
        QString statement = QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table;
        if (!bounds.isEmpty()) {
            statement += QStringLiteral(" WHERE ") + column + QStringLiteral(" > ") + bounds.back();
        }
        db::RecordSet next;
        next.open(statement + probe, connection);
        if (next.eof()) {
            break;  // fewer than `step` rows after the last bound: the last range
        }
        // Bounds are kept as literals so they can go straight into the next probe and into the
        // range conditions.
        bounds << literalOf(next);
    }
    return bounds;
}

}  // namespace fs
