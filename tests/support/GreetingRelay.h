#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <thread>

namespace fs::test {

// A TCP relay on 127.0.0.1 in front of a server, for freezing the server at one exact point of a
// login: `atGreeting` runs once, on the relay's thread, when the first server bytes of the first
// connection arrive and before they are passed on. Freezing the server there lets the client
// receive the greeting and then wait inside its TLS handshake, which no timing can hit reliably.
// Likewise `atStatement` freezes it right after a statement went out and before its answer.
class GreetingRelay {
public:
    GreetingRelay(quint16 target, std::function<void()> atGreeting);
    // Runs `action` once, on the relay's thread, when client bytes holding `statement` arrive,
    // before they are passed on. Set it before start().
    void atStatement(QByteArray statement, std::function<void()> action) {
        statement_ = std::move(statement);
        atStatement_ = std::move(action);
    }
    ~GreetingRelay();
    GreetingRelay(const GreetingRelay&) = delete;
    GreetingRelay& operator=(const GreetingRelay&) = delete;

    // Listens and starts relaying; false (with `error` set) when it cannot.
    bool start(QString* error);
    quint16 port() const { return port_; }

private:
    void run();

    quint16 target_;
    std::function<void()> atGreeting_;
    QByteArray statement_;
    std::function<void()> atStatement_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    quint16 port_ = 0;
    std::thread thread_;
};

}  // namespace fs::test
