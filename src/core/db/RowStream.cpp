#include "core/db/RowStream.h"

#include <mysql.h>
#include <signal.h>

#include <cstring>

#include "core/db/Error.h"
#include "core/db/Session.h"
#include "core/db/ThreadSignals.h"

namespace fs::db {
namespace {

constexpr int kChunkRows = 512;
constexpr size_t kChunkBytes = 128 * 1024;
constexpr size_t kSpareChunks = 8;
// Chunks the reader may queue ahead of a consumer that does not keep up (about 4 MiB of values)
// before it pauses; a paused reader still takes a chunk at least once a second, so the server is
// never left waiting near its write timeout, even while nobody consumes (a modal dialog).
constexpr size_t kMaxQueuedChunks = 32;
constexpr std::chrono::milliseconds kRoomWait{1000};
// Chunks kept for the streams to come once theirs have ended (about 4 MiB): a search reads many
// statements one after the other (every table, every range of a large one), and a fresh chunk's
// memory comes from the system page by page, a fault for each page it fills.
constexpr size_t kPooledChunks = 32;

}  // namespace

std::mutex RowStream::poolMutex_;
std::vector<std::unique_ptr<RowStream::Chunk>> RowStream::pool_;

std::unique_ptr<RowStream::Chunk> RowStream::takePooled() {
    std::lock_guard lock(poolMutex_);
    if (pool_.empty()) {
        return nullptr;
    }
    std::unique_ptr<Chunk> chunk = std::move(pool_.back());
    pool_.pop_back();
    return chunk;
}

void RowStream::givePooled(std::unique_ptr<Chunk> chunk) {
    std::lock_guard lock(poolMutex_);
    if (chunk && pool_.size() < kPooledChunks) {
        pool_.push_back(std::move(chunk));
    }
}

RowStream::RowStream(std::shared_ptr<Session> session, Starter starter)
    : session_(std::move(session)) {
    reader_ = std::thread([this, starter = std::move(starter)] {
        blockSignalsOnThisThread();
        run(starter);
    });
}

void RowStream::run(const Starter& starter) {
    // The signals a user or a scheduler sends (Ctrl+C, a time limit) are the caller's to handle;
    // one taken here would break the read the library is in the middle of.
    sigset_t signals;
    sigemptyset(&signals);
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaddset(&signals, number);
    }
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    Start start;
    try {
        start = starter();
    } catch (...) {
        {
            std::lock_guard lock(mutex_);
            startError_ = std::current_exception();
            started_ = true;
            finished_ = true;
        }
        finishedFlag_.store(true, std::memory_order_release);
        wake_.notify_one();
        return;
    }
    result_ = std::move(start.result);
    fields_ = int(start.fields.size());
    {
        std::lock_guard lock(mutex_);
        start_ = std::move(start);
        started_ = true;
    }
    wake_.notify_one();
    if (result_) {
        read();
    } else {
        finish(nullptr);
    }
}

RowStream::~RowStream() {
    stop();
    for (std::unique_ptr<Chunk>& chunk : spare_) {
        givePooled(std::move(chunk));
    }
    for (std::unique_ptr<Chunk>& chunk : queue_) {
        givePooled(std::move(chunk));
    }
}

RowStream::Chunk* RowStream::startChunk(size_t bytesNeeded) {
    std::unique_ptr<Chunk> chunk;
    {
        std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
            chunk = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    if (!chunk) {
        chunk = takePooled();
    }
    if (!chunk) {
        chunk = std::make_unique<Chunk>();
    }
    const size_t cellsNeeded = size_t(kChunkRows) * size_t(fields_);
    if (chunk->cellCapacity < cellsNeeded) {
        chunk->cellCapacity = cellsNeeded;
        chunk->cells = std::make_unique_for_overwrite<Cell[]>(cellsNeeded);
    }
    chunk->used = 0;
    chunk->filled = 0;
    chunk->committed.store(0);
    chunk->sealed.store(false);
    if (chunk->capacity < std::max(kChunkBytes, bytesNeeded)) {
        chunk->capacity = std::max(kChunkBytes, bytesNeeded);
        chunk->bytes = std::make_unique_for_overwrite<char[]>(chunk->capacity);
    }
    Chunk* raw = chunk.get();
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(chunk));
    }
    wake_.notify_one();
    return raw;
}

void RowStream::read() {
    MYSQL_RES* result = result_.get();
    Chunk* chunk = nullptr;
    while (!stopRequested_.load(std::memory_order_relaxed)) {
        MYSQL_ROW row = mysql_fetch_row(result);
        if (!row) {
            break;
        }
        const unsigned long* lengths = mysql_fetch_lengths(result);
        size_t total = 0;
        for (int f = 0; f < fields_; ++f) {
            total += lengths[f];
        }
        if (!chunk || chunk->filled == kChunkRows || chunk->used + total > chunk->capacity) {
            if (chunk) {
                // Sealed before any pause, as the consumer may be waiting for its end; from
                // here on it may already be back among the spares, so it is not touched again.
                seal(chunk);
                waitForRoom();
            }
            chunk = startChunk(total);
        }
        Cell* cells = chunk->cells.get() + size_t(chunk->filled) * size_t(fields_);
        for (int f = 0; f < fields_; ++f) {
            if (!row[f]) {
                cells[f] = Cell{0, -1};
                continue;
            }
            std::memcpy(chunk->bytes.get() + chunk->used, row[f], lengths[f]);
            cells[f] = Cell{quint32(chunk->used), qint32(lengths[f])};
            chunk->used += lengths[f];
        }
        chunk->committed.store(++chunk->filled);
        ++rowsRead_;
        // Only a consumer that waits needs a wake-up; the one that keeps up never blocks.
        if (consumerWaiting_.load()) {
            { std::lock_guard lock(mutex_); }
            wake_.notify_one();
        }
    }
    finish(chunk);
}

