#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "core/results/ResultsLayout.h"
#include "core/results/RowKey.h"

namespace fs {

// One hit of a search as the search finds it: its result text and where it was found. Rows and
// columns are numbers here; they become text only where a hit is drawn, copied or saved.
struct Hit {
    static constexpr int kNoColumn = -1;  // the "Column" cell is empty

    QStringView value;
    // The table's name in the all-tables search; null in the one-table search, whose hits have no
    // "Table Name" cell.
    QStringView table;
    qint64 row = 0;
    int column = kNoColumn;
    // The table's database in the all-databases search, shown before the table; null otherwise.
    QStringView database = {};
    // The row it was found in, for a statement that returns it again.
    RowKey key = {};
    // The field's name, and whether its value is NULL (`value` is then empty), for sinks that
    // write each hit as it comes (JSON); the list shows neither.
    QStringView field = {};
    bool null = false;
};

// Room for a cell's text that is made on demand (a row or column number).
struct CellBuffer {
    std::array<char16_t, 24> digits{};
};

// The rows of the results list, compact: a search can list many millions of hits. A hit is a
// fixed record of numbers plus its value text in a shared arena of UTF-16 chunks; table names
// (with their databases) are kept once each. A row of arbitrary texts (the entire-row display, or a
// row put in by hand) keeps its texts in the arena too, with their lengths beside them.
class HitStore {
public:
    HitStore();
    ~HitStore();
    HitStore(const HitStore&) = delete;
    HitStore& operator=(const HitStore&) = delete;

    void appendHit(const Hit& hit);
    void appendRow(const QStringView* texts, qsizetype count, const RowKey& key = {});
    void clear();
    // Keeps how a table's rows are named; hits refer to it by the number returned (from 1).
    quint32 addNaming(RowNaming naming);

    // The row a hit was found in; nullopt for a hit whose row is not named.
    struct NamedRow {
        const RowNaming* naming;
        quint32 entry;         // the same for every hit of one record
        QStringView literals;  // see RowKey: null when they were too long to keep
    };
    std::optional<NamedRow> namedRow(qsizetype row) const;

    qsizetype rows() const { return rows_; }
    // The text of a cell, valid until `buffer` is used again or rows are appended or cleared; a
    // cell the row does not have reads as empty.
    QStringView cell(qsizetype row, int column, CellBuffer& buffer) const;
    // The cell's length in UTF-16 code units, without making its text.
    qsizetype cellSize(qsizetype row, int column) const;
    // What the rows take in memory, in bytes.
    qint64 bytesHeld() const { return bytesHeld_; }

private:
    enum class Shape : quint8 { DatabaseHit, TableHit, CellHit, TextRow };
    // Where a hit of the all-tables or all-databases search was found.
    struct Place {
        QString database;  // empty: the login's own
        QString table;
    };
    // 32 bytes: the record of one row.
    struct Record {
        // The record number; for a row of texts, where its first length is in lengths_.
        qint64 number;
        quint32 chunk;
        quint32 offset;
        // The value's length; for a row of texts, the length of all its texts together.
        quint32 length;
        // The place's number + 1 (0: none); for a row of texts, the number of its texts.
        quint32 table;
        quint32 key;    // the row's key entry + 1 (0: not named)
        qint16 column;  // a table has at most 4,096 columns
        Shape shape;
    };
    static_assert(sizeof(Record) == 32);
    // The key of one named record: its literals in the arena.
    struct KeyEntry {
        quint32 chunk;
        quint32 offset;
        quint32 length;  // kUnkept: too long to keep
        quint32 naming;
    };
    static constexpr quint32 kUnkept = 0xffffffffu;
    struct Chunk {
        std::unique_ptr<char16_t[]> text;
        quint32 size = 0;
        quint32 used = 0;
    };

    const Record& record(qsizetype row) const;
    Record& newRecord();
    quint32 keyNumber(const RowKey& key);
    // Copies `text` into the arena; returns where it starts.
    std::pair<quint32, quint32> store(QStringView text, qsizetype reserve);
    quint32 placeNumber(QStringView database, QStringView table);
    QStringView text(const Record& record, qsizetype start, qsizetype size) const;
    // What column `column` of a hit's row shows, by its layout; nullopt past its last.
    static std::optional<HitCell> cellAt(const Record& record, int column);
    static QStringView number(qint64 value, CellBuffer& buffer);
    static qsizetype digits(qint64 value);

    std::vector<std::unique_ptr<Record[]>> records_;
    qsizetype rows_ = 0;
    std::vector<Chunk> chunks_;
    quint32 filling_ = 0;  // the chunk small texts go to
    std::vector<quint32> lengths_;
    std::vector<Place> places_;
    QHash<QString, quint32> placeNumbers_;  // by database, NUL (no name holds one), table
    quint32 lastPlaceNumber_ = 0;
    std::vector<RowNaming> namings_;
    std::vector<std::unique_ptr<KeyEntry[]>> keys_;
    quint32 keyCount_ = 0;
    RowKey lastKey_;  // of the last key entry, whose literals a hit of the same record shares
    qint64 bytesHeld_ = 0;
};

}  // namespace fs
