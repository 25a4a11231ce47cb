#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/criteria/Criterion.h"
#include "core/criteria/RecordCriteria.h"
#include "core/criteria/ValueText.h"
#include "core/db/ValueKind.h"
#include "core/search/SearchRequest.h"

namespace fs {

namespace db {
class RecordSet;
}

// A column of a table as the catalog describes it, before any row is read.
struct TableColumn {
    QString name;
    ValueKind kind = ValueKind::Text;
    // Whether `kind` comes from a type this code knows; an unknown type is always sent as it is.
    bool known = false;
    // A text whose stored bytes are the UTF-8 the client receives (utf8mb4, utf8mb3, ascii), so
    // they can be compared without a conversion.
    bool utf8Bytes = false;
    // Whether its value names the row of a hit (a key column): such a value is always sent whole.
    bool namesRow = false;
    // Whether a literal of one of its values compares with it as its index orders it, so that
    // ranges of an index on it can be read apart (see KeyRanges): integers, DECIMAL, DATE,
    // DATETIME, TIME and the CHAR and BINARY strings; not FLOAT (whose text rounds), TIMESTAMP
    // (whose text repeats when clocks go back), ENUM and SET (ordered by their numbers), BIT.
    bool rangeable = false;
};

// The names a table's `key` columns are read under after its `fields`: names no field has, for a
// result read as a derived table (the row count's) must have names of its own.
QStringList keyAliases(const std::vector<TableColumn>& fields, const std::vector<TableColumn>& key);
// What the plain statement reads after the fields for the key: ",`k` AS `alias`" for each.
QString plainKeyList(const std::vector<TableColumn>& fields, const std::vector<TableColumn>& key);

// What a statement is narrowed for: the options a run reads again for every record.
struct NarrowingOptions {
    std::optional<criteria::Criterion> criterion;
    DisplayMode display = DisplayMode::ExactCells;  // the all-tables search lists cells

    bool operator==(const NarrowingOptions&) const = default;
};

// The select list that reads every field of a table (or the chosen fields of one table) in the
// order of the plain statement, one result row per record, but sends a value only where the
// record test can hold for it. Each field keeps its position and name; what replaces a value
// left out is one the same test rejects, so the client still judges every value it receives
// with the same criteria code and finds exactly the hits of the plain statement:
//  - a value the criterion can never hit becomes NULL, or its null-ness alone ('' or NULL);
//  - a value that surely holds what a "not containing" criterion looks for becomes that text;
//  - in entire-row mode a record keeps all its values when any field could decide it.
// After the fields come the columns of the table's key, which name the rows of hits: whole, or
// (see Narrowing's KeyValues) only where a field of the record may hit, else NULL.
// Texts are compared as the utf8mb4 bytes the client receives, never through a collation; where
// a match cannot be shown from the bytes (case folding beyond ASCII, locale texts, hexadecimal
// display of binary values, character classes), the value is sent.
class NarrowedSelect {
public:
    // False when every field is sent as it is: the plain statement serves as well.
    bool narrowed() const { return narrowed_; }
    // The comma-separated select list (meaningful when narrowed()).
    const QString& selectList() const { return selectList_; }
    const NarrowingOptions& options() const { return options_; }
    // Whether this statement's rows give exact results under `options` as well.
    bool serves(const NarrowingOptions& options) const { return !narrowed_ || options == options_; }
    // Whether the opened result has the columns this list was built for: their number, and the
    // kind of every value sent (a catalog that does not describe the result is not trusted).
    bool describes(const db::RecordSet& result) const;

private:
    friend class Narrowing;
    enum class Form {
        AsIs,             // the value itself
        NullOnly,         // '' or NULL: only whether it is NULL
        KeepIf,           // the value where the condition holds, else NULL
        KeepIfElseEmpty,  // the value where the condition holds, else ''
        NullIf,           // NULL where the condition holds, else the value
        ReplaceIf,        // the needle where the condition holds, else the value
    };
    struct Field {
        Form form = Form::AsIs;
        QString condition;
    };

    void finish(const std::vector<TableColumn>& columns, const std::vector<TableColumn>& key,
                bool keyWhereMayHit, const QString& needleLiteral);

    NarrowingOptions options_;
    std::vector<Field> fields_;
    std::vector<std::optional<ValueKind>> expectedKinds_;
    QString selectList_;
    bool narrowed_ = false;
};

// Builds the narrowed select lists of one run: what it prepares (the needles' bytes, which kinds of
// value can never hold them under the run's locale) is fixed for the run.
class Narrowing {
public:
    // Where a key's values are sent. Only where a field may hit, the server evaluates the
    // fields' conditions once more for the key (measured with scripts/bench on this machine:
    // the search of (b) took 1.5 times the raw transfer instead of 1.1), but a million records
    // without hits send 1 MB instead of 6 MB (compressed, 0.6 MB instead of 3.6): worth it
    // where the link, not the server, bounds the search.
    enum class KeyValues { Whole, WhereMayHit };

    Narrowing(criteria::CompareMode compareMode, const QString& userText,
              const criteria::ValueTextConverter& converter, KeyValues keyValues);
    ~Narrowing();
    Narrowing(const Narrowing&) = delete;
    Narrowing& operator=(const Narrowing&) = delete;

    // The select list for a table's `columns` (in the plain statement's order) under `options`,
    // followed by the `key` columns.
    NarrowedSelect select(const std::vector<TableColumn>& columns, const NarrowingOptions& options,
                          const std::vector<TableColumn>& key = {}) const;

private:
    struct Needle;
    const Needle* needleOf(criteria::Criterion criterion) const;
    void cells(NarrowedSelect& select, const std::vector<TableColumn>& columns,
               criteria::Criterion criterion) const;
    void entireRow(NarrowedSelect& select, const std::vector<TableColumn>& columns,
                   criteria::Criterion criterion) const;

    std::unique_ptr<Needle> userText_;
    std::unique_ptr<Needle> space_;
    std::unique_ptr<Needle> enters_;
    std::unique_ptr<Needle> tab_;
    KeyValues keyValues_;
};

}  // namespace fs