void RowStream::seal(Chunk* chunk) {
    chunk->sealed.store(true);
    if (consumerWaiting_.load()) {
        { std::lock_guard lock(mutex_); }
        wake_.notify_one();
    }
}

void RowStream::waitForRoom() {
    std::unique_lock lock(mutex_);
    readerWaiting_ = true;
    room_.wait_for(lock, kRoomWait, [this] {
        return queue_.size() < kMaxQueuedChunks || drainAll_ || stopRequested_.load();
    });
    readerWaiting_ = false;
}

void RowStream::finish(Chunk* last) {
    // A stop shuts the socket: what the library says then is its consequence.
    std::optional<Error> failure = stopRequested_ ? std::nullopt : session_->failure();
    const bool complete = !failure;
    // Freed before the session is handed back: a complete result frees at once, and a stopped
    // one finds its socket shut.
    result_.reset();
    if (last) {
        last->sealed.store(true);
    }
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
        failure_ = std::move(failure);
    }
    completeFlag_.store(complete && !stopRequested_, std::memory_order_release);
    finishedFlag_.store(true, std::memory_order_release);
    wake_.notify_one();
}

bool RowStream::ready() const {
    if (current_) {
        return row_ < current_->committed.load() || current_->sealed.load();
    }
    return !queue_.empty() || finished_;
}

bool RowStream::next(const WaitHook& hook) {
    if (current_) {
        ++row_;
    }
    for (;;) {
        if (current_) {
            if (row_ < current_->committed.load()) {
                return true;
            }
            if (current_->sealed.load()) {
                if (row_ < current_->committed.load()) {
                    return true;
                }
                std::lock_guard lock(mutex_);
                std::unique_ptr<Chunk> done = std::move(queue_.front());
                queue_.pop_front();
                if (readerWaiting_) {
                    room_.notify_one();
                }
                if (spare_.size() < kSpareChunks) {
                    spare_.push_back(std::move(done));
                } else {
                    givePooled(std::move(done));
                }
                current_ = nullptr;
                continue;
            }
        } else {
            std::lock_guard lock(mutex_);
            if (!queue_.empty()) {
                current_ = queue_.front().get();
                row_ = 0;
                continue;
            }
            if (finished_) {
                if (failure_) {
                    throw *failure_;
                }
                return false;
            }
        }
        // Nothing to read yet: wait in slices so the caller can keep its window painted.
        waitSlice(hook, [this] { return ready(); });
    }
}

template <class Done>
void RowStream::waitSlice(const WaitHook& hook, Done done) {
    bool woken = true;
    {
        std::unique_lock lock(mutex_);
        consumerWaiting_.store(true);
        if (!done()) {
            woken = wake_.wait_for(lock, kWaitSlice) == std::cv_status::no_timeout;
        }
        consumerWaiting_.store(false);
    }
    if (!woken && hook && !hook()) {
        cancel();
    }
}

void RowStream::waitFinishedOr(qint64 rows, std::chrono::milliseconds most) {
    std::unique_lock lock(mutex_);
    consumerWaiting_.store(true);  // each row then wakes the wait
    wake_.wait_for(lock, most, [&] { return finished_ || rowsRead_ >= rows; });
    consumerWaiting_.store(false);
}

void RowStream::cancel() {
    stop();
    // Nothing more may wait on this connection: every later request fails at once.
    session_->markCancelled();
    throw Error::cancelled();
}

RowStream::Start RowStream::waitStarted(const WaitHook& hook, bool whole) {
    if (whole) {
        std::lock_guard lock(mutex_);
        drainAll_ = true;  // nothing is consumed before the end: the reader must not pause
        room_.notify_one();
    }
    const auto done = [this, whole] { return started_ && (!whole || finished_); };
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (startError_) {
                std::rethrow_exception(startError_);
            }
            if (done()) {
                Start start;
                start.fields = start_.fields;
                return start;
            }
        }
        waitSlice(hook, done);
    }
}

const char* RowStream::value(int field, qsizetype* length) const {
    const Cell cell = current_->cells[size_t(row_) * size_t(fields_) + size_t(field)];
    if (cell.length < 0) {
        *length = 0;
        return nullptr;
    }
    *length = cell.length;
    return current_->bytes.get() + cell.offset;
}

bool RowStream::stop() {
    if (!reader_.joinable()) {
        std::lock_guard lock(mutex_);
        return finished_ && !failure_ && !startError_;
    }
    stopRequested_ = true;
    bool complete = false;
    {
        std::lock_guard lock(mutex_);
        room_.notify_one();
        complete = finished_;
    }
    if (!complete) {
        session_->interrupt();
    }
    reader_.join();
    // A start that failed may leave the SELECT's answer unread on the session.
    return complete && !failure_ && !startError_;
}

}  // namespace fs::db
