#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fs::db {
class ClientOptions;
class Session;
}  // namespace fs::db

namespace fs {

// A server status variable and the value over which the search pauses (max-load) or stops
// (critical-load), as the Percona Toolkit takes them.
struct LoadLimit {
    QString variable;
    qint64 limit = 0;
};

// "VAR=N[,VAR=N...]"; throws Failure naming `setting` for anything else.
std::vector<LoadLimit> parseLoadLimits(const QString& text, const QString& setting);

struct LoadLimits {
    std::vector<LoadLimit> pause;
    std::vector<LoadLimit> stop;
    bool empty() const { return pause.empty() && stop.empty(); }
    // `max-load` and `critical-load` of the option files and the command line.
    static LoadLimits from(const db::ClientOptions& options);
};

// Reads the limits' status variables with SHOW GLOBAL STATUS once a second, on a session and a
// thread of its own, so the search can ask at every record what the server's load is.
class LoadWatch {
public:
    enum class Level { Normal, Over, Critical };
    struct Reading {
        Level level = Level::Normal;
        QString variable;
        qint64 value = 0;
        qint64 limit = 0;
        // "Threads_running is 57, over its limit of 50" (or "critical load").
        QString describe() const;
    };

    static constexpr std::chrono::milliseconds kInterval{1000};
    // How long after a reading over a limit the one that confirms it is taken.
    static constexpr std::chrono::milliseconds kConfirmAfter{100};

    // `session` is the watch's own: its thread alone uses it from now on. `ownRunning` counts
    // the search's own statements running at each moment, the watch's SHOW included, which
    // Threads_running does not count against the limit (see db::Connection::busyCount).
    LoadWatch(LoadLimits limits, std::shared_ptr<db::Session> session,
              std::shared_ptr<const std::atomic<int>> ownRunning);
    ~LoadWatch();
    LoadWatch(const LoadWatch&) = delete;
    LoadWatch& operator=(const LoadWatch&) = delete;

    // Cheap enough for every record.
    Level level() const { return level_.load(std::memory_order_acquire); }
    // Whether the first reading is in: level() is Normal until then.
    bool hasReading() const { return read_.load(std::memory_order_acquire); }
    Reading reading() const;

private:
    void run();
    Reading check();
    Reading confirmed(const Reading& first);

    LoadLimits limits_;
    std::shared_ptr<db::Session> session_;
    std::atomic<Level> level_ = Level::Normal;
    std::atomic<bool> read_ = false;
    std::shared_ptr<const std::atomic<int>> ownRunning_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    Reading reading_;
    std::thread thread_;
};

}  // namespace fs
