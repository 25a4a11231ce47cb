#include "gui/shell/ProgressValue.h"

#include <QProgressBar>

namespace fs {

void setProgressValue(QProgressBar& bar, int value) {
    if (bar.value() == value || !bar.updatesEnabled()) {
        bar.setValue(value);
        return;
    }
    // With updates off, setValue's repaint() does nothing; turning them on again queues one
    // update() that the event loop paints with everything else that is due.
    bar.setUpdatesEnabled(false);
    bar.setValue(value);
    bar.setUpdatesEnabled(true);
}

}  // namespace fs
