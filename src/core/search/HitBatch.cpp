/*
 * Records what a search thread puts in its sink as a flat list of entries, with every text copied
 * into one string and referred to by offset and length, so that applyTo can replay the same calls
 * in the same order into another sink later. Hits of one table, and of one record, share their
 * table, database and key texts, so those are kept once while they do not change. bytes_ adds up
 * an upper estimate of what the hits and rows will take once stored. Naming numbers are turned
 * into the receiving sink's own numbers as the namings are replayed.
 */
#include "core/search/HitBatch.h"

namespace fs {
namespace {

// What a hit's record takes in a HitStore, its texts aside (see HitStore::Record).
constexpr qint64 kRecordBytes = 32;

}  // namespace

// A null view gets the default Span, whose length is kNull, so view() gives back a null view
// rather than an empty one.
HitBatch::Span HitBatch::keep(QStringView text) {
    if (text.isNull()) {
        return Span{};
    }
    // The span starts where text_ currently ends. For example, with 10 characters already kept,
    // keeping "abc" gives {10, 3}.
    const Span span{quint32(text_.size()), quint32(text.size())};
    text_.append(text);
    return span;
}

HitBatch::Span HitBatch::keepRepeated(QStringView text, Span& last) {
    // Every hit of a table has the same table and database; the kept copy is compared, so a
    // name that changed in place is kept anew.
    if (last.length == Span::kUnset || text.isNull() != (last.length == Span::kNull) ||
        text != view(last)) {
        // Null and empty views compare equal as text, so nullness is checked separately; otherwise
        // a null table name after an empty one would reuse the empty span.
        last = keep(text);
    }
    return last;
}

QStringView HitBatch::view(Span span) const {
    if (span.length == Span::kNull || span.length == Span::kUnset) {
        return QStringView();
    }
    return QStringView(text_).mid(span.offset, span.length);
}

void HitBatch::clearColumns() {
    entries_.push_back(Entry{0, 0, 0, 0, 0, 0, Op::ClearColumns, false});
}

void HitBatch::addColumn(const QString& header, int widthTwips) {
    // For a column, firstSpan holds the header's index in headers_ and naming holds the width, as
    // Entry's field comments allow.
    entries_.push_back(
        Entry{0, 0, quint32(headers_.size()), 0, quint32(widthTwips), 0, Op::AddColumn, false});
    headers_.push_back(header);
}

void HitBatch::addNaming(quint32 number, const RowNaming& naming) {
    // row carries the run's own number for the naming, and naming holds its index in namings_.
    entries_.push_back(Entry{number, 0, 0, 0, quint32(namings_.size()), 0, Op::Naming, false});
    namings_.push_back(naming);
}

void HitBatch::publish() {
    entries_.push_back(Entry{0, 0, 0, 0, 0, 0, Op::Publish, false});
}

void HitBatch::appendHit(const Hit& hit) {
    const auto first = quint32(spans_.size());
    spans_.push_back(keep(hit.value));
    spans_.push_back(keepRepeated(hit.table, lastTableSpan_));
    spans_.push_back(keepRepeated(hit.database, lastDatabaseSpan_));
    spans_.push_back(keep(hit.field));
    // The hits of one record share its key.
    if (hit.key.naming != lastKeyNaming_ || hit.key.record != lastKeyRecord_) {
        lastLiteralsSpan_ = keep(hit.key.literals);
        lastKeyNaming_ = hit.key.naming;
        lastKeyRecord_ = hit.key.record;
        if (hit.key.naming != 0) {
            // Literals are counted once per record key, and only for a key that has a naming.
            bytes_ += 2 * hit.key.literals.size();
        }
    }
    spans_.push_back(lastLiteralsSpan_);
    entries_.push_back(Entry{hit.row, hit.key.record, first, kHitSpans, hit.key.naming,
                             qint16(hit.column), Op::Hit, hit.null});
    // A record, plus 2 bytes per UTF-16 unit of the value; a 5-character value adds 32 + 10 = 42.
    bytes_ += kRecordBytes + 2 * hit.value.size();
}

void HitBatch::appendRow(const QStringView* texts, const quint8* nulls, qsizetype count,
                         const RowKey& key) {
    const auto first = quint32(spans_.size());
    for (qsizetype i = 0; i < count; ++i) {
        spans_.push_back(keep(texts[i]));
        // Without a nulls array, every text counts as not null.
        nulls_.push_back(nulls ? nulls[i] : 0);
        bytes_ += qint64(sizeof(quint32)) + 2 * texts[i].size();
    }
    spans_.push_back(keep(key.literals));
    // Forgets the last hit's key, so the next hit keeps its literals again instead of reusing a
    // span from before this row.
    lastKeyRecord_ = -1;
    entries_.push_back(Entry{0, key.record, first, quint32(count), key.naming, 0, Op::Row, false});
    bytes_ += kRecordBytes;
}

void HitBatch::applyTo(HitSink& sink, std::vector<quint32>& namings) const {
    const auto sinkNaming = [&](quint32 number) {
        // A number that no Naming entry has mapped yet gives 0.
        return number < namings.size() ? namings[number] : 0;
    };
    std::vector<QStringView> texts;
    quint32 nullsAt = 0;
    for (const Entry& entry : entries_) {
        switch (entry.op) {
            case Op::ClearColumns:
                sink.clearColumns();
                break;
            case Op::AddColumn:
                sink.addColumn(headers_[entry.firstSpan], int(entry.naming));
                break;
            case Op::Naming: {
                const auto number = size_t(entry.row);
                if (namings.size() <= number) {
                    // The map belongs to the caller and only grows, so namings added by earlier
                    // batches still serve keys in later batches; slots not yet filled hold 0.
                    namings.resize(number + 1, 0);
                }
                namings[number] = sink.addNaming(namings_[entry.naming]);
                break;
            }
            case Op::Publish:
                sink.publish();
                break;
            case Op::Hit: {
                const Span* spans = spans_.data() + entry.firstSpan;
                // Spans are in the order appendHit pushed them: value, table, database, field, key
                // literals.
                Hit hit{view(spans[0]), view(spans[1]), entry.row, entry.column, view(spans[2])};
                hit.key = RowKey{sinkNaming(entry.naming), entry.record, view(spans[4])};
                hit.field = view(spans[3]);
                hit.null = entry.null;
                sink.appendHit(hit);
                break;
            }
            case Op::Row: {
                texts.clear();
                for (quint32 i = 0; i < entry.spans; ++i) {
                    texts.push_back(view(spans_[entry.firstSpan + i]));
                }
                const RowKey key{sinkNaming(entry.naming), entry.record,
                                 view(spans_[entry.firstSpan + entry.spans])};
                sink.appendRow(texts.data(), nulls_.data() + nullsAt, qsizetype(texts.size()), key);
                // nulls_ is one flat list in row order, so each row starts where the previous one
                // ended. For rows of 3 and 2 texts, the second starts at 3.
                nullsAt += entry.spans;
                break;
            }
        }
    }
}

}  // namespace fs
