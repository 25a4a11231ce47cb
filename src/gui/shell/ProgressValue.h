#pragma once

class QProgressBar;

namespace fs {

// Sets `bar`'s value at once but leaves the painting to the next round of event processing.
// QProgressBar::setValue repaints synchronously whenever the drawn bar changes, which flushes the
// whole window each time; a long loop that moves the bar once per percent then spends most of
// its time painting. Several changes between two event rounds cost one paint.
void setProgressValue(QProgressBar& bar, int value);

}  // namespace fs
