/*
 * Builds SQL that selects again the table rows behind a set of selected hits. selectStatements
 * asks the HitStore for each selected row's named row, skips repeats of the same entry, and groups
 * the rest by RowNaming in the order first seen. For each table it then writes comments for rows
 * it leaves out and for names holding CR LF, then one SELECT: an IN list when the naming is a key,
 * otherwise ORed null-safe comparisons. Hits that name no row are counted and reported once at the
 * end.
 */
#include "core/results/RowSelect.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "core/VisibleText.h"
#include "core/db/SqlText.h"
#include "core/results/HitStore.h"

namespace fs {
namespace {

// The rows of one table among the selected hits.
struct TableRows {
    // Points at the naming held by the HitStore; it is also the key under which tableOf finds this
    // group.
    const RowNaming* naming = nullptr;
    std::vector<QStringView> literals;  // each row's, in the order first selected
    qsizetype unkept = 0;               // rows whose values were too long to keep
};

// plural(1, "column", "columns") gives "1 column"; a count of 3 gives "3 columns".
QString plural(qsizetype count, const char* one, const char* many) {
    return QString::number(count) + u' ' + QLatin1String(count == 1 ? one : many);
}

// Calls `each` with every literal of a row's list (see RowKey).
template <class Each>
void forEachLiteral(QStringView literals, Each each) {
    // Every literal is followed by a NUL, so indexOf always finds an end. For example, "1\0'a'\0"
    // yields "1" and then "'a'". A null or empty list calls `each` zero times.
    for (qsizetype start = 0; start < literals.size();) {
        const qsizetype end = literals.indexOf(QChar(0), start);
        each(literals.sliced(start, end - start));
        start = end + 1;
    }
}

// How the statements write the names of a table and its columns, made once per table.
class Names {
public:
    // Quoting is done once per table, not once per row. `naming.kinds` must have an entry for each
    // column, since both are read at the same index.
    Names(const RowNaming& naming, Controls controls) : naming_(naming) {
        table_ = shownText(quotedTable(), controls);
        for (qsizetype i = 0; i < naming.columns.size(); ++i) {
            columns_ << columnForLiteral(shownText(quoteIdentifier(naming.columns[i]), controls),
                                         naming.kinds[size_t(i)]);
        }
    }

    const QString& table() const { return table_; }
    // What the literals of column `i` are compared with.
    const QString& column(qsizetype i) const { return columns_[i]; }
    // The table in a comment: escaped, on one line, whatever the name holds.
    QString inComment() const { return visibleText(quotedTable(), Escaped::Unprintable); }
    // Whether a name holds CR LF, which the mariadb client reads as LF even between backquotes.
    bool holdsCrLf() const {
        // Tests the raw names, before any quoting.
        const auto crLf = [](const QString& name) { return name.contains(u"\r\n"); };
        return crLf(naming_.database) || crLf(naming_.table) ||
               std::any_of(naming_.columns.begin(), naming_.columns.end(), crLf);
    }

private:
    // With no database the table name is left unqualified, so it names a table of the connection's
    // current database.
    QString quotedTable() const {
        const QString table = quoteIdentifier(naming_.table);
        return naming_.database.isEmpty() ? table
                                          : quoteIdentifier(naming_.database) + u'.' + table;
    }

