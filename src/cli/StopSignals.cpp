/*
 * Catches SIGINT and SIGTERM into one atomic for the lifetime of a StopSignals object, and
 * restores the previous actions when it is destroyed; caught() reads the first signal noted.
 */
#include "cli/StopSignals.h"

#include <atomic>

namespace fs::cli {
namespace {

std::atomic<int> caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

void note(int number) {
    int none = 0;
    // Exchanging only from 0 keeps the first signal: a SIGTERM after a SIGINT leaves SIGINT
    // recorded.
    caughtSignal.compare_exchange_strong(none, number);
}

}  // namespace

StopSignals::StopSignals() {
    caughtSignal = 0;
    struct sigaction action {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a wait for the server returns and looks at once
    sigaction(SIGINT, &action, &previousInterrupt_);
    sigaction(SIGTERM, &action, &previousTerminate_);
}

StopSignals::~StopSignals() {
    sigaction(SIGINT, &previousInterrupt_, nullptr);
    sigaction(SIGTERM, &previousTerminate_, nullptr);
}

int StopSignals::caught() {
    return caughtSignal.load();
}

}  // namespace fs::cli
