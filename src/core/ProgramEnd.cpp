/*
 * A process-wide flag, set with the quit request and cleared only by resetProgramEnding.
 */
#include "core/ProgramEnd.h"

#include <QCoreApplication>

namespace fs {
namespace {
bool ending = false;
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
