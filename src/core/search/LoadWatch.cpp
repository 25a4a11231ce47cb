/*
 * Turns the max-load and critical-load settings into pause and stop limits, and runs a watcher
 * that reads those status variables from the server on a thread of its own. The constructor starts
 * the thread. The thread loops through check() and, for any reading over a limit, confirmed(). It
 * publishes each result in reading_ under mutex_, and in the atomics level_ and read_ for cheap
 * reads from other threads. The destructor sets ending_, wakes the wait, interrupts the session
 * and joins the thread, so no statement outlives the object.
 */
#include "core/search/LoadWatch.h"

#include <mysql.h>

#include <QRegularExpression>

#include "core/Failure.h"
#include "core/db/OptionFiles.h"
#include "core/db/Session.h"
#include "core/db/SqlText.h"
#include "core/db/ThreadSignals.h"

namespace fs {
namespace {

// A status variable's name: nothing else reaches the statement.
const QRegularExpression kLimit(
    QStringLiteral("^\\s*([A-Za-z][A-Za-z0-9_]*)\\s*[=:]\\s*(\\d+)\\s*$"));

// A setting that is absent yields no limits, so that level never triggers.
std::vector<LoadLimit> limitsOf(const db::ClientOptions& options, QStringView name) {
    const std::optional<db::OptionSetting> setting = options.setting(name);
    if (!setting) {
        return {};
    }
    return parseLoadLimits(setting->value, setting->describe(name.toString()));
}

}  // namespace

std::vector<LoadLimit> parseLoadLimits(const QString& text, const QString& setting) {
    std::vector<LoadLimit> limits;
    // For example, "Threads_running=25, Threads_connected:400" yields two limits. Empty text
    // splits into one empty part, which fails the match and throws, as does a number too large for
    // qint64.
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QRegularExpressionMatch match = kLimit.match(part);
        bool number = false;
        const qint64 limit = match.captured(2).toLongLong(&number);
        if (!match.hasMatch() || !number) {
            throw Failure(setting + QStringLiteral(" is not a list of VARIABLE=NUMBER, such as "
                                                   "Threads_running=25."));
        }
        limits.push_back({match.captured(1), limit});
    }
    return limits;
}

LoadLimits LoadLimits::from(const db::ClientOptions& options) {
    return {limitsOf(options, u"max-load"), limitsOf(options, u"critical-load")};
}

QString LoadWatch::Reading::describe() const {
    return QStringLiteral("%1 is %2, over its %3 of %4")
        .arg(variable)
        .arg(value)
        .arg(level == Level::Critical ? QStringLiteral("critical load") : QStringLiteral("limit"))
        .arg(limit);
}

LoadWatch::LoadWatch(LoadLimits limits, std::shared_ptr<db::Session> session,
                     std::shared_ptr<const std::atomic<int>> ownRunning)
    : limits_(std::move(limits)), session_(std::move(session)), ownRunning_(std::move(ownRunning)) {
    // Started last in the constructor, after every member the thread reads has been initialised.
    thread_ = std::thread([this] {
        db::blockSignalsOnThisThread();
        run();
    });
}

LoadWatch::~LoadWatch() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so the wait predicate in run() and confirmed() cannot miss it.
        ending_ = true;
    }
    wake_.notify_all();
    session_->interrupt();  // a SHOW waiting on a silent server ends at once
    thread_.join();
}

LoadWatch::Reading LoadWatch::reading() const {
    std::lock_guard lock(mutex_);
    return reading_;
}

void LoadWatch::run() {
    std::unique_lock lock(mutex_);
    while (!ending_) {
        // The lock is released during the SHOW, so reading() never waits on the server.
        lock.unlock();
        Reading now = check();
        if (now.level != Level::Normal) {
            now = confirmed(now);
        }
        lock.lock();
        reading_ = now;
        level_.store(now.level, std::memory_order_release);
        read_.store(true, std::memory_order_release);
        // Sleeps for kInterval, or returns at once when the destructor sets ending_.
        wake_.wait_for(lock, kInterval, [this] { return ending_; });
    }
}

// A reading over a limit may have caught a moment of the search's own: a statement the server
// still counts for the instant after its last row reached us, a session closing. Only a second
// reading a moment later that is over it too pauses or stops the search.
LoadWatch::Reading LoadWatch::confirmed(const Reading& first) {
    {
        std::unique_lock lock(mutex_);
        // If ending_ is set during the pause, the unconfirmed reading is returned and the loop
        // then exits.
        if (wake_.wait_for(lock, kConfirmAfter, [this] { return ending_; })) {
            return first;
        }
    }
    const Reading second = check();
    // The lower of the two levels wins. A Critical reading followed by an Over reading gives Over,
    // and a Normal second reading clears it.
    return second.level < first.level ? second : first;
}

LoadWatch::Reading LoadWatch::check() {
    QStringList names;
    // Both lists feed one statement; a variable named in both is simply listed twice in IN.
    for (const auto* limits : {&limits_.pause, &limits_.stop}) {
        for (const LoadLimit& limit : *limits) {
            names << utf8Literal(limit.variable);
        }
    }
    const QByteArray statement = (QStringLiteral("SHOW GLOBAL STATUS WHERE Variable_name IN (") +
                                  names.join(QStringLiteral(", ")) + u')')
                                     .toUtf8();
    db::Session::Result result;
    try {
        session_->send(statement);
        result = session_->storeResult();
    } catch (const db::Error&) {
        // Returns the last reading this thread published, since only this thread writes reading_.
        return reading_;  // unreadable now: as it was (a stop ends the wait for it)
    }
    if (!result) {
        return reading_;
    }
    std::vector<std::pair<QString, qint64>> values;
    while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
        // Rows with a NULL name or value are skipped, so their variable counts as not reported.
        if (row[0] && row[1]) {
            values.emplace_back(QString::fromUtf8(row[0]), QByteArray(row[1]).toLongLong());
        }
    }
    const auto valueOf = [&](const QString& variable) -> std::optional<qint64> {
        for (const auto& [name, value] : values) {
            if (name.compare(variable, Qt::CaseInsensitive) == 0) {
                // The search's own statements do not count as the server's load.
                return variable.compare(QLatin1String("Threads_running"), Qt::CaseInsensitive) == 0
                           ? value - ownRunning_->load(std::memory_order_relaxed)
                           : value;
            }
        }
        return std::nullopt;
    };
    // Stop limits are tested first, so one that is exceeded yields Critical even when a pause
    // limit is exceeded too.
    for (const auto& [limits, level] :
         {std::pair{&limits_.stop, Level::Critical}, std::pair{&limits_.pause, Level::Over}}) {
        for (const LoadLimit& limit : *limits) {
            if (const std::optional<qint64> value = valueOf(limit.variable);
                value && *value > limit.limit) {
                return {level, limit.variable, *value, limit.limit};
            }
        }
    }
    // No limit exceeded, or none reported: a default, Normal reading.
    return {};
}

}  // namespace fs
