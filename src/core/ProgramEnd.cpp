#include "core/ProgramEnd.h"

#include <QCoreApplication>
#include <atomic>

namespace fs {
namespace {
// Read by a search on its own thread.
std::atomic<bool> ending = false;
}

void endProgram() {
    ending = true;
    QCoreApplication::quit();
}

bool programEnding() {
    return ending;
}

void resetProgramEnding() {
    ending = false;
}

}  // namespace fs
