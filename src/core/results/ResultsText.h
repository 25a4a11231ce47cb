#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "core/VisibleText.h"

namespace fs {

class ResultsModel;

// Called once per row of a long walk over the results list, so the window system can run.
using RowYield = std::function<void()>;

// The results list as aligned plain text: per row, each cell padded with spaces to its column's
// width and followed by a tab; the last tab and the line's trailing spaces dropped; CR LF after
// every line. Nothing is quoted or escaped and no header line is written; with Controls::Shown
// (for a terminal) the control characters of the cells are shown as escapes (see visibleText)
// and the columns are as wide as the cells so shown. Throws Failure when rows are removed from
// the list meanwhile or when the text would be too large to hold.
QString resultsText(const ResultsModel& list, const RowYield& yield,
                    Controls controls = Controls::Kept);

}  // namespace fs
