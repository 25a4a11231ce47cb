#include "core/db/Login.h"

#include <fcntl.h>
#include <mysql.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/db/LinkCompression.h"
#include "core/db/ThreadSignals.h"

namespace fs::db {
namespace {

// Waits for the socket events a non-blocking library call asked for (`status`), in slices,
// asking `keepWaiting` after each one; returns the events that happened, for the call's _cont(),
// or nothing when it said stop.
template <class KeepWaiting>
std::optional<int> awaitEvents(MYSQL* mysql, int status, KeepWaiting keepWaiting) {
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
        if (!keepWaiting()) {
            return std::nullopt;
        }
    }
}

// What the waiting caller and the login's thread share.
struct LoginState {
    ~LoginState() {
        if (socket >= 0) {
            ::close(socket);
        }
    }

    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<bool> abandoned = false;
    bool done = false;
    bool connected = false;
    int socket = -1;     // our duplicate of the login's socket, once there is one
    int published = -1;  // the library's number it duplicates
};

// Duplicates the login's current socket, so the waiting side can shut it down; a login given up
// meanwhile has it shut at once.
void publishSocket(MYSQL* mysql, LoginState& state) {
    const int current = int(mysql_get_socket(mysql));
    std::lock_guard lock(state.mutex);
    if (current < 0 || current == state.published) {
        return;
    }
    if (state.socket >= 0) {
        ::close(state.socket);  // the library moved on to the next address
    }
    state.socket = ::fcntl(current, F_DUPFD_CLOEXEC, 0);
    state.published = current;
    if (state.abandoned && state.socket >= 0) {
        ::shutdown(state.socket, SHUT_RDWR);
    }
}

// The login itself, on its own thread: the non-blocking calls, so that the waits outside a TLS
// handshake end as soon as the login is given up, and the socket published before each wait, so
// that a handshake blocked inside one call can be ended by shutting it down.
void runLogin(MYSQL* mysql, const LoginTarget& target, LoginState& state) {
    applyCompression(mysql, target.host, target.options);  // here, since it may look it up
    mysql_options(mysql, MYSQL_OPT_NONBLOCK, nullptr);
    MYSQL* connected = nullptr;
    int status =
        mysql_real_connect_start(&connected, mysql, target.host.constData(),
                                 target.user.constData(), target.password.constData(),
                                 target.database.isEmpty() ? nullptr : target.database.constData(),
                                 target.port, target.socket.constData(), 0);
    bool stopped = false;
    while (status != 0) {
        publishSocket(mysql, state);
        std::optional<int> events;
        if (!stopped) {
            events = awaitEvents(mysql, status, [&state] { return !state.abandoned.load(); });
            stopped = !events;
        }
        // A login given up fails as if its wait had timed out, so the library ends it and cleans
        // up as it always does.
        status = mysql_real_connect_cont(&connected, mysql, events.value_or(MYSQL_WAIT_TIMEOUT));
    }
    publishSocket(mysql, state);
    bool closeHere = false;
    {
        std::lock_guard lock(state.mutex);
        state.done = true;
        state.connected = connected != nullptr && !stopped;
        closeHere = state.abandoned;
    }
    state.finished.notify_one();
    if (closeHere) {
        mysql_close(mysql);  // nobody waits for it any more
    }
}

}  // namespace

LoginTarget LoginTarget::from(const ConnectionAttributes& attributes) {
    LoginTarget target;
    // "localhost" is what an empty host means to the library: the local socket.
    target.host =
        attributes.server.isEmpty() ? QByteArrayLiteral("localhost") : attributes.server.toUtf8();
    target.user = attributes.user.toUtf8();
    target.password = attributes.password.toUtf8();
    target.database = attributes.database.toUtf8();
    // The library's own defaults, which honour MYSQL_TCP_PORT and MYSQL_UNIX_PORT.
    const uint portFromEnvironment = qEnvironmentVariable("MYSQL_TCP_PORT").toUInt();
    target.port = attributes.port != 0              ? attributes.port
                  : portFromEnvironment - 1 < 65535 ? portFromEnvironment
                                                    : unsigned(MYSQL_PORT);
    target.socket = attributes.socket.isEmpty() ? qgetenv("MYSQL_UNIX_PORT")
                                                : QFile::encodeName(attributes.socket);
    target.tcp = attributes.protocol == QLatin1String("TCP");
    if (attributes.protocol == QLatin1String("SOCKET")) {
        target.host = QByteArrayLiteral("localhost");
    }
    if (target.socket.isEmpty()) {
        target.socket = QByteArrayLiteral(MYSQL_UNIX_ADDR);
    }
    target.options = ClientOptions::current();
    return target;
}

