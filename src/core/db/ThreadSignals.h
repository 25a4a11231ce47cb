#pragma once

#include <signal.h>

namespace fs::db {

// Keeps process signals (a child process that stops or ends sends SIGCHLD) off the calling
// thread: the client library retries neither its waits nor its reads when a signal interrupts
// them, so a signal landing on a thread inside it fails a login or a read for no reason.
// For the threads that only ever run the library.
inline void blockSignalsOnThisThread() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

}  // namespace fs::db
