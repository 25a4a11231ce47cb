#pragma once

#include <QString>
#include <optional>

#include "core/VisibleText.h"

namespace fs::cli {

// Whether the file descriptor is a terminal.
bool isTerminal(int fd);
// How output to the file descriptor writes the control characters of names and values: shown as
// escapes on a terminal, which would obey them, and as they are in files and pipes.
Controls controlsOn(int fd);

// Asks for a password on the controlling terminal without echoing it. Nullopt when there is no
// terminal; throws Failure when it cannot be read. Ctrl+C meanwhile restores the echo first.
std::optional<QString> askPasswordOnTerminal(const QString& prompt);

// The first line of a file, without its line end; throws Failure naming the file and the reason.
QString readFirstLine(const QString& path);

}  // namespace fs::cli
