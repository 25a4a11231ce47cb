/*
 * Keeps search results as fixed 32-byte records in blocks of 65536. Their texts sit in a UTF-16
 * arena of shared or separate chunks, table places are interned once each, and row keys have
 * blocks of their own. appendHit and appendRow are the writers: each first gets a key number, then
 * stores text, then fills a new record. cell and cellSize read a record back by its shape: a
 * TextRow through its run in lengths_, and a hit through its layout's columns. bytesHeld_ grows
 * with each allocation and returns to zero only in clear.
 */
#include "core/results/HitStore.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace fs {
namespace {

// Records come in blocks, so millions of them are never copied to grow.
constexpr qsizetype kRecordsPerBlock = 65536;
// Small texts share chunks of this many UTF-16 code units (2 MiB).
constexpr quint32 kChunkSize = 1u << 20;
// A longer text gets a chunk of its own, so the end of a shared chunk left empty is at most this.
constexpr quint32 kOwnChunkFrom = kChunkSize / 8;
// A key block is added each time keyCount_ reaches a multiple of this.
constexpr quint32 kKeysPerBlock = 65536;

}  // namespace

HitStore::HitStore() = default;
HitStore::~HitStore() = default;

// Row 70000 is in block 1 (70000 / 65536) at slot 4464. There is no range check, so row must be
// below rows().
const HitStore::Record& HitStore::record(qsizetype row) const {
    return records_[size_t(row / kRecordsPerBlock)][size_t(row % kRecordsPerBlock)];
}

HitStore::Record& HitStore::newRecord() {
    // A block is added only when rows_ is at a block boundary and no block exists there yet; after
    // clear both are zero. Earlier blocks never move, only their pointers do.
    if (rows_ % kRecordsPerBlock == 0 && size_t(rows_ / kRecordsPerBlock) == records_.size()) {
        // Records are left uninitialised; both callers assign the returned record whole.
        records_.push_back(std::make_unique_for_overwrite<Record[]>(size_t(kRecordsPerBlock)));
        bytesHeld_ += qint64(kRecordsPerBlock * sizeof(Record));
    }
    Record& added = records_[size_t(rows_ / kRecordsPerBlock)][size_t(rows_ % kRecordsPerBlock)];
    ++rows_;
    return added;
}

// reserve may exceed the text: appendRow reserves a whole row with an empty text and copies the
// pieces itself. A reserve of 131072 units or more gets its own exactly sized chunk and leaves
// filling_ alone, so small texts keep filling the shared chunk. A smaller reserve opens a new
// shared chunk only when the current one lacks room.
std::pair<quint32, quint32> HitStore::store(QStringView text, qsizetype reserve) {
    Q_ASSERT(reserve >= text.size() && reserve <= std::numeric_limits<quint32>::max());
    const auto size = quint32(reserve);
    quint32 target = filling_;
    if (size >= kOwnChunkFrom) {
        target = quint32(chunks_.size());
        chunks_.push_back(Chunk{std::make_unique_for_overwrite<char16_t[]>(size), size, 0});
        bytesHeld_ += qint64(size) * 2;
    } else if (chunks_.empty() || chunks_[filling_].size - chunks_[filling_].used < size) {
        target = filling_ = quint32(chunks_.size());
        chunks_.push_back(
            Chunk{std::make_unique_for_overwrite<char16_t[]>(kChunkSize), kChunkSize, 0});
        bytesHeld_ += qint64(kChunkSize) * 2;
    }
    Chunk& chunk = chunks_[target];
    const quint32 offset = chunk.used;
    // used grows by the whole reserve even when nothing is copied here.
    if (!text.isEmpty()) {
        std::memcpy(chunk.text.get() + offset, text.utf16(), size_t(text.size()) * 2);
    }
    chunk.used += size;
    return {target, offset};
}

quint32 HitStore::placeNumber(QStringView database, QStringView table) {
    // The hits of one table come one after the other.
    if (lastPlaceNumber_ != 0) {
        const Place& last = places_[lastPlaceNumber_ - 1];
        if (last.table == table && last.database == database) {
            return lastPlaceNumber_;
        }
    }
    // The NUL keeps the key unambiguous: database "ab" with table "c" differs from "a" with "bc".
    // Place numbers start at 1.
    const QString key = database.toString() + QChar(0) + table.toString();
    auto found = placeNumbers_.constFind(key);
    if (found == placeNumbers_.constEnd()) {
        places_.push_back(Place{database.toString(), table.toString()});
        found = placeNumbers_.insert(key, quint32(places_.size()));
        // An estimate of the entry's memory, not a measured size.
        bytesHeld_ += qint64(sizeof(Place) + sizeof(QString)) + key.size() * 4 + 96;
    }
    lastPlaceNumber_ = found.value();
    return lastPlaceNumber_;
}

