/*
 * Estimates how much memory a run's hits may use. It reads MemAvailable from /proc/meminfo and
 * halves it, with no limit where that figure cannot be read, and words the message that ends a run
 * at that budget.
 */
#include "core/search/MemoryBudget.h"

#include <QFile>
#include <limits>

namespace fs {

std::optional<qint64> availableMemory() {
    QFile info(QStringLiteral("/proc/meminfo"));
    if (!info.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return std::nullopt;
    }
    // The file is generated as it is read, so it reports no size: read it line by line.
    for (QByteArray line = info.readLine(); !line.isEmpty(); line = info.readLine()) {
        if (!line.startsWith("MemAvailable:")) {
            continue;
        }
        // Skips the 13 characters of "MemAvailable:". For example, "MemAvailable:   8000000 kB"
        // gives parts "8000000" and "kB".
        const QList<QByteArray> parts = line.mid(13).simplified().split(' ');
        bool ok = false;
        const qint64 kib = parts.value(0).toLongLong(&ok);
        if (ok && parts.value(1) == "kB") {
            return kib * 1024;
        }
        // The first MemAvailable line decides, even when it is malformed.
        return std::nullopt;
    }
    return std::nullopt;
}

qint64 hitMemoryBudget() {
    const std::optional<qint64> available = availableMemory();
    // For example, 8 GiB available gives a budget of 4 GiB.
    return available ? *available / 2 : std::numeric_limits<qint64>::max();
}

QString memoryStopMessage(qint64 hitsKept, qint64 budgetBytes) {
    // The budget is shown in whole MiB, rounded by the 'f', 0 format.
    const double mib = double(budgetBytes) / (1024.0 * 1024.0);
    return QStringLiteral(
               "Search stopped: %1 hit(s) are kept. More hits would not fit in the memory this "
               "computer has available (%2 MiB for the results).")
        .arg(hitsKept)
        .arg(mib, 0, 'f', 0);
}

}  // namespace fs
