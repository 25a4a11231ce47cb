#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

namespace fs::test {

// What a program wrote to the two terminals it ran on.
struct TerminalOutput {
    int exitCode = -1;  // -1: killed or not run
    QByteArray out;
    QByteArray err;
};

// Runs `program` with standard output and standard error on two pseudo-terminals of their own
// (raw, so every byte arrives as written) and standard input from /dev/null, until it ends or
// `timeoutMs` passes.
TerminalOutput runOnTerminals(const QString& program, const QStringList& arguments,
                              const QProcessEnvironment& environment, int timeoutMs = 60000);

}  // namespace fs::test
