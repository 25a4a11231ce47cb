#pragma once

#include <functional>

namespace fs::db {

// Threads for the readers of record sets, kept once started. A search over thousands of small
// tables reads a statement per table, and starting a thread for each cost more than its read.
// Every job gets a thread of its own at once (a reader may wait on its server for long); an
// idle thread takes the next job, and only when none is idle does a new one start. The threads
// keep every signal off themselves (see ThreadSignals.h) and outlive the program's statics: one
// idle at exit is simply ended with the process.
class ReaderThreads {
public:
    static void run(std::function<void()> job);
};

}  // namespace fs::db
