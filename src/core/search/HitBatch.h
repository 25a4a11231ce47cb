#pragma once

#include <QString>
#include <QStringView>
#include <vector>

#include "core/results/HitSink.h"

namespace fs {

// What a search on its own thread put in its sink since the last batch, in order, with copies
// of its texts, so that the front end can hand it to its own sink on its own thread.
class HitBatch {
public:
    void clearColumns();
    void addColumn(const QString& header, int widthTwips);
    void appendHit(const Hit& hit);
    void appendRow(const QStringView* texts, const quint8* nulls, qsizetype count,
                   const RowKey& key);
    // `number` is the run's own number for the naming, which the batch's keys refer to.
    void addNaming(quint32 number, const RowNaming& naming);
    void publish();

    bool empty() const { return entries_.empty(); }
    // At most what the batch's hits take once in a HitStore, in bytes.
    qint64 bytes() const { return bytes_; }

    // Hands everything to `sink`, in order. `namings` maps the run's naming numbers to the
    // sink's (index: the run's number); the namings of this batch are added to it.
    void applyTo(HitSink& sink, std::vector<quint32>& namings) const;

private:
    enum class Op : quint8 { ClearColumns, AddColumn, Hit, Row, Naming, Publish };
    // A text of the batch: where it is in text_, or kNull for a null view.
    struct Span {
        static constexpr quint32 kNull = 0xffffffffu;
        static constexpr quint32 kUnset = 0xfffffffeu;  // nothing kept yet
        quint32 offset = 0;
        quint32 length = kNull;
    };
    // A hit's texts: value, table, database, field, key literals.
    static constexpr int kHitSpans = 5;
    struct Entry {
        qint64 row;     // the hit's row; for a naming, the run's number for it
        qint64 record;  // the key's record
        quint32 firstSpan;
        quint32 spans;
        quint32 naming;  // the key's naming, the naming's index in namings_, or a width
        qint16 column;
        Op op;
        bool null;
    };

    Span keep(QStringView text);
    // `text` kept, or `last` again while it is the same text.
    Span keepRepeated(QStringView text, Span& last);
    QStringView view(Span span) const;

    std::vector<Entry> entries_;
    std::vector<Span> spans_;
    std::vector<quint8> nulls_;  // of the rows' texts, one per text
    QString text_;
    std::vector<QString> headers_;
    std::vector<RowNaming> namings_;
    qint64 bytes_ = 0;
    // The texts hits of one table and of one record repeat.
    Span lastTableSpan_{0, Span::kUnset};
    Span lastDatabaseSpan_{0, Span::kUnset};
    Span lastLiteralsSpan_;
    quint32 lastKeyNaming_ = 0;
    qint64 lastKeyRecord_ = -1;
};

}  // namespace fs
