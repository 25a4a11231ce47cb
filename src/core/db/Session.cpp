#include "core/db/Session.h"

#include <errmsg.h>
#include <fcntl.h>
#include <mysql.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>

#include "core/db/Error.h"

namespace fs::db {
namespace {

// The library must be set up once, before any thread uses it.
void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

// Waits for the socket events a non-blocking library call asked for (`status`), in slices,
// calling `hook` after each one; returns the events that happened, for the call's _cont(), or
// nothing when the hook gave up.
std::optional<int> awaitEvents(MYSQL* mysql, int status, const WaitHook& hook) {
    const qint64 limit =
        (status & MYSQL_WAIT_TIMEOUT) ? qint64(mysql_get_timeout_value_ms(mysql)) : -1;
    pollfd socket{int(mysql_get_socket(mysql)), 0, 0};
    if (status & MYSQL_WAIT_READ) {
        socket.events |= POLLIN;
    }
    if (status & MYSQL_WAIT_WRITE) {
        socket.events |= POLLOUT;
    }
    if (status & MYSQL_WAIT_EXCEPT) {
        socket.events |= POLLPRI;
    }
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        qint64 slice = kWaitSlice.count();
        if (limit >= 0) {
            const qint64 left = limit - timer.elapsed();
            if (left <= 0) {
                return MYSQL_WAIT_TIMEOUT;
            }
            slice = std::min(slice, left);
        }
        const int ready = ::poll(&socket, 1, int(slice));
        if (ready > 0) {
            int events = 0;
            if (socket.revents & (POLLIN | POLLHUP | POLLERR)) {
                events |= MYSQL_WAIT_READ;
            }
            if (socket.revents & (POLLOUT | POLLHUP | POLLERR)) {
                events |= MYSQL_WAIT_WRITE;
            }
            if (socket.revents & POLLPRI) {
                events |= MYSQL_WAIT_EXCEPT;
            }
            return events;
        }
        if (ready < 0 && errno != EINTR) {
            return MYSQL_WAIT_TIMEOUT;  // the library then fails the call with its own error
        }
        if (ready == 0 && !hook()) {
            return std::nullopt;
        }
    }
}

// mysql_real_connect, waiting for the server through `hook`. The library still holds the login,
// greeting included, to the connect timeout.
bool connectWaiting(MYSQL* mysql, const char* host, const char* user, const char* password,
                    const char* database, unsigned port, const WaitHook& hook) {
    mysql_options(mysql, MYSQL_OPT_NONBLOCK, nullptr);
    MYSQL* connected = nullptr;
    int status = mysql_real_connect_start(&connected, mysql, host, user, password, database, port,
                                          nullptr, 0);
    bool abandoned = false;
    while (status != 0) {
        std::optional<int> events;
        if (!abandoned) {
            events = awaitEvents(mysql, status, hook);
            abandoned = !events;
        }
        // A login given up fails as if its wait had timed out, so the library ends it and cleans
        // up as it always does.
        status = mysql_real_connect_cont(&connected, mysql, events.value_or(MYSQL_WAIT_TIMEOUT));
    }
    if (abandoned) {
        throw Error::cancelled();
    }
    return connected != nullptr;
}

}  // namespace

void Session::Close::operator()(st_mysql* mysql) const {
    mysql_close(mysql);
}

Session::Session(const ConnectionAttributes& attributes, unsigned connectTimeout,
                 unsigned readTimeout, const WaitHook& hook)
    : readTimeout_(readTimeout) {
    initLibrary();
    mysql_.reset(mysql_init(nullptr));
    if (!mysql_) {
        throw Error(QStringLiteral("Out of memory while setting up a connection."),
                    QStringLiteral("HY001"));
    }
    MYSQL* mysql = mysql_.get();
    // Options only: no statement of ours changes the session.
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_options(mysql, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
    mysql_options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &readTimeout);

    const QByteArray server = attributes.server.toUtf8();
    const QByteArray user = attributes.user.toUtf8();
    const QByteArray password = attributes.password.toUtf8();
    const QByteArray database = attributes.database.toUtf8();
    QElapsedTimer timer;
    timer.start();
    // No host means "localhost", which the library reaches through the local socket.
    const char* host = server.isEmpty() ? nullptr : server.constData();
    const char* schema = database.isEmpty() ? nullptr : database.constData();
    const bool connected =
        hook ? connectWaiting(mysql, host, user.constData(), password.constData(), schema,
                              attributes.port, hook)
             : mysql_real_connect(mysql, host, user.constData(), password.constData(), schema,
                                  attributes.port, nullptr, 0) != nullptr;
    if (!connected) {
        Error error = Error::fromLibrary(mysql);
        if (connectTimeout > 0 && error.connectionLost() &&
            timer.elapsed() >= qint64(connectTimeout) * 1000 - 100) {
            // The library says only "system error: 110"; say which limit ran out.
            throw Error(error.description() +
                            QStringLiteral(" (no answer within %1 s)").arg(connectTimeout),
                        error.sqlState(), error.code(), true);
        }
        throw error;
    }
    // The library closes its socket when a read fails, and the number may then go to another
    // socket at once; interrupt() shuts down a duplicate of our own, which names this session's
    // socket until the session ends.
    socket_ = ::fcntl(int(mysql_get_socket(mysql)), F_DUPFD_CLOEXEC, 0);
}

Session::~Session() {
    if (socket_ >= 0) {
        ::close(socket_);
    }
}

void Session::interrupt() {
    broken_ = true;
    if (socket_ >= 0) {
        ::shutdown(socket_, SHUT_RDWR);
    }
}

void Session::markLost(QString description, QString sqlState, unsigned code) {
    lostDescription_ = std::move(description);
    lostState_ = std::move(sqlState);
    lostCode_ = code;
    lost_.store(true, std::memory_order_release);
    broken_ = true;
}

Error Session::lostError() const {
    return Error(lostDescription_, lostState_, lostCode_, true);
}

}  // namespace fs::db
