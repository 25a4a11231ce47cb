/*
 * Plays the server side of a MySQL login over a socket. start() binds either a loopback TCP port
 * that the kernel picks or a Unix socket at the given path, opens a wake pipe, and starts one
 * thread that runs run(). That thread accepts clients one at a time and hands each to serve().
 * serve() sends a greeting, reads the answer, asks the client to switch plugin, reads again and
 * then refuses the login. Every packet read is appended to received_ under mutex_, so received()
 * can be called from the test's thread while the server runs. The destructor wakes the thread
 * through the pipe, joins it, closes the descriptors and removes the socket file.
 */
#include "support/ClearTextServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace fs::test {
namespace {

// The capabilities of a greeting without TLS: protocol 4.1, secure connection, plugin
// authentication (CLIENT_SSL, 0x800, is left out).
constexpr quint32 kCapabilities =
    0x1 | 0x4 | 0x8 | 0x200 | 0x2000 | 0x8000 | 0x20000 | 0x80000 | 0x200000;

// Writes `value` little-endian into the lowest `bytes` bytes, so 0x012345 with 3 gives 45 23 01;
// any higher bytes are dropped.
void appendInt(QByteArray& to, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        to += char((value >> (8 * i)) & 0xff);
    }
}

// Builds the handshake payload: the capability flags go out in two 16-bit halves with the lower
// half first, and the scramble goes out in two parts, with the plugin name last.
QByteArray greeting() {
    QByteArray payload;
    payload += char(10);
    payload += QByteArrayLiteral("5.5.5-10.11.19-MariaDB");
    payload += '\0';
    appendInt(payload, 7, 4);                  // connection id
    payload += QByteArrayLiteral("abcdefgh");  // first part of the scramble
    payload += '\0';
    appendInt(payload, kCapabilities & 0xffff, 2);
    payload += char(45);  // utf8mb4_general_ci
    appendInt(payload, 2, 2);
    appendInt(payload, kCapabilities >> 16, 2);
    payload += char(21);
    payload += QByteArray(10, '\0');
    payload += QByteArrayLiteral("ijklmnopqrst");
    payload += '\0';
    payload += QByteArrayLiteral("mysql_native_password");
    payload += '\0';
    return payload;
}

// Frames `payload` with a 3-byte little-endian length and the sequence number. MSG_NOSIGNAL makes
// a closed client an error instead of a SIGPIPE that would kill the test. It counts as success
// only when one send writes the whole packet.
bool sendPacket(int fd, const QByteArray& payload, quint8 sequence) {
    QByteArray packet;
    appendInt(packet, quint32(payload.size()), 3);
    packet += char(sequence);
    packet += payload;
    return ::send(fd, packet.constData(), size_t(packet.size()), MSG_NOSIGNAL) == packet.size();
}

// Reads one packet, waiting at most a few seconds; empty when the client is gone.
QByteArray readPacket(int fd) {
    // Reads the 4-byte header first and then the payload its length gives: header 05 00 00 01
    // makes wanted 9. Each recv asks only for what is still missing, so bytes of the next packet
    // stay in the socket. A zero length leaves wanted at 4 and returns the bare header, which is
    // kept in the result.
    QByteArray bytes;
    qsizetype wanted = 4;
    while (bytes.size() < wanted) {
        pollfd ready{fd, POLLIN, 0};
        // A five-second silence or a poll error counts the same as a closed client.
        if (::poll(&ready, 1, 5000) <= 0) {
            return QByteArray();
        }
        char buffer[4096];
        const ssize_t got =
            ::recv(fd, buffer,
                   size_t(std::min<qsizetype>(qsizetype(sizeof buffer), wanted - bytes.size())), 0);
        if (got <= 0) {
            return QByteArray();
        }
        bytes.append(buffer, got);
        if (bytes.size() == 4 && wanted == 4) {
            wanted = 4 + (quint8(bytes[0]) | quint8(bytes[1]) << 8 | quint8(bytes[2]) << 16);
        }
    }
    return bytes;
}

}  // namespace

ClearTextServer::ClearTextServer(QByteArray plugin, QString socketPath)
    : plugin_(std::move(plugin)), socketPath_(std::move(socketPath)) {}

// The byte written to wake_[1] wakes run()'s poll. Joining before closing keeps the thread from
// polling closed descriptors. While serve() is busy, the wake is only seen after that client is
// done.
ClearTextServer::~ClearTextServer() {
    if (thread_.joinable()) {
        const char stop = 0;
        (void)::write(wake_[1], &stop, 1);
        thread_.join();
    }
    // Descriptors still at -1 after an early failure in start() are skipped.
    for (int fd : {listener_, wake_[0], wake_[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    if (!socketPath_.isEmpty()) {
        QFile::remove(socketPath_);
    }
}

bool ClearTextServer::start(QString* error) {
    bool listening = false;
    if (socketPath_.isEmpty()) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        listening = listener_ >= 0 &&
                    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                    ::listen(listener_, 8) == 0 &&
                    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        port_ = ntohs(address.sin_port);
    } else {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(socketPath_);
        // At most sizeof(sun_path) - 1 bytes are copied, so the zeroed last byte always ends the
        // path.
        std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
        listening =
            listener_ >= 0 &&
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            ::listen(listener_, 8) == 0;
    }
    // The pipe is made only when the listener works. errno from whichever call failed becomes the
    // error, and the thread starts only once both exist.
    if (!listening || ::pipe2(wake_, O_CLOEXEC) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    thread_ = std::thread([this] { run(); });
    return true;
}

QByteArray ClearTextServer::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

void ClearTextServer::run() {
    for (;;) {
        pollfd ready[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // revents start at zero, so after EINTR neither check below fires and the loop polls
        // again.
        if (::poll(ready, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        // Any event on the wake pipe, a hang-up included, ends the thread.
        if (ready[1].revents) {
            return;
        }
        if (ready[0].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                serve(client);
                ::close(client);
            }
        }
    }
}

// The server's packets carry sequence numbers 0, 2 and 4, leaving 1 and 3 for the client's two
// replies.
void ClearTextServer::serve(int client) {
    // Appends each packet, header included, to received_, and tells whether one arrived; an empty
    // packet means the client left or went silent.
    const auto keep = [this](const QByteArray& packet) {
        std::lock_guard lock(mutex_);
        received_ += packet;
        return !packet.isEmpty();
    };
    if (!sendPacket(client, greeting(), 0) || !keep(readPacket(client))) {
        return;
    }
    // The switch: the plugin's name, then its data (dialog: a password question, the last one).
    QByteArray request(1, char(0xfe));
    request += plugin_;
    request += '\0';
    // Any plugin other than `dialog` gets a single zero byte as its data.
    request += plugin_ == "dialog" ? QByteArrayLiteral("\x05Password: ") : QByteArray(1, '\0');
    if (!sendPacket(client, request, 2) || !keep(readPacket(client))) {
        return;
    }
    // Whatever came, the login is refused: the password is what was wanted.
    QByteArray refused(1, char(0xff));
    appendInt(refused, 1045, 2);
    refused += QByteArrayLiteral("#28000Access denied");
    // The result is not checked because the connection is closed right after either way.
    sendPacket(client, refused, 4);
}

}  // namespace fs::test