// Numbers start at 1 so that 0 in a RowKey can mean no naming.
quint32 HitStore::addNaming(RowNaming naming) {
    bytesHeld_ += qint64(sizeof(RowNaming)) + (naming.database.size() + naming.table.size()) * 2;
    for (const QString& column : naming.columns) {
        bytesHeld_ += qint64(sizeof(QString) + sizeof(LiteralKind)) + column.size() * 2;
    }
    namings_.push_back(std::move(naming));
    return quint32(namings_.size());
}

// Returns a 1-based entry number, or 0 for a key with no kept naming. Only the latest key is
// compared, so consecutive hits of one record share an entry, while a record met again after
// another gets a new one.
quint32 HitStore::keyNumber(const RowKey& key) {
    if (key.naming == 0 || key.naming > namings_.size()) {
        return 0;
    }
    if (keyCount_ > 0 && key.naming == lastKey_.naming && key.record == lastKey_.record) {
        return keyCount_;  // another hit of the same record
    }
    if (keyCount_ % kKeysPerBlock == 0) {
        keys_.push_back(std::make_unique_for_overwrite<KeyEntry[]>(kKeysPerBlock));
        bytesHeld_ += qint64(kKeysPerBlock * sizeof(KeyEntry));
    }
    // Null literals are marked kUnkept, so namedRow gives back a null view rather than an empty
    // one.
    KeyEntry entry{0, 0, kUnkept, key.naming};
    if (!key.literals.isNull()) {
        const auto [chunk, offset] = store(key.literals, key.literals.size());
        entry = KeyEntry{chunk, offset, quint32(key.literals.size()), key.naming};
    }
    keys_[keyCount_ / kKeysPerBlock][keyCount_ % kKeysPerBlock] = entry;
    // Only naming and record are compared later, so the literals are not kept here.
    lastKey_ = RowKey{key.naming, key.record, {}};
    return ++keyCount_;
}

// Key number 3 is entry index 2, block 0, slot 2. The naming pointer points into namings_, a
// vector, so it holds only until the next addNaming or clear.
std::optional<HitStore::NamedRow> HitStore::namedRow(qsizetype row) const {
    const quint32 number = record(row).key;
    if (number == 0) {
        return std::nullopt;
    }
    const KeyEntry& entry = keys_[(number - 1) / kKeysPerBlock][(number - 1) % kKeysPerBlock];
    const QStringView literals =
        entry.length == kUnkept
            ? QStringView()
            : QStringView(chunks_[entry.chunk].text.get() + entry.offset, entry.length);
    return NamedRow{&namings_[entry.naming - 1], number, literals};
}

// The place is looked up only for a hit with a table. No place makes a cell hit, a place without a
// database a table hit, and one with a database a database hit.
void HitStore::appendHit(const Hit& hit) {
    const quint32 key = keyNumber(hit.key);
    const auto [chunk, offset] = store(hit.value, hit.value.size());
    const quint32 place = hit.table.isNull() ? 0 : placeNumber(hit.database, hit.table);
    const Shape shape = place == 0              ? Shape::CellHit
                        : hit.database.isNull() ? Shape::TableHit
                                                : Shape::DatabaseHit;
    Q_ASSERT(hit.column >= Hit::kNoColumn && hit.column <= std::numeric_limits<qint16>::max());
    newRecord() = Record{
        hit.row, chunk, offset, quint32(hit.value.size()), place, key, qint16(hit.column), shape};
}

// All texts of the row are stored as one run: the total is reserved, then each text is copied
// after the one before and its length is appended to lengths_. The record keeps the index of the
// first length in number and the count in table.
void HitStore::appendRow(const QStringView* texts, qsizetype count, const RowKey& key) {
    const quint32 keyEntry = keyNumber(key);
    qsizetype total = 0;
    for (qsizetype i = 0; i < count; ++i) {
        total += texts[i].size();
    }
    const auto [chunk, offset] = store(QStringView(), total);
    const qint64 firstLength = qint64(lengths_.size());
    char16_t* to = chunks_[chunk].text.get() + offset;
    for (qsizetype i = 0; i < count; ++i) {
        if (!texts[i].isEmpty()) {
            std::memcpy(to, texts[i].utf16(), size_t(texts[i].size()) * 2);
        }
        to += texts[i].size();
        lengths_.push_back(quint32(texts[i].size()));
    }
    bytesHeld_ += qint64(count) * qint64(sizeof(quint32));
    newRecord() = Record{firstLength,
                         chunk,
                         offset,
                         quint32(total),
                         quint32(count),
                         keyEntry,
                         qint16(Hit::kNoColumn),
                         Shape::TextRow};
}