TlsPolicy prepareLogin(MYSQL* mysql, const LoginTarget& target, unsigned connectTimeout,
                       unsigned readTimeout) {
    // Options only: no statement of ours changes the session.
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_options(mysql, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
    mysql_options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &readTimeout);
    if (target.tcp) {
        const unsigned protocol = MYSQL_PROTOCOL_TCP;
        mysql_optionsv(mysql, MYSQL_OPT_PROTOCOL, &protocol);
    }
    TlsPolicy policy = TlsPolicy::from(target.options);
    applyTlsPolicy(mysql, policy, target.localSocket());
    return policy;
}

namespace {

std::function<void(const QString&)>& plainTextNotice() {
    static std::function<void(const QString&)> notice;
    return notice;
}

}  // namespace

void setPlainTextNotice(std::function<void(const QString& server)> notice) {
    plainTextNotice() = std::move(notice);
}

void notePlainText(MYSQL* mysql, const LoginTarget& target, const TlsPolicy& policy) {
    if (!plainTextNotice() || policy.mode == SslMode::Disabled || target.localSocket() ||
        mysql_get_ssl_cipher(mysql) != nullptr) {
        return;
    }
    if (serverPlace(target.host, firstAddressOf(target.host), localInterfaceAddresses()) !=
        ServerPlace::Elsewhere) {
        return;
    }
    static std::once_flag once;
    std::call_once(once, [&] {
        plainTextNotice()(QString::fromUtf8(target.host) + QLatin1Char(':') +
                          QString::number(target.port));
    });
}

bool loginHere(MYSQL* mysql, const LoginTarget& target) {
    applyCompression(mysql, target.host, target.options);
    return mysql_real_connect(mysql, target.host.constData(), target.user.constData(),
                              target.password.constData(),
                              target.database.isEmpty() ? nullptr : target.database.constData(),
                              target.port, target.socket.constData(), 0) != nullptr;
}

OffThreadLogin loginOffThread(MYSQL* mysql, const LoginTarget& target, const WaitHook& hook) {
    auto state = std::make_shared<LoginState>();
    std::thread login([mysql, target, state] {
        blockSignalsOnThisThread();
        runLogin(mysql, target, *state);
    });
    OffThreadLogin outcome;
    std::unique_lock lock(state->mutex);
    while (!state->done) {
        if (state->finished.wait_for(lock, kWaitSlice) == std::cv_status::no_timeout) {
            continue;
        }
        lock.unlock();
        const bool keepWaiting = !hook || hook();
        lock.lock();
        if (!keepWaiting && !state->done) {
            // Whatever the login is doing, it ends now: its waits see the flag, and a call
            // blocked in the TLS handshake sees its socket shut.
            state->abandoned = true;
            if (state->socket >= 0) {
                ::shutdown(state->socket, SHUT_RDWR);
            }
            outcome.abandoned = true;
            outcome.handleTaken = true;
            lock.unlock();
            // It closes the handle itself; a name lookup may hold it a while longer.
            login.detach();
            return outcome;
        }
        if (!keepWaiting) {
            outcome.abandoned = true;  // it ended just now; the caller closes the handle
            break;
        }
    }
    outcome.connected = state->connected && !outcome.abandoned;
    outcome.socket = std::exchange(state->socket, -1);
    lock.unlock();
    login.join();
    if (outcome.abandoned && outcome.socket >= 0) {
        ::close(outcome.socket);
        outcome.socket = -1;
    }
    return outcome;
}

}  // namespace fs::db
