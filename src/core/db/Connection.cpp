#include "core/db/Connection.h"

#include <mysql.h>

#include <algorithm>
#include <utility>

#include "core/db/Error.h"
#include "core/db/RecordSet.h"
#include "core/db/Session.h"

namespace fs::db {
namespace {

unsigned seconds(int value) {
    return value > 0 ? unsigned(value) : 0;  // 0: no limit
}

}  // namespace

Connection::Connection() = default;

Connection::~Connection() {
    close();
}

Connection::Connection(Connection&& other) noexcept
    : attributes_(std::exchange(other.attributes_, std::nullopt)),
      sessions_(std::move(other.sessions_)),
      waitHook_(std::move(other.waitHook_)),
      commandTimeout_(other.commandTimeout_),
      connectionTimeout_(other.connectionTimeout_) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        attributes_ = std::exchange(other.attributes_, std::nullopt);
        sessions_ = std::move(other.sessions_);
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
    // With a wait hook the login keeps the caller's window live and can be given up.
    sessions_.push_back(std::make_shared<Session>(attributes, seconds(connectionTimeout_),
                                                  seconds(commandTimeout_), waitHook_));
    attributes_ = std::move(attributes);
}

bool Connection::compressed() const {
    return !sessions_.empty() && sessions_.front()->handle() &&
           sessions_.front()->handle()->net.compress;
}

void Connection::close() {
    for (const std::shared_ptr<Session>& session : sessions_) {
        if (session->busy()) {
            session->interrupt();  // its record set's reader ends at once
        }
        session->markClosed();
    }
    sessions_.clear();
    attributes_.reset();
}

std::shared_ptr<Session> Connection::freeSession(unsigned readTimeout) {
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
            return session;
        }
    }
    // Logged in mid-run: it waits through the hook like the statements do.
    sessions_.push_back(std::make_shared<Session>(*attributes_, seconds(connectionTimeout_),
                                                  readTimeout, waitHook_));
    return sessions_.back();
}

RecordSet Connection::execute(const QString& statement) {
    RecordSet records;
    records.open(statement, *this);
    return records;
}

}  // namespace fs::db
