/*
 * Chooses which columns name the rows of a table's hits, and builds for each record with a hit the
 * key that names it. planForAllColumns and planForFields derive a NamingPlan from the catalog, and
 * markNamingColumns flags its columns so that narrowing sends them whole. RowNamer finds those
 * columns in the opened result and hands the naming to the sink when the first key is asked for.
 * keyOf then fills texts and literals from the current record.
 */
#include "core/search/RowNamer.h"

#include <algorithm>

#include "core/db/RecordSet.h"
#include "core/db/SqlText.h"
#include "core/results/HitSink.h"
#include "core/search/TableCatalog.h"

namespace fs {
namespace {

bool containsAll(const QStringList& set, const QStringList& names) {
    return std::all_of(names.begin(), names.end(),
                       [&](const QString& name) { return set.contains(name); });
}

NamingPlan byValues(const QStringList& columns) {
    return NamingPlan{columns, false, {}};
}

}  // namespace

NamingPlan planForAllColumns(const TableCatalog& catalog, const QString& table,
                             const QStringList& read) {
    const QStringList key = catalog.rowKey(table);
    // The key is used only when every one of its columns is among those read.
    if (!key.isEmpty() && containsAll(read, key)) {
        return NamingPlan{key, true, {}};
    }
    return byValues(read);  // no key, or one `select *` leaves out (an invisible column)
}

NamingPlan planForFields(const TableCatalog& catalog, const QString& table,
                         const QStringList& fields) {
    const TableKeys* keys = catalog.keys(table);
    const std::vector<TableColumn>* all = catalog.columns(table);
    if (!keys || !all || keys->view) {
        return byValues(fields);  // a view's own tables and their indexes are not known
    }
    NamingPlan plan;
    plan.columns = catalog.rowKey(table);
    // Without a row key every column names the row; the ones not among the fields go to `added`,
    // so that they are read after them.
    plan.byKey = !plan.columns.isEmpty();
    if (!plan.byKey) {
        for (const TableColumn& column : *all) {
            plan.columns << column.name;
            if (!fields.contains(column.name)) {
                plan.added << column.name;
            }
        }
    }
    const QStringList extended = fields + plan.columns;
    for (const TableIndex& index : keys->indexes) {
        // When some index covers the fields alone but not the fields plus the naming columns,
        // reading those columns could change the scan, so the rows are named by values instead.
        if (covers(index, *keys, fields) && !covers(index, *keys, extended)) {
            return byValues(fields);
        }
    }
    return plan;
}

void markNamingColumns(std::vector<TableColumn>& columns, const NamingPlan& plan) {
    for (TableColumn& column : columns) {
        // An earlier mark is kept; the plan only adds marks.
        column.namesRow = column.namesRow || plan.columns.contains(column.name);
    }
}

RowNamer::RowNamer(HitSink& sink, const QString& database, const QString& table,
                   const NamingPlan& plan, const db::RecordSet& records)
    : sink_(&sink) {
    RowNaming naming{database, table, {}, {}, plan.byKey};
    // This is set first so that an early return leaves every field counted as searched.
    searched_ = records.fieldCount();
    const int fields = records.fieldCount();
    const int trailing = int(plan.trailing());
    if (trailing > fields) {
        // The result is too short for the plan; pending_ stays unset, so no naming reaches the
        // sink.
        return;
    }
    searched_ = fields - trailing;
    for (qsizetype i = 0; i < plan.columns.size(); ++i) {
        const QString& column = plan.columns[i];
        int found = -1;
        if (plan.byKey) {
            // Key columns are the last fields, in plan order: with 10 fields and a 2-column key,
            // searched_ is 8 and the key sits at fields 8 and 9.
            found = searched_ + int(i);  // under a name of its own (see NarrowedSelect)
        }
        for (int field = 0; !plan.byKey && field < fields && found < 0; ++field) {
            if (records.fieldName(field) == column) {
                found = field;
            }
        }
        if (found < 0) {
            return;  // not what the statement was made to read: no row is named
        }
        fields_.push_back(found);
        naming.columns << column;
        naming.kinds.push_back(records.fieldLiteralKind(found));
    }
    // Here fields_ is still empty, because the loop above did not run.
    if (plan.columns.isEmpty()) {
        // Nothing known of the table, so nothing was narrowed: every field read names the row.
        for (int field = 0; field < searched_; ++field) {
            fields_.push_back(field);
            naming.columns << records.fieldName(field);
            naming.kinds.push_back(records.fieldLiteralKind(field));
        }
    }
    // Two floats may show the same text, so a key with one may name more than one row.
    for (int field : fields_) {
        naming.byKey =
            naming.byKey && records.fieldLiteralKind(field) != LiteralKind::SinglePrecision;
    }
    byKey_ = naming.byKey;
    texts_.resize(byKey_ ? fields_.size() : 0);
    pending_ = std::move(naming);
}

const RowKey& RowNamer::keyOf(db::RecordSet& records, qint64 record) {
    if (pending_) {
        // The naming is registered lazily, so a table without hits adds none.
        key_.naming = sink_->addNaming(*pending_);
        pending_.reset();
    }
    // A second call for the same record returns the key already built.
    if (key_.naming == 0 || (record == key_.record && !literals_.isNull())) {
        key_.record = record;
        return key_;
    }
    key_.record = record;
    // These views point into texts_, which the next record's key overwrites.
    key_.texts = byKey_ ? texts_.data() : nullptr;  // where the namer is now
    if (byKey_) {
        for (size_t i = 0; i < fields_.size(); ++i) {
            texts_[i] = records.field(fields_[i]).text;
        }
    }
    // resize(0) empties the string but keeps its allocation for the next record.
    literals_.resize(0);
    for (int field : fields_) {
        qsizetype length = 0;
        const char* raw = records.rawField(field, &length);
        appendLiteral(literals_, records.fieldLiteralKind(field), raw, length);
        // A NUL ends each field's literal, so adjacent values cannot run together.
        literals_ += QChar(0);
        if (literals_.size() > kMaxLiterals) {
            break;
        }
    }
    // Past the limit the literals view is empty, so the row is not kept.
    key_.literals = literals_.size() > kMaxLiterals ? QStringView() : QStringView(literals_);
    return key_;
}

}  // namespace fs
