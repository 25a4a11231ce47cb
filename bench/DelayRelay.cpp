/*
 * Runs a TCP relay on a thread of its own that delays each direction by a fixed time. The
 * constructor binds a listener to a loopback port the kernel picks and starts run(). That loop
 * polls the wake pipe, the listener and every link's sockets, and pairs each accepted client with
 * a fresh connection to the server. Each read becomes a Chunk due at read time plus the delay, and
 * chunks are sent only once due. An end of input on one side is passed on as a half close after
 * the queue drains. A link is dropped when both halves are closed or any socket fails.
 */
#include "DelayRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <list>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// `due` is the read time plus the delay; `sent` counts the bytes already accepted by send, so a
// partial write resumes from there next round.
struct Chunk {
    Clock::time_point due;
    std::string bytes;
    size_t sent = 0;
};

// Bytes read from one socket, waiting to be written to the other.
struct Direction {
    int from = -1;
    int to = -1;
    std::deque<Chunk> waiting;
    bool ended = false;    // `from` said it will send no more
    bool shutOff = false;  // and `to` has been told
};

// serverSpokeLast remembers which side produced data last, for counting round trips; broken is set
// on any read or write failure, and the link is then closed without draining.
struct Link {
    Direction up;    // client to server
    Direction down;  // server to client
    bool serverSpokeLast = false;
    bool broken = false;
};

// Non-blocking, so readInto and writeDue loop until EAGAIN without stalling the one thread;
// TCP_NODELAY keeps the kernel from holding small chunks back beyond the relay's own delay.
void makeFast(int socket) {
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Reads what there is; false when the socket failed.
bool readInto(Direction& direction, Clock::duration delay) {
    // Reads until the socket is empty, one chunk per read of up to 64 KiB: a 100 KiB burst becomes
    // two chunks with nearly the same due time.
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(direction.from, buffer, sizeof buffer);
        if (n > 0) {
            direction.waiting.push_back({Clock::now() + delay, std::string(buffer, size_t(n))});
            continue;
        }
        if (n == 0) {
            direction.ended = true;
            return true;
        }
        // An empty non-blocking socket reports EAGAIN, which counts as success like an interrupted
        // call; any other errno breaks the link.
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
}

// Writes every chunk that is due; false when the socket failed.
bool writeDue(Direction& direction, Clock::time_point now) {
    // Chunks are appended with a monotonic time plus a fixed delay, so they are in due order and
    // stopping at the first one not yet due skips none.
    while (!direction.waiting.empty() && direction.waiting.front().due <= now) {
        Chunk& chunk = direction.waiting.front();
        const ssize_t n = ::send(direction.to, chunk.bytes.data() + chunk.sent,
                                 chunk.bytes.size() - chunk.sent, MSG_NOSIGNAL);
        if (n < 0) {
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        }
        chunk.sent += size_t(n);
        // A partial send means the socket's buffer is full; the rest waits for a later round.
        if (chunk.sent < chunk.bytes.size()) {
            return true;
        }
        direction.waiting.pop_front();
    }
    // The half close comes only after every queued byte is out, so the peer sees the end after the
    // delayed data, not before it.
    if (direction.ended && direction.waiting.empty() && !direction.shutOff) {
        ::shutdown(direction.to, SHUT_WR);
        direction.shutOff = true;
    }
    return true;
}

bool finished(const Link& link) {
    return link.broken || (link.up.shutOff && link.down.shutOff);
}

}  // namespace

