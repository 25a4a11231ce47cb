#pragma once

#include <csignal>

namespace fs::cli {

// While it lives, SIGINT (Ctrl+C) and SIGTERM no longer end the program: they are noted, so a
// running search can stop after the record it tests and keep its hits. The previous handling
// comes back when it goes.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The first signal noted, 0 while none came.
    static int caught();

private:
    struct sigaction previousInterrupt_ {};
    struct sigaction previousTerminate_ {};
};

}  // namespace fs::cli
