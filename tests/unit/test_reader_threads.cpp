// The threads the record sets' readers run on: every job starts at once, whatever the others
// wait for, and a thread is used again once its job has ended.
#include <QtTest>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "core/db/ReaderThreads.h"

using fs::db::ReaderThreads;

namespace {

// Counts jobs that have started and ended, and lets the test wait for a number of them.
struct Jobs {
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int ended = 0;
    bool release = false;
    std::set<std::thread::id> threads;

    bool waitFor(const int& count, int wanted) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return count >= wanted; });
    }
};

}  // namespace

class ReaderThreadsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Jobs that each wait for all to have started: a job queued behind another would never
    // start. Then, one after the other, jobs reuse the threads the first ones left.
    void everyJobStartsAtOnceAndThreadsAreKept_data() {
        QTest::addColumn<int>("together");
        QTest::newRow("one") << 1;
        QTest::newRow("a search's sessions") << 8;
        QTest::newRow("many") << 64;
    }
    void everyJobStartsAtOnceAndThreadsAreKept() {
        QFETCH(int, together);
        Jobs jobs;
        for (int i = 0; i < together; ++i) {
            ReaderThreads::run([&] {
                std::unique_lock lock(jobs.mutex);
                jobs.threads.insert(std::this_thread::get_id());
                ++jobs.started;
                jobs.changed.notify_all();
                jobs.changed.wait(lock, [&] { return jobs.started == together || jobs.release; });
                ++jobs.ended;
                jobs.changed.notify_all();
            });
        }
        const bool allStarted = jobs.waitFor(jobs.started, together);
        {
            std::lock_guard lock(jobs.mutex);
            jobs.release = true;  // a failed test leaves no job waiting
            jobs.changed.notify_all();
        }
        QVERIFY2(
            allStarted,
            qPrintable(QStringLiteral("%1 of %2 jobs started").arg(jobs.started).arg(together)));
        QVERIFY(jobs.waitFor(jobs.ended, together));
        QCOMPARE(int(jobs.threads.size()), together);

        // Their threads wait for work once their jobs are done: later jobs find one of them.
        std::set<std::thread::id> later;
        for (int i = 0; i < 2 * together; ++i) {
            std::mutex mutex;
            std::condition_variable done;
            bool ended = false;
            ReaderThreads::run([&] {
                std::lock_guard lock(mutex);
                later.insert(std::this_thread::get_id());
                ended = true;
                done.notify_all();
            });
            std::unique_lock lock(mutex);
            QVERIFY(done.wait_for(lock, std::chrono::seconds(10), [&] { return ended; }));
        }
        QVERIFY2(later.size() < size_t(2 * together) || together == 1,
                 "every job started a thread of its own");
    }
};

QTEST_GUILESS_MAIN(ReaderThreadsTest)
#include "test_reader_threads.moc"
