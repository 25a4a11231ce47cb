#include "core/db/Session.h"

#include <errmsg.h>
#include <fcntl.h>
#include <mysql.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <mutex>

#include "core/db/Error.h"
#include "core/db/Login.h"

namespace fs::db {
namespace {

// The library must be set up once, before any thread uses it.
void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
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
    const LoginTarget target = LoginTarget::from(attributes);
    const TlsPolicy policy = prepareLogin(mysql, target, connectTimeout, readTimeout);
    if (!policy.refusal.isEmpty()) {
        throw Error(policy.refusal, QStringLiteral("08004"));
    }
    QElapsedTimer timer;
    timer.start();
    bool connected = false;
    if (hook) {
        const OffThreadLogin login = loginOffThread(mysql, target, hook);
        if (login.handleTaken) {
            (void)mysql_.release();  // the login's own thread closes it
        }
        if (login.abandoned) {
            throw Error::cancelled();
        }
        connected = login.connected;
        socket_ = login.socket;
    } else {
        connected = loginHere(mysql, target);
    }
    if (!connected && socket_ >= 0) {
        ::close(socket_);  // the constructor fails: no destructor will
        socket_ = -1;
    }
    if (!connected) {
        const Error library = Error::fromLibrary(mysql);
        const Error error(describeLoginFailure(library.code(), library.description()),
                          library.sqlState(), library.code(), library.connectionLost());
        if (connectTimeout > 0 && error.connectionLost() &&
            timer.elapsed() >= qint64(connectTimeout) * 1000 - 100) {
            // The library says only "system error: 110"; say which limit ran out.
            throw Error(error.description() +
                            QStringLiteral(" (no answer within %1 s)").arg(connectTimeout),
                        error.sqlState(), error.code(), true);
        }
        throw error;
    }
    if (const QString refusal = refusalAfterLogin(mysql, policy); !refusal.isEmpty()) {
        if (socket_ >= 0) {
            ::close(socket_);
            socket_ = -1;
        }
        throw Error(refusal, QStringLiteral("08004"), CR_SSL_CONNECTION_ERROR);
    }
    notePlainText(mysql, target, policy);
    // The library closes its socket when a read fails, and the number may then go to another
    // socket at once; interrupt() shuts down a duplicate of our own, which names this session's
    // socket until the session ends.
    if (socket_ < 0) {
        socket_ = ::fcntl(int(mysql_get_socket(mysql)), F_DUPFD_CLOEXEC, 0);
    }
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

void Session::FreeResult::operator()(st_mysql_res* result) const {
    mysql_free_result(result);
}

bool Session::compressed() const {
    return mysql_ && mysql_->net.compress;
}

unsigned long Session::serverThreadId() const {
    return mysql_thread_id(mysql_.get());
}

std::optional<Error> Session::failure() {
    if (mysql_errno(mysql_.get()) == 0) {
        return std::nullopt;
    }
    Error error = Error::fromLibrary(mysql_.get());
    // A count serves only the progress, and is ended by interrupting its session when a
    // statement needs the room: what broke a count's connection shows on the rows' own session.
    if (error.connectionLost() && use_ != SessionUse::Count) {
        markLost(error);
    }
    return error;
}

void Session::fail() {
    std::optional<Error> error = failure();
    throw error ? std::move(*error)
                : Error(QStringLiteral("The client library failed without saying why."),
                        QStringLiteral("HY000"));
}

void Session::send(const QByteArray& statement) {
    if (mysql_real_query(mysql_.get(), statement.constData(),
                         static_cast<unsigned long>(statement.size())) != 0) {
        fail();
    }
}

Session::Result Session::storeResult() {
    Result result(mysql_store_result(mysql_.get()));
    if (!result && mysql_field_count(mysql_.get()) != 0) {
        fail();
    }
    return result;
}

Session::Result Session::useResult() {
    Result result(mysql_use_result(mysql_.get()));
    if (!result && mysql_field_count(mysql_.get()) != 0) {
        fail();
    }
    return result;
}

void Session::markCancelled() {
    markLost(Error::cancelled());
}

void Session::markLost(const Error& error) {
    lostDescription_ = error.description();
    lostState_ = error.sqlState();
    lostCode_ = error.code();
    lost_.store(true, std::memory_order_release);
    broken_ = true;
}

Error Session::lostError() const {
    return Error(lostDescription_, lostState_, lostCode_, true);
}

}  // namespace fs::db
