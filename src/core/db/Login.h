#pragma once

#include <QByteArray>
#include <functional>

#include "core/db/ConnectionAttributes.h"
#include "core/db/OptionFiles.h"
#include "core/db/TlsPolicy.h"
#include "core/db/WaitHook.h"

struct st_mysql;

namespace fs::db {

// Where and as whom a session logs in, in the form the client library takes. Every value is
// explicit: given an empty host, no port or no socket, the library would take the ones of the
// option files instead of the login window's.
struct LoginTarget {
    QByteArray host;
    QByteArray user;
    QByteArray password;
    QByteArray database;  // empty: none
    QByteArray socket;    // the local socket that "localhost" means
    unsigned port = 0;
    bool tcp = false;  // TCP even to "localhost"
    // The option files as they are now: their TLS set-up and compression (the library reads no
    // file itself).
    ClientOptions options;

    // Read afresh for every login, so a change to the files counts from the next one.
    static LoginTarget from(const ConnectionAttributes& attributes);
    // "localhost" is the local socket to the library.
    bool localSocket() const { return host == "localhost" && !tcp; }
};

// Sets the options of a login on a fresh handle: utf8mb4, the time-outs, and TLS and the
// authentication plugins as the option files' TlsPolicy has them. The policy is returned for
// refusalAfterLogin(); its refusal, when there is one, must stop the login before it connects.
TlsPolicy prepareLogin(st_mysql* mysql, const LoginTarget& target, unsigned connectTimeout,
                       unsigned readTimeout);

// Who hears, once per process, that a session to a server on another machine travels in plain
// text although TLS was not turned off (the command line warns). Set it before the first login;
// it is called on the login's thread with the host and port (or socket) logged in to.
void setPlainTextNotice(std::function<void(const QString& server)> notice);

// Calls the plain-text notice when the logged-in `mysql` is such a session.
void notePlainText(st_mysql* mysql, const LoginTarget& target, const TlsPolicy& policy);

// Logs in on the calling thread, compressed when compressLoginTo() says so (LinkCompression.h);
// false when the library failed (its error is on `mysql`).
bool loginHere(st_mysql* mysql, const LoginTarget& target);

// The outcome of a login that waited through a hook.
struct OffThreadLogin {
    bool connected = false;
    // The hook gave up.
    bool abandoned = false;
    // The login was still running when given up: the handle belongs to its thread from then on,
    // which closes it itself. Otherwise the caller closes it as usual.
    bool handleTaken = false;
    int socket = -1;  // a duplicate of the session's socket, the caller's to close
};

// Logs in as loginHere() does, but on a thread of its own while the caller waits in slices, calling
// `hook` after each: with TLS the library's non-blocking calls block through a whole handshake, so
// no call of it may run on a thread that has to stay responsive. When the hook gives up, the
// login's socket is shut down, which ends even a handshake in progress.
OffThreadLogin loginOffThread(st_mysql* mysql, const LoginTarget& target, const WaitHook& hook);

}  // namespace fs::db
