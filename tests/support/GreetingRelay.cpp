/*
 * Forwards TCP connections from a loopback port to a loopback target port on one thread, and calls
 * hooks at fixed points of a login. start() binds a kernel-chosen port and a wake pipe and
 * launches run(). run() polls the wake pipe, the listener and both sockets of every client/server
 * pair. It copies whatever one side sends to the other and drops a pair when either side closes or
 * a write fails. Each hook runs before the bytes that triggered it are forwarded, so blocking
 * inside a hook holds that data back. The destructor wakes and joins the thread before it closes
 * descriptors.
 */
#include "support/GreetingRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace fs::test {
namespace {

sockaddr_in loopback(quint16 port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Loops because send may take only part of the buffer. EINTR retries; an error or a zero-byte
// write returns false, and the caller then drops the pair. MSG_NOSIGNAL turns a closed peer into
// an error rather than a SIGPIPE.
bool writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t written = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

}  // namespace

GreetingRelay::GreetingRelay(quint16 target, std::function<void()> atGreeting)
    : target_(target), atGreeting_(std::move(atGreeting)) {}

// The wake byte makes run()'s poll return at once. Joining first keeps the thread off descriptors
// that are about to be closed.
GreetingRelay::~GreetingRelay() {
    if (thread_.joinable()) {
        const char stop = 0;
        (void)::write(wake_[1], &stop, 1);
        thread_.join();
    }
    for (int fd : {listener_, wake_[0], wake_[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool GreetingRelay::start(QString* error) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof(address);
    // Port 0 lets the kernel choose, and getsockname reads the choice back. If a later step fails,
    // descriptors already opened are left for the destructor to close.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
    return true;
}

void GreetingRelay::run() {
    struct Pair {
        int client;
        int server;
    };
    std::vector<Pair> pairs;
    // These flags live for the whole thread rather than per pair, so each hook runs at most once
    // in the relay's life, on the first matching bytes of any connection.
    bool greeted = false;
    bool statementSeen = false;
    char buffer[16384];
    for (;;) {
        // Index 0 is the wake pipe and 1 the listener; pair i's client and server follow at 2 + 2i
        // and 3 + 2i, so pair 1's server is at index 5.
        std::vector<pollfd> polled{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Pair& pair : pairs) {
            polled.push_back({pair.client, POLLIN, 0});
            polled.push_back({pair.server, POLLIN, 0});
        }
        if (::poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Any other poll error ends relaying, and the pairs are closed below.
            break;
        }
        if (polled[0].revents != 0) {
            break;
        }
        // Only the pairs polled above have events; one accepted now waits for the next round.
        const size_t polledPairs = pairs.size();
        if (polled[1].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            // The connect to the target blocks the relay thread, so relaying for every pair waits
            // until it finishes. A refused target closes the new client at once.
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in target = loopback(target_);
            if (client >= 0 && server >= 0 &&
                ::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) ==
                    0) {
                pairs.push_back({client, server});
            } else {
                for (int fd : {client, server}) {
                    if (fd >= 0) {
                        ::close(fd);
                    }
                }
            }
        }
        // open starts with the pairs accepted this round, which have no pollfd yet. Each surviving
        // polled pair is then appended, so no pair is lost between rounds.
        std::vector<Pair> open(pairs.begin() + qsizetype(polledPairs), pairs.end());
        for (size_t i = 0; i < polledPairs; ++i) {
            const Pair pair = pairs[i];
            bool alive = true;
            // The client side is handled before the server side. Once one side has failed, the
            // other is skipped and the pair is closed.
            for (const bool fromServer : {false, true}) {
                const pollfd& side = polled[2 + 2 * i + (fromServer ? 1 : 0)];
                if (!alive || side.revents == 0) {
                    continue;
                }
                // A hang-up or error also sets revents; recv then returns 0 or -1, which marks the
                // pair dead.
                const ssize_t got = ::recv(side.fd, buffer, sizeof(buffer), 0);
                if (got <= 0) {
                    alive = false;
                    continue;
                }
                if (fromServer && !greeted) {
                    greeted = true;
                    if (atGreeting_) {
                        atGreeting_();
                    }
                }
                // Only client-to-server bytes are searched, and only until the first match.
                if (!fromServer && !statementSeen && atStatement_ &&
                    QByteArrayView(buffer, got).contains(statement_)) {
                    statementSeen = true;
                    atStatement_();
                }
                // The bytes go to the opposite socket of the same pair; a failed write marks the
                // pair dead, the same as a closed side.
                alive = writeAll(fromServer ? pair.client : pair.server, buffer, got);
            }
            if (alive) {
                open.push_back(pair);
            } else {
                ::close(pair.client);
                ::close(pair.server);
            }
        }
        pairs = std::move(open);
    }
    // Reached only through the wake pipe or a poll error. The listener and the pipe are left for
    // the destructor to close.
    for (const Pair& pair : pairs) {
        ::close(pair.client);
        ::close(pair.server);
    }
}

}  // namespace fs::test
