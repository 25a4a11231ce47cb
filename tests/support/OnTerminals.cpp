/*
 * Runs a program with its standard output and standard error each on its own raw pseudo-terminal
 * and collects what it writes. runOnTerminals() opens the two terminal pairs, builds argv and
 * envp, and forks. The child points descriptors 0, 1 and 2 at /dev/null and the two slave ends,
 * then calls execve. The parent closes its slave ends and polls both masters in 100 ms steps,
 * appending to out and err, until both end or the timeout passes. It then kills the child if
 * output is still open, reaps it and sets exitCode.
 */
#include "support/OnTerminals.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <vector>

namespace fs::test {
namespace {

// A pseudo-terminal that passes bytes as they are: no CR added before LF, no echo.
bool openRaw(int* master, int* slave) {
    // cfmakeraw fills the zeroed termios with raw settings, which openpty applies to the new
    // slave.
    termios raw{};
    cfmakeraw(&raw);
    return openpty(master, slave, nullptr, &raw, nullptr) == 0;
}

// The pointers point into the buffers of `strings`, which must stay unchanged while the list is in
// use; the trailing null ends the list as execve requires.
std::vector<char*> pointers(std::vector<QByteArray>& strings) {
    std::vector<char*> list;
    for (QByteArray& string : strings) {
        list.push_back(string.data());
    }
    list.push_back(nullptr);
    return list;
}

}  // namespace

TerminalOutput runOnTerminals(const QString& program, const QStringList& arguments,
                              const QProcessEnvironment& environment, int timeoutMs) {
    TerminalOutput output;
    int masters[2] = {-1, -1};
    int slaves[2] = {-1, -1};
    if (!openRaw(&masters[0], &slaves[0]) || !openRaw(&masters[1], &slaves[1])) {
        // When either terminal cannot be opened, the output stays empty and exitCode stays -1.
        return output;
    }
    // Everything the child needs is made before the fork: after it, only exec may follow.
    std::vector<QByteArray> argv = {program.toLocal8Bit()};
    for (const QString& argument : arguments) {
        argv.push_back(argument.toLocal8Bit());
    }
    std::vector<QByteArray> envp;
    for (const QString& entry : environment.toStringList()) {
        envp.push_back(entry.toLocal8Bit());
    }
    std::vector<char*> argvList = pointers(argv);
    std::vector<char*> envpList = pointers(envp);
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t child = ::fork();
    // execve does no PATH search, so `program` must be a path to the file itself. If execve fails,
    // the child exits with 127.
    if (child == 0) {
        ::dup2(nothing, 0);
        ::dup2(slaves[0], 1);
        ::dup2(slaves[1], 2);
        for (int fd : {masters[0], masters[1], slaves[0], slaves[1]}) {
            ::close(fd);
        }
        ::execve(argvList[0], argvList.data(), envpList.data());
        ::_exit(127);
    }
    ::close(nothing);
    ::close(slaves[0]);
    ::close(slaves[1]);
    QByteArray* targets[2] = {&output.out, &output.err};
    // A failed fork returns -1, which leaves both flags false, so the loop is skipped and exitCode
    // stays -1.
    bool open[2] = {child > 0, child > 0};
    QElapsedTimer waited;
    waited.start();
    // A master reads until the program and every process it started have closed the terminal:
    // then read() fails with EIO.
    while ((open[0] || open[1]) && waited.elapsed() < timeoutMs) {
        pollfd fds[2];
        for (int i = 0; i < 2; ++i) {
            fds[i] = {open[i] ? masters[i] : -1, POLLIN, 0};
        }
        if (::poll(fds, 2, 100) < 0) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (open[i] && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                char buffer[4096];
                const ssize_t got = ::read(masters[i], buffer, sizeof buffer);
                if (got > 0) {
                    targets[i]->append(buffer, got);
                } else {
                    open[i] = false;
                }
            }
        }
    }
    if (child > 0) {
        if (open[0] || open[1]) {
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A program that exited normally but still held a terminal open at the timeout is killed
        // and reports -1.
        output.exitCode = WIFEXITED(status) && !open[0] && !open[1] ? WEXITSTATUS(status) : -1;
    }
    ::close(masters[0]);
    ::close(masters[1]);
    return output;
}

}  // namespace fs::test
