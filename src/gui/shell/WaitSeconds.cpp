#include "gui/shell/WaitSeconds.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>

namespace fs {

void WaitSeconds(double seconds) {
    if (!(seconds > 0)) {
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Qt's timers run on the monotonic clock, so neither midnight nor a change of the clock moves
    // the end of the wait; the precise type keeps it to the millisecond.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(int(std::min(std::ceil(seconds * 1000.0), double(INT_MAX))));
    loop.exec();
}

}  // namespace fs
