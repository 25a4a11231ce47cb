#pragma once

namespace fs {

// Closing a main window ends the program. Long loops that process events check this after each
// yield and unwind at once, so no nested event processing outlives the windows.
void endProgram();
bool programEnding();
// For tests that close windows and then go on in the same process.
void resetProgramEnding();

}  // namespace fs
