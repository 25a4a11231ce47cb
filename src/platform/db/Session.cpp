#include "platform/db/Session.h"

#include <errmsg.h>
#include <mysql.h>
#include <sys/socket.h>

#include <QElapsedTimer>
#include <mutex>

#include "platform/db/Error.h"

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
                 unsigned readTimeout)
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
    if (!mysql_real_connect(mysql, server.isEmpty() ? nullptr : server.constData(),
                            user.constData(), password.constData(),
                            database.isEmpty() ? nullptr : database.constData(), attributes.port,
                            nullptr, 0)) {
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
    socket_ = int(mysql_get_socket(mysql));
}

Session::~Session() = default;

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
