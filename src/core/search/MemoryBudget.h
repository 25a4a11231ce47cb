#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace fs {

// What the kernel says it can still give without swapping ("MemAvailable" of /proc/meminfo), in
// bytes; nullopt where it does not say.
std::optional<qint64> availableMemory();

// The bytes the hits of one run may take: half of what is available as the run starts, so that
// the program, the window system and whatever else runs keep the rest. Unlimited where the
// system does not say what is available.
qint64 hitMemoryBudget();

// The message a run ends with when its hits would outgrow the budget.
QString memoryStopMessage(qint64 hitsKept, qint64 budgetBytes);

}  // namespace fs
