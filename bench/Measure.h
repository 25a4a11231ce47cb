#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QString>

// A memory figure of this process from /proc/self/status ("VmHWM", "VmRSS"), in MiB.
inline double statusMiB(const QByteArray& key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key + ':')) {
            return line.mid(key.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return -1;
}

// Peak resident memory since the last resetPeakMemory().
inline double peakMemoryMiB() {
    return statusMiB("VmHWM");
}
inline double currentMemoryMiB() {
    return statusMiB("VmRSS");
}

// Makes the kernel start counting the peak afresh (Linux: writing 5 to clear_refs).
inline void resetPeakMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) {
        refs.write("5");
    }
}
