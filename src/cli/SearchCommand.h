#pragma once

#include <QStringList>

namespace fs::cli {

// Whether the program was started as `fieldsifter search ...`.
bool isSearchCommand(int argc, const char* const argv[]);

// Runs `fieldsifter search` with the arguments after "search" and returns the exit status: 0 when
// hits were found, 1 when none were, 2 on a failure, 128 + the signal that stopped it.
int runSearchCommand(int argc, char* argv[]);

}  // namespace fs::cli
