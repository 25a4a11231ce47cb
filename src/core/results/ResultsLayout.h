#pragma once

#include <QStringView>
#include <QtGlobal>
#include <span>

namespace fs {

class HitSink;

// What the cells of one column of a hit list show.
enum class HitCell : quint8 { Value, Database, Table, Row, Column };

struct LayoutColumn {
    QStringView header;
    int widthTwips;
    HitCell cell;
};

// The layouts of the lists of hits: the one-table search's exact cells, the all-tables search and
// the all-databases search. The search sets the list's headers from them, and the list reads each
// cell back by them. (The entire-row display is headed by the fields' names, a cell per field.)
enum class HitLayout : quint8 { Cells, Tables, Databases };

std::span<const LayoutColumn> layoutColumns(HitLayout layout);

// Adds the headers of `layout` to `sink`'s.
void addHeaders(HitSink& sink, HitLayout layout);

}  // namespace fs
