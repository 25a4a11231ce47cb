#include "core/db/Connection.h"

#include <mysql.h>
#include <mysqld_error.h>

#include <QScopeGuard>
#include <algorithm>
#include <utility>

#include "core/db/Error.h"
#include "core/db/OptionFiles.h"
#include "core/db/RecordSet.h"
#include "core/db/Session.h"

namespace fs::db {
namespace {

unsigned seconds(int value) {
    return value > 0 ? unsigned(value) : 0;  // 0: no limit
}

// The server refused one more session for a limit on connections.
bool isSessionLimit(unsigned code) {
    return code == ER_TOO_MANY_USER_CONNECTIONS || code == ER_USER_LIMIT_REACHED ||
           code == ER_CON_COUNT_ERROR;
}

int sessionBudgetOf(const ClientOptions& options) {
    const std::optional<OptionSetting> setting = options.setting(u"max-sessions");
    if (!setting) {
        return Connection::kDefaultSessionBudget;
    }
    bool number = false;
    const int budget = setting->value.trimmed().toInt(&number);
    if (!number || budget < 1) {
        throw Error(setting->describe(QStringLiteral("max-sessions")) +
                        QStringLiteral(" is not a whole number of 1 or more."),
                    QStringLiteral("HY024"));
    }
    return budget;
}

}  // namespace

Connection::Connection() = default;

Connection::~Connection() {
    close();
}

Connection::Connection(Connection&& other) noexcept
    : attributes_(std::exchange(other.attributes_, std::nullopt)),
      sessions_(std::move(other.sessions_)),
      budget_(other.budget_),
      waitHook_(std::move(other.waitHook_)),
      commandTimeout_(other.commandTimeout_),
      connectionTimeout_(other.connectionTimeout_) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        attributes_ = std::exchange(other.attributes_, std::nullopt);
        sessions_ = std::move(other.sessions_);
        budget_ = other.budget_;
        waitHook_ = std::move(other.waitHook_);
        commandTimeout_ = other.commandTimeout_;
        connectionTimeout_ = other.connectionTimeout_;
    }
    return *this;
}

void Connection::open(const QString& connectionString) {
    if (attributes_) {
        throw Error(QStringLiteral("The connection is already open."), QStringLiteral("08002"));
    }
    ConnectionAttributes attributes = readConnectionString(connectionString);
    budget_ = sessionBudgetOf(ClientOptions::current());
    // With a wait hook the login keeps the caller's window live and can be given up.
    sessions_.push_back(std::make_shared<Session>(attributes, seconds(connectionTimeout_),
                                                  seconds(commandTimeout_), waitHook_));
    sessions_.back()->countBusyIn(busyCount_);
    attributes_ = std::move(attributes);
}

bool Connection::compressed() const {
    return !sessions_.empty() && sessions_.front()->compressed();
}

void Connection::close() {
    for (const std::shared_ptr<Session>& session : sessions_) {
        if (session->busy()) {
            session->interrupt();  // its record set's reader ends at once
        }
        session->markClosed();
    }
    sessions_.clear();
    busyCount_->store(0, std::memory_order_relaxed);
    attributes_.reset();
}

int Connection::busySessions() const {
    return int(std::count_if(sessions_.begin(), sessions_.end(),
                             [](const std::shared_ptr<Session>& s) { return s->busy(); }));
}

std::shared_ptr<Session> Connection::freeSession(unsigned readTimeout, SessionUse use) {
    if (!attributes_) {
        throw Error(QStringLiteral("Operation is not allowed when the connection is closed."),
                    QStringLiteral("08003"));
    }
    for (const std::shared_ptr<Session>& session : sessions_) {
        if (session->lost()) {
            throw session->lostError();  // the server is gone: no new login per statement
        }
    }
    // Sessions broken by a record set closed before its end are only good for closing.
    std::erase_if(sessions_,
                  [](const std::shared_ptr<Session>& s) { return s->broken() && !s->busy(); });
    for (const std::shared_ptr<Session>& session : sessions_) {
        if (!session->busy() && !session->broken() && session->readTimeout() == readTimeout) {
            session->setUse(use);
            return session;
        }
    }
    const auto busy = std::count_if(sessions_.begin(), sessions_.end(),
                                    [](const std::shared_ptr<Session>& s) { return s->busy(); });
    // A statement sent ahead leaves a session for the one that cannot wait.
    const qsizetype wanted = use == SessionUse::Ahead ? busy + 2 : busy + 1;
    if (qsizetype(sessions_.size()) < budget_ && wanted <= budget_) {
        if (std::shared_ptr<Session> session = logIn(readTimeout, use)) {
            return session;
        }
    }
    // At the budget, any free session will do, whatever its read timeout (a count that takes
    // longer than a statement's timeout then goes without); a count or a statement sent ahead
    // takes one only where another is left for the statement that comes next.
    if (use == SessionUse::Statement || busy + 2 <= budget_) {
        for (const std::shared_ptr<Session>& session : sessions_) {
            if (!session->busy() && !session->broken()) {
                session->setUse(use);
                return session;
            }
        }
    }
    if (use != SessionUse::Statement) {
        return nullptr;
    }
    // A statement takes the session of a count.
    if (endACount()) {
        if (std::shared_ptr<Session> session = logIn(readTimeout, use)) {
            return session;
        }
    }
    throw Error(
        QStringLiteral("All %1 sessions of this search are busy (max-sessions=%1).").arg(budget_),
        QStringLiteral("08004"));
}

// Logs in one more session; null when the server refuses it for its connection limits, which
// then become the budget. Any other failure is thrown.
std::shared_ptr<Session> Connection::logIn(unsigned readTimeout, SessionUse use) {
    // The server counts a session in Threads_running from its first packet, so its login counts
    // as one of the search's own statements.
    busyCount_->fetch_add(1, std::memory_order_relaxed);
    const auto loggedIn =
        qScopeGuard([this] { busyCount_->fetch_sub(1, std::memory_order_relaxed); });
    try {
        // Logged in mid-run: it waits through the hook like the statements do.
        auto session = std::make_shared<Session>(*attributes_, seconds(connectionTimeout_),
                                                 readTimeout, waitHook_);
        session->setUse(use);
        session->countBusyIn(busyCount_);
        sessions_.push_back(session);
        return session;
    } catch (const Error& error) {
        if (!isSessionLimit(error.code()) || sessions_.empty()) {
            throw;
        }
        budget_ = int(sessions_.size());
        return nullptr;
    }
}

// Ends the count of some result early to give its session's place to a statement; false when no
// count is running.
std::shared_ptr<Session> Connection::endACount() {
    const auto count = std::find_if(sessions_.begin(), sessions_.end(), [](const auto& s) {
        return s->busy() && s->use() == SessionUse::Count;
    });
    if (count == sessions_.end()) {
        return nullptr;
    }
    std::shared_ptr<Session> ended = *count;
    ended->interrupt();  // its count arrives as unknown; the progress counts the rows instead
    sessions_.erase(count);
    return ended;
}

RecordSet Connection::execute(const QString& statement) {
    RecordSet records;
    records.open(statement, *this);
    return records;
}

}  // namespace fs::db
