#pragma once

#include <optional>

class QString;

namespace fs {

// The program's version, as its build names it.
QString programVersion();

// Answers --help and --version on standard output before any window or display is needed.
// Returns the exit status when the program should end now, or nothing when it goes on to open
// its windows. Options it does not know (Qt's own, such as -platform or -stylesheet) are left
// for QApplication.
std::optional<int> answerCommandLine(int argc, const char* const argv[]);

}  // namespace fs