    // A reference: a Names must not outlive the RowNaming it was built from.
    const RowNaming& naming_;
    QString table_;
    QStringList columns_;
};

// Example: with key columns a and b and two rows, it writes WHERE (a, b) IN ((1, 2), (3, 4)). With
// one column a, it writes WHERE a IN (1, 3), without the inner parentheses.
void appendKeyStatement(QString& out, const TableRows& rows, const Names& names) {
    const qsizetype columns = rows.naming->columns.size();
    const bool composite = columns > 1;
    out += QLatin1String("SELECT * FROM ") + names.table() + QLatin1String(" WHERE ");
    if (composite) {
        out += u'(';
    }
    for (qsizetype i = 0; i < columns; ++i) {
        out += (i > 0 ? QLatin1String(", ") : QLatin1String()) + names.column(i);
    }
    out += composite ? QLatin1String(") IN (") : QLatin1String(" IN (");
    bool firstRow = true;
    for (QStringView literals : rows.literals) {
        if (!firstRow) {
            out += QLatin1String(", ");
        }
        firstRow = false;
        if (composite) {
            out += u'(';
        }
        bool firstValue = true;
        forEachLiteral(literals, [&](QStringView literal) {
            if (!firstValue) {
                out += QLatin1String(", ");
            }
            firstValue = false;
            out += literal;
        });
        if (composite) {
            out += u')';
        }
    }
    out += QLatin1String(");\n");
}

// <=> is null-safe equality, so a NULL literal matches a NULL value. Two rows over columns a and b
// give WHERE (a <=> 1 AND b <=> 2) OR (a <=> 3 AND b <=> 4).
void appendValuesStatement(QString& out, const TableRows& rows, const Names& names) {
    out += QLatin1String("-- ") + names.inComment() +
           QLatin1String(" has no key this search could name its rows by: ") +
           plural(qsizetype(rows.literals.size()), "selected row is", "selected rows are") +
           QLatin1String(" matched on the values of ") +
           plural(rows.naming->columns.size(), "column", "columns") +
           QLatin1String(", so any other row with the same values is returned as well.\n");
    out += QLatin1String("SELECT * FROM ") + names.table() + QLatin1String(" WHERE ");
    bool firstRow = true;
    for (QStringView literals : rows.literals) {
        out += firstRow ? QLatin1String("(") : QLatin1String(" OR (");
        firstRow = false;
        qsizetype column = 0;
        // `column` counts literals so that each literal is paired with its own column's name.
        forEachLiteral(literals, [&](QStringView literal) {
            if (column > 0) {
                out += QLatin1String(" AND ");
            }
            out += names.column(column++);
            out += QLatin1String(" <=> ");
            out += literal;
        });
        out += u')';
    }
    out += QLatin1String(";\n");
}

}  // namespace

QString selectStatements(const HitStore& hits, const std::vector<qsizetype>& rows,
                         Controls controls) {
    std::vector<TableRows> tables;
    QHash<const RowNaming*, size_t> tableOf;
    QSet<quint32> seen;
    qsizetype unnamed = 0;
    for (qsizetype row : rows) {
        const std::optional<HitStore::NamedRow> named = hits.namedRow(row);
        if (!named) {
            ++unnamed;
            continue;
        }
        // Several hits of one record share its entry, so each row gets a single literal list.
        if (seen.contains(named->entry)) {
            continue;  // another hit of the same row
        }
        seen.insert(named->entry);
        // The `tables` vector keeps the order in which tables are first seen; the hash only finds
        // a table's place in it.
        auto found = tableOf.constFind(named->naming);
        if (found == tableOf.constEnd()) {
            found = tableOf.insert(named->naming, tables.size());
            tables.push_back(TableRows{named->naming, {}, 0});
        }
        TableRows& table = tables[*found];
        // A null literal list means the values were too long to keep. The row is only counted, for
        // the comment below.
        if (named->literals.isNull()) {
            ++table.unkept;
        } else {
            table.literals.push_back(named->literals);
        }
    }
    QString out;
    for (const TableRows& table : tables) {
        const Names names(*table.naming, controls);
        if (table.unkept > 0) {
            out += QLatin1String("-- ") + plural(table.unkept, "selected row", "selected rows") +
                   QLatin1String(" of ") + names.inComment() +
                   QLatin1String(" left out: the values that name them are too long to keep.\n");
        }
        // A table whose selected rows were all left out gets only its comment, with no statement.
        if (table.literals.empty()) {
            continue;
        }
        if (names.holdsCrLf()) {
            out += QLatin1String("-- The next statement names ") + names.inComment() +
                   QLatin1String(
                       ", with CR LF in a name: the mariadb client reads it as LF unless run with "
                       "--binary-mode, and then finds no such table or column.\n");
        }
        if (table.naming->byKey) {
            appendKeyStatement(out, table, names);
        } else {
            appendValuesStatement(out, table, names);
        }
    }
    // Written after all the statements, as a single total.
    if (unnamed > 0) {
        out += QLatin1String("-- ") + plural(unnamed, "selected hit names", "selected hits name") +
               QLatin1String(" no row of a table.\n");
    }
    return out;
}

}  // namespace fs
