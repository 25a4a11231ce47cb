#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>

namespace fs {

// Where a search run puts its hits, in order: first the column headers, then one row of cells
// per hit. A one-table search sets the headers again when its first record arrives.
class HitSink {
public:
    static constexpr int kDefaultWidthTwips = 1440;

    virtual ~HitSink() = default;
    virtual void clearColumns() = 0;
    virtual void addColumn(const QString& header, int widthTwips) = 0;
    virtual void appendRow(std::initializer_list<QString> cells) = 0;
    virtual void appendRow(const QStringList& cells) = 0;
    // Every hit so far is where the front end shows it.
    virtual void publish() = 0;
};

}  // namespace fs
