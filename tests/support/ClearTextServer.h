#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <mutex>
#include <thread>

namespace fs::test {

// Something posing as a MySQL server, as an attacker would run one: it greets without offering
// TLS, lets the client answer, and then asks it to switch to an authentication plugin that sends
// the password as typed (`mysql_clear_password`, or `dialog` with a password question). It keeps
// every byte it receives, so a test can tell whether the password reached it. It listens on
// 127.0.0.1 or, given a path, on a local socket there.
class ClearTextServer {
public:
    explicit ClearTextServer(QByteArray plugin, QString socketPath = QString());
    ~ClearTextServer();
    ClearTextServer(const ClearTextServer&) = delete;
    ClearTextServer& operator=(const ClearTextServer&) = delete;

    // Listens and serves logins one after another; false (with `error` set) when it cannot.
    bool start(QString* error);
    quint16 port() const { return port_; }
    // Every byte the clients sent so far.
    QByteArray received() const;

private:
    void run();
    void serve(int client);

    QByteArray plugin_;
    QString socketPath_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    quint16 port_ = 0;
    mutable std::mutex mutex_;
    QByteArray received_;
    std::thread thread_;
};

}  // namespace fs::test
