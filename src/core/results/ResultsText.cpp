#include "core/results/ResultsText.h"

#include <algorithm>
#include <new>

#include "core/Failure.h"
#include "core/results/ResultsModel.h"
#include "core/results/RowWatch.h"

namespace fs {
namespace {

void nextRow(const RowWatch& watch, qsizetype row, const RowYield& yield) {
    yield();
    if (!watch.readable(row)) {
        throw Failure(
            QStringLiteral("Rows of the results list were removed while it was being copied."));
    }
}

// The longest clipboard text built (in UTF-16 code units, 1 GiB): beyond it the copy would take
// more memory than a desktop can spare, and no program could take it from the clipboard.
constexpr qsizetype kMaxTextSize = qsizetype(512) * 1024 * 1024;

[[noreturn]] void tooLarge() {
    throw Failure(QStringLiteral("The results are too large for the clipboard."));
}

struct Layout {
    std::vector<qsizetype> widths;
    // The size of the text before trailing spaces are cut, so it is built without reallocating.
    qsizetype textSize = 0;
};

// A cell's text as the copy writes it.
class Cells {
public:
    Cells(const ResultsModel& list, Controls controls) : list_(list), controls_(controls) {}

    QStringView text(qsizetype row, int column) {
        const QStringView cell = list_.cellText(row, column, buffer_);
        return controls_ == Controls::Shown ? visibleText(cell, Escaped::Controls, shown_) : cell;
    }
    qsizetype size(qsizetype row, int column) {
        return controls_ == Controls::Shown ? text(row, column).size()
                                            : list_.cellSize(row, column);
    }

private:
    const ResultsModel& list_;
    Controls controls_;
    CellBuffer buffer_;
    QString shown_;
};

Layout measure(Cells& cells, const RowWatch& watch, const RowYield& yield) {
    Layout layout;
    layout.widths.assign(size_t(watch.columns()), 0);
    const int last = watch.columns() - 1;
    qsizetype lastCells = 0;
    for (qsizetype row = 0; row < watch.rows(); ++row) {
        nextRow(watch, row, yield);
        for (int column = 0; column <= last; ++column) {
            const qsizetype size = cells.size(row, column);
            layout.widths[size_t(column)] = std::max(layout.widths[size_t(column)], size);
            if (column == last) {
                lastCells += size;
            }
        }
    }
    qsizetype line = 2;  // CR LF
    for (int column = 0; column < last; ++column) {
        line += layout.widths[size_t(column)] + 1;
    }
    layout.textSize = watch.rows() * line + lastCells;
    return layout;
}

}  // namespace

QString resultsText(const ResultsModel& list, const RowYield& yield, Controls controls) {
    const RowWatch watch(list);
    Cells cells(list, controls);
    // Widths come from every row before any line is rendered, so all lines align.
    const Layout layout = measure(cells, watch, yield);
    const std::vector<qsizetype>& widths = layout.widths;
    const int last = watch.columns() - 1;

    if (layout.textSize > kMaxTextSize) {
        tooLarge();
    }
    QString text;
    try {
        text.resize(layout.textSize);
    } catch (const std::bad_alloc&) {
        tooLarge();
    }
    // Written through a pointer: appending to the string checks its room at every cell.
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* const limit = begin + text.size();
    char16_t* out = begin;
    const auto put = [&](QStringView cell) {
        if (cell.size() > limit - out) {
            throw Failure(
                QStringLiteral("Rows of the results list were changed while it was being copied."));
        }
        std::copy_n(cell.utf16(), cell.size(), out);
        out += cell.size();
    };
    // The part of every line before its last cell: each cell padded to its width, and a tab.
    qsizetype padded = 0;
    for (int column = 0; column < last; ++column) {
        padded += widths[size_t(column)] + 1;
    }
    for (qsizetype row = 0; row < watch.rows(); ++row) {
        nextRow(watch, row, yield);
        if (limit - out < padded) {
            put(QString(padded, u' '));  // fails: the rows are no longer those measured
        }
        char16_t* const lineStart = out;
        for (int column = 0; column < last; ++column) {
            const QStringView cell = cells.text(row, column);
            put(cell.first(std::min(cell.size(), widths[size_t(column)])));
            const qsizetype padding = std::max<qsizetype>(0, widths[size_t(column)] - cell.size());
            out = std::fill_n(out, padding, u' ');
            *out++ = u'\t';
        }
        // The last cell's padding and tab would be cut again with the line's trailing spaces, so
        // they are never appended: a wide last column costs nothing on the other lines.
        if (last >= 0) {
            put(cells.text(row, last));
        }
        while (out > lineStart && out[-1] == u' ') {
            --out;
        }
        put(u"\r\n");
    }
    text.truncate(out - begin);
    return text;
}

}  // namespace fs
