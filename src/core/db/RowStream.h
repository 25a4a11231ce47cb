#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/db/Error.h"
#include "core/db/Session.h"
#include "core/db/ValueKind.h"
#include "core/db/WaitHook.h"

namespace fs::db {

// The rows of one result as the server sends them. A reader thread copies them, a few hundred
// at a time, into chunks (one byte buffer and one offset table each, reused), and the consumer
// walks them without a lock per row: the reader publishes each row with one atomic store. The
// queue grows while the consumer does not keep up, to about 4 MiB; then the reader slows to a
// chunk a second, so memory stays bounded and a connection nobody reads for a while (a modal
// dialog) is still drained and never times out on the server's side.
class RowStream {
public:
    struct Described {
        QString name;
        ValueKind kind = ValueKind::Text;
        bool singlePrecision = false;  // FLOAT, whose digits name a float rather than a double
    };
    // How a result began: the result itself (Session::useResult, the stream's from then on;
    // null for a statement without rows) and its fields.
    struct Start {
        Session::Result result;
        std::vector<Described> fields;
    };
    // Sends the statement and returns its start; throws Error. Runs on the reader thread, so a
    // slow first answer never blocks the consumer's thread.
    using Starter = std::function<Start()>;

    // Starts a reader thread that runs `starter`, then reads the rows of its result.
    RowStream(std::shared_ptr<Session> session, Starter starter);
    ~RowStream();
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    // Waits, calling `hook` every slice, until the starter has run, and with `whole` until every
    // row has arrived as well. Returns the start without its result; throws the starter's Error.
    Start waitStarted(const WaitHook& hook, bool whole);
    // Moves to the next row; false after the last one. Waits while no row is there yet, calling
    // `hook` every `slice`. Throws Error when reading failed; rows read before the failure come
    // first.
    bool next(const WaitHook& hook);
    // The current row's value of `field`; nullptr for NULL.
    const char* value(int field, qsizetype* length) const;
    // Rows read so far (all of them once waitStarted() with `whole` has returned).
    qint64 rowsRead() const { return rowsRead_; }
    // Whether the reader is done, with every row or with a failure: it no longer waits for the
    // server. Cheap enough for every row.
    bool finished() const { return finishedFlag_.load(std::memory_order_acquire); }
    // Whether every row has arrived without a failure, so rowsRead() is the result's row count.
    bool complete() const { return completeFlag_.load(std::memory_order_acquire); }
    // Waits at most `most` for the reader to finish or to have read `rows` rows; returns at once
    // when either happens.
    void waitFinishedOr(qint64 rows, std::chrono::milliseconds most);

    // Ends reading. Returns whether the whole result had arrived, leaving the session clean for
    // the next statement; otherwise the session's socket is shut so the reader ends at once.
    bool stop();

    static constexpr std::chrono::milliseconds kWaitSlice = db::kWaitSlice;

private:
    struct Cell {
        quint32 offset;
        qint32 length;  // negative: NULL
    };
    struct Chunk {
        // Left uninitialised: zero-filling them would touch every page of a chunk, most of
        // whose cells a wide table never uses.
        std::unique_ptr<char[]> bytes;
        size_t capacity = 0;
        std::unique_ptr<Cell[]> cells;
        size_t cellCapacity = 0;
        size_t used = 0;
        int filled = 0;                 // rows written; the reader's own count
        std::atomic<int> committed{0};  // rows the consumer may read
        std::atomic<bool> sealed{false};
    };

    // The chunks every stream of the process leaves for the next ones (see kPooledChunks).
    static std::unique_ptr<Chunk> takePooled();
    static void givePooled(std::unique_ptr<Chunk> chunk);
    static std::mutex poolMutex_;
    static std::vector<std::unique_ptr<Chunk>> pool_;

    void run(const Starter& starter);
    void read();
    void seal(Chunk* chunk);
    // Pauses the reader while the queue is full (see kMaxQueuedChunks).
    void waitForRoom();
    // Waits one slice for `done` (called with mutex_ held); throws when the hook says stop.
    template <class Done>
    void waitSlice(const WaitHook& hook, Done done);
    [[noreturn]] void cancel();
    Chunk* startChunk(size_t bytesNeeded);
    void finish(Chunk* last);
    bool ready() const;  // with mutex_ held: the consumer need not wait

    std::shared_ptr<Session> session_;
    Session::Result result_;
    int fields_ = 0;
    std::atomic<qint64> rowsRead_ = 0;
    std::atomic<bool> finishedFlag_ = false;
    std::atomic<bool> completeFlag_ = false;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable room_;  // the reader waits here for the consumer to free a chunk
    bool readerWaiting_ = false;
    bool drainAll_ = false;
    std::deque<std::unique_ptr<Chunk>> queue_;
    std::vector<std::unique_ptr<Chunk>> spare_;
    bool started_ = false;
    Start start_;
    std::exception_ptr startError_;
    bool finished_ = false;
    std::optional<Error> failure_;  // what ended the rows, if not their end
    std::atomic<bool> consumerWaiting_ = false;
    std::atomic<bool> stopRequested_ = false;

    Chunk* current_ = nullptr;  // the consumer's chunk, the queue's front
    int row_ = 0;

    std::thread reader_;
};

}  // namespace fs::db
