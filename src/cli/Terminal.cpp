/*
 * Terminal helpers for the search command: telling whether a descriptor is a terminal, choosing
 * how control characters are shown, reading a password from /dev/tty with echo off, and reading
 * the first line of a password file. The password prompt pairs a temporary SIGINT handler with the
 * EchoOff and Descriptor guards, so the terminal settings are put back before an interrupt is
 * raised again.
 */
#include "cli/Terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "core/Failure.h"

namespace fs::cli {
namespace {

std::atomic<int> interruptedBy{0};

void noteInterrupt(int number) {
    interruptedBy = number;
}

// The terminal's settings, put back however the prompt ends.
class EchoOff {
public:
    explicit EchoOff(int fd) : fd_(fd) {
        if (tcgetattr(fd_, &saved_) == 0) {
            termios quiet = saved_;
            // Turning ECHO off hides the typed characters, while ECHONL still echoes the final
            // newline, so the next output starts on a fresh line.
            quiet.c_lflag &= ~tcflag_t(ECHO);
            quiet.c_lflag |= ECHONL;
            // When tcsetattr fails, nothing is restored later. TCSAFLUSH also discards input typed
            // before the prompt.
            active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff() {
        if (active_) {
            tcsetattr(fd_, TCSAFLUSH, &saved_);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

bool isTerminal(int fd) {
    return ::isatty(fd) == 1;
}

Controls controlsOn(int fd) {
    return isTerminal(fd) ? Controls::Shown : Controls::Kept;
}

std::optional<QString> askPasswordOnTerminal(const QString& prompt) {
    // Opening /dev/tty reads from the controlling terminal even when standard input is redirected;
    // without one the caller gets nullopt.
    const Descriptor terminal(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY));
    if (terminal.get() < 0) {
        return std::nullopt;
    }
    const QByteArray question = prompt.toLocal8Bit();
    if (::write(terminal.get(), question.constData(), size_t(question.size())) < 0) {
        throw Failure(QStringLiteral("Cannot ask for the password: %1")
                          .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    // Ctrl+C ends the read with EINTR, so the echo is back before the signal ends the program.
    interruptedBy = 0;
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous);
    QByteArray answer;
    int error = 0;
    {
        const EchoOff echoOff(terminal.get());
        char byte = 0;
        for (;;) {
            const ssize_t got = ::read(terminal.get(), &byte, 1);
            // A newline, end of file or read error ends the answer; the newline itself is not
            // kept.
            if (got == 1 && byte != '\n') {
                answer.append(byte);
                continue;
            }
            if (got < 0) {
                error = errno;
            }
            break;
        }
    }
    sigaction(SIGINT, &previous, nullptr);
    if (interruptedBy != 0) {
        // Raising the signal again, with the previous handler back in place, gives it its usual
        // effect now that the echo is restored.
        std::raise(interruptedBy);
    }
    if (error != 0) {
        throw Failure(QStringLiteral("Cannot read the password: %1")
                          .arg(QString::fromLocal8Bit(std::strerror(error))));
    }
    return QString::fromLocal8Bit(answer);
}

QString readFirstLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Failure(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    }
    QByteArray line = file.readLine();
    // Only one trailing \n and then one \r are removed, so "pw\r\n" gives "pw", and a file without
    // a newline gives its whole first line.
    if (line.endsWith('\n')) {
        line.chop(1);
    }
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    return QString::fromUtf8(line);
}

}  // namespace fs::cli
