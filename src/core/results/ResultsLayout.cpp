/*
 * Maps each hit layout to its fixed columns (header text, width in twips and the hit field its
 * cells show) and hands a layout's headers and widths to a sink. The three layouts all start with
 * Results and end with Row and Column; widening the search adds Table Name, then Database, between
 * them.
 */
#include "core/results/ResultsLayout.h"

#include <QString>

#include "core/results/HitSink.h"

namespace fs {
namespace {

// The value column is twice as wide as each place column.
constexpr int kValueWidth = 3000;
constexpr int kPlaceWidth = 1500;

constexpr LayoutColumn kCells[] = {
    {u"Results", kValueWidth, HitCell::Value},
    {u"Row", kPlaceWidth, HitCell::Row},
    {u"Column", kPlaceWidth, HitCell::Column},
};
constexpr LayoutColumn kTables[] = {
    {u"Results", kValueWidth, HitCell::Value},
    {u"Table Name", kPlaceWidth, HitCell::Table},
    {u"Row", kPlaceWidth, HitCell::Row},
    {u"Column", kPlaceWidth, HitCell::Column},
};
constexpr LayoutColumn kDatabases[] = {
    {u"Results", kValueWidth, HitCell::Value},    {u"Database", kPlaceWidth, HitCell::Database},
    {u"Table Name", kPlaceWidth, HitCell::Table}, {u"Row", kPlaceWidth, HitCell::Row},
    {u"Column", kPlaceWidth, HitCell::Column},
};

}  // namespace

std::span<const LayoutColumn> layoutColumns(HitLayout layout) {
    switch (layout) {
        case HitLayout::Cells:
            return kCells;
        case HitLayout::Tables:
            return kTables;
        case HitLayout::Databases:
            return kDatabases;
    }
    // Reached only for a value outside the enum: the empty span makes addHeaders add nothing.
    return {};
}

void addHeaders(HitSink& sink, HitLayout layout) {
    for (const LayoutColumn& column : layoutColumns(layout)) {
        sink.addColumn(column.header.toString(), column.widthTwips);
    }
}

}  // namespace fs