// lengths_ is replaced rather than cleared so that its capacity is released too.
void HitStore::clear() {
    records_.clear();
    rows_ = 0;
    chunks_.clear();
    filling_ = 0;
    lengths_ = std::vector<quint32>();
    places_.clear();
    placeNumbers_.clear();
    lastPlaceNumber_ = 0;
    namings_.clear();
    keys_.clear();
    keyCount_ = 0;
    lastKey_ = RowKey();
    bytesHeld_ = 0;
}

QStringView HitStore::text(const Record& record, qsizetype start, qsizetype size) const {
    return QStringView(chunks_[record.chunk].text.get() + record.offset + start, size);
}

// Counts what number() writes: -120 gives 4 (a sign and three digits), and 0 gives 1.
qsizetype HitStore::digits(qint64 value) {
    qsizetype count = value < 0 ? 2 : 1;
    // Negating in unsigned arithmetic gives the magnitude without overflow, even for the smallest
    // qint64.
    for (quint64 rest = value < 0 ? 0 - quint64(value) : quint64(value); rest >= 10; rest /= 10) {
        ++count;
    }
    return count;
}

// Digits are written backwards from the buffer's end; 24 units hold the 19 digits and sign of any
// qint64.
QStringView HitStore::number(qint64 value, CellBuffer& buffer) {
    char16_t* end = buffer.digits.data() + buffer.digits.size();
    char16_t* at = end;
    quint64 rest = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        *--at = char16_t(u'0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0) {
        *--at = u'-';
    }
    return QStringView(at, end);
}

// A TextRow cell starts at the sum of the lengths before it: lengths 3, 5 and 2 put column 2 at
// offset 8 with length 2.
QStringView HitStore::cell(qsizetype row, int column, CellBuffer& buffer) const {
    const Record& r = record(row);
    if (r.shape == Shape::TextRow) {
        if (column < 0 || quint32(column) >= r.table) {
            return QStringView(u"", 0);
        }
        qsizetype start = 0;
        for (int i = 0; i < column; ++i) {
            start += lengths_[size_t(r.number) + size_t(i)];
        }
        return text(r, start, lengths_[size_t(r.number) + size_t(column)]);
    }
    const std::optional<HitCell> shown = cellAt(r, column);
    if (!shown) {
        return QStringView(u"", 0);
    }
    switch (*shown) {
        case HitCell::Value:
            return text(r, 0, r.length);
        case HitCell::Database:
            return places_[r.table - 1].database;
        case HitCell::Table:
            return places_[r.table - 1].table;
        case HitCell::Row:
            return number(r.number, buffer);
        case HitCell::Column:
            // kNoColumn reads as an empty cell, not as "-1".
            return r.column == Hit::kNoColumn ? QStringView(u"", 0) : number(r.column, buffer);
    }
    return QStringView(u"", 0);
}

qsizetype HitStore::cellSize(qsizetype row, int column) const {
    const Record& r = record(row);
    if (r.shape == Shape::TextRow) {
        return column >= 0 && quint32(column) < r.table
                   ? lengths_[size_t(r.number) + size_t(column)]
                   : 0;
    }
    const std::optional<HitCell> shown = cellAt(r, column);
    if (!shown) {
        return 0;
    }
    switch (*shown) {
        case HitCell::Value:
            return r.length;
        case HitCell::Database:
            return places_[r.table - 1].database.size();
        case HitCell::Table:
            return places_[r.table - 1].table.size();
        case HitCell::Row:
            // digits matches what number writes, so cellSize and cell agree on every number cell.
            return digits(r.number);
        case HitCell::Column:
            return r.column == Hit::kNoColumn ? 0 : digits(r.column);
    }
    return 0;
}

// Both callers return before this for a TextRow, so only the three hit shapes arrive here.
std::optional<HitCell> HitStore::cellAt(const Record& r, int column) {
    const HitLayout layout = r.shape == Shape::CellHit    ? HitLayout::Cells
                             : r.shape == Shape::TableHit ? HitLayout::Tables
                                                          : HitLayout::Databases;
    const std::span<const LayoutColumn> columns = layoutColumns(layout);
    if (column < 0 || size_t(column) >= columns.size()) {
        return std::nullopt;
    }
    return columns[size_t(column)].cell;
}

}  // namespace fs
