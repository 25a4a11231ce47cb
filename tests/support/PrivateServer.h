#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "core/login/ConnectionString.h"

namespace fs::test {

// A MariaDB server of one test's own, on a free port of 127.0.0.1, for tests that stop or kill
// the server (the shared one serves every other test). Stopped and removed when it goes.
class PrivateServer {
public:
    PrivateServer() = default;
    ~PrivateServer();

    // Further server options for start(), such as TLS certificates.
    void setExtraArguments(const QStringList& arguments) { extraArguments_ = arguments; }
    // Creates its data folder and starts it; false (with `error` set) when that failed.
    bool start(QString* error);
    // Runs statements as the server's administrator.
    bool exec(const QString& statements, QString* error = nullptr);
    // A login of a user who may do anything, optionally on a database.
    ConnectionProfile profile(const QString& database = QString()) const;
    // Sends a signal to the server process (SIGSTOP, SIGCONT, SIGKILL).
    void signal(int number);
    qint64 processId() const { return server_.processId(); }
    quint16 port() const { return port_; }
    // signal() for a server process known by its id, from any thread.
    static void signalProcess(qint64 pid, int number);

private:
    QTemporaryDir dir_;
    QProcess server_;
    quint16 port_ = 0;
    QStringList extraArguments_;
};

}  // namespace fs::test
