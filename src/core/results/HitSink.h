#pragma once

#include <QString>
#include <QStringView>

#include "core/results/HitStore.h"

namespace fs {

// Where a search run puts its hits, in order: first the column headers, then one row per hit. A
// one-table search sets the headers again when its first record arrives.
class HitSink {
public:
    static constexpr int kDefaultWidthTwips = 1440;

    virtual ~HitSink() = default;
    virtual void clearColumns() = 0;
    virtual void addColumn(const QString& header, int widthTwips) = 0;
    // A hit of the all-tables search (with its table) or of the one-table search's exact cells.
    virtual void appendHit(const Hit& hit) = 0;
    // A hit of the entire-row display: the row's value texts, which of them are NULL (non-zero;
    // null: none is known to be), and the row they are from.
    virtual void appendRow(const QStringView* texts, const quint8* nulls, qsizetype count,
                           const RowKey& key) = 0;
    // Keeps how a table's rows are named, for the hits' keys to refer to (RowKey::naming). A
    // sink that keeps no rows keeps no namings either: 0.
    virtual quint32 addNaming(const RowNaming& naming) = 0;
    // Every hit so far is where the front end shows it.
    virtual void publish() = 0;
    // The memory the hits so far take where they are kept, in bytes; 0 for a sink that keeps none.
    virtual qint64 bytesHeld() const = 0;
};

}  // namespace fs