DelayRelay::DelayRelay(std::uint16_t serverPort, std::chrono::milliseconds oneWayDelay)
    : serverPort_(serverPort), delay_(oneWayDelay) {
    // Binding port 0 lets the kernel choose a free port, read back by getsockname.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::pipe2(wake_, O_CLOEXEC) != 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        // On any failure port_ stays 0 and no thread starts; the destructor then only closes the
        // descriptors.
        return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

DelayRelay::~DelayRelay() {
    // stop_ is set before the wake byte, so the loop sees it as soon as poll returns.
    stop_ = true;
    if (thread_.joinable()) {
        const char wake = 1;
        (void)::write(wake_[1], &wake, 1);
        thread_.join();
    }
    // Closed only after the join, so the thread never polls a closed descriptor.
    for (const int fd : {listener_, wake_[0], wake_[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void DelayRelay::run() {
    std::list<Link> links;
    std::vector<pollfd> polled;
    // The link and direction each entry past the first two reads for; none for a write.
    std::vector<std::pair<Link*, Direction*>> polledDirections;
    while (!stop_) {
        const Clock::time_point now = Clock::now();
        // Entry 0 is the wake pipe and entry 1 the listener; polledDirections lines up with polled
        // from entry 2 on.
        polled = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        polledDirections.clear();
        Clock::time_point next = now + std::chrono::milliseconds(100);
        for (Link& link : links) {
            for (Direction* direction : {&link.up, &link.down}) {
                short events = direction->ended ? 0 : POLLIN;
                if (!direction->waiting.empty()) {
                    const Clock::time_point due = direction->waiting.front().due;
                    if (due <= now) {
                        events |= POLLOUT;  // only the write's socket matters then; see below
                    }
                    next = std::min(next, due);
                }
                // Every direction takes one read entry, with no events once it has ended, so its
                // index still maps back through polledDirections.
                polled.push_back({direction->from, short(events & POLLIN), 0});
                polledDirections.emplace_back(&link, direction);
                if (events & POLLOUT) {
                    polled.push_back({direction->to, POLLOUT, 0});
                    // An empty pair marks a write entry, which the read pass skips; writes are
                    // tried for every link afterwards anyway.
                    polledDirections.emplace_back(nullptr, nullptr);
                }
            }
        }
        // Rounded up: a chunk due in 2.3 ms gives a 3 ms wait, so poll does not wake early and
        // spin; a past due time gives 0.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now);
        ::poll(polled.data(), polled.size(), int(std::max<std::int64_t>(wait.count(), 0)));
        if (polled[1].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const sockaddr_in address = loopback(serverPort_);
                // The server socket is still blocking here, so the thread waits for the connect
                // before serving other links.
                if (server >= 0 && ::connect(server, reinterpret_cast<const sockaddr*>(&address),
                                             sizeof address) == 0) {
                    makeFast(client);
                    makeFast(server);
                    Link& link = links.emplace_back();
                    // The client's descriptor is read by `up` and written by `down`, and the
                    // server's the other way, so closing up.from and up.to closes both.
                    link.up.from = link.down.to = client;
                    link.up.to = link.down.from = server;
                } else {
                    ::close(client);
                    if (server >= 0) {
                        ::close(server);
                    }
                }
            }
        }
        // Only the sockets polled this round are read: a link accepted just now has none yet.
        for (size_t i = 2; i < polled.size(); ++i) {
            auto [link, direction] = polledDirections[i - 2];
            // POLLHUP and POLLERR also lead to a read, so that the end of input or the error is
            // seen.
            if (!direction || !(polled[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                continue;
            }
            const size_t before = direction->waiting.size();
            link->broken |= !readInto(*direction, delay_);
            if (direction->waiting.size() > before) {
                const bool fromServer = direction == &link->down;
                // The client sends a query and the server answers, which sets serverSpokeLast; the
                // client's next query then counts one round trip.
                if (!fromServer && link->serverSpokeLast) {
                    roundTrips_.fetch_add(1, std::memory_order_relaxed);
                }
                link->serverSpokeLast = fromServer;
            }
        }
        const Clock::time_point written = Clock::now();
        for (Link& link : links) {
            // If `up` fails, `down` is not written this round, but the link is removed below
            // anyway.
            link.broken |= !writeDue(link.up, written) || !writeDue(link.down, written);
        }
        links.remove_if([](const Link& link) {
            if (finished(link)) {
                ::close(link.up.from);
                ::close(link.up.to);
                return true;
            }
            return false;
        });
    }
    // Links still open when the relay stops are closed here.
    for (const Link& link : links) {
        ::close(link.up.from);
        ::close(link.up.to);
    }
}
