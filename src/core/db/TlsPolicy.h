#pragma once

#include <QByteArray>
#include <QString>

struct st_mysql;

namespace fs::db {

class ClientOptions;

// How much a login insists on TLS, with the MySQL clients' names for it (`ssl-mode`).
enum class SslMode {
    Disabled,        // never TLS
    Preferred,       // TLS whenever the server offers it, plain text otherwise
    Required,        // TLS or no session; the certificate is not checked
    VerifyCa,        // TLS with a certificate from the given authority, or no session
    VerifyIdentity,  // as VerifyCa, and the certificate names the host logged in to
};

// The mode's name as `ssl-mode` takes it ("VERIFY_CA").
QString sslModeName(SslMode mode);

// What the option files (and the command line's options, see ClientOptions) ask of a login's
// TLS and authentication. The client library never reads the files itself: it ignores a bare
// `ssl-verify-server-cert`, and a `ssl-mode` it does not know at all, so verification asked for
// would silently not happen. Asked for in any form, verification wins over any weaker setting.
struct TlsPolicy {
    SslMode mode = SslMode::Preferred;
    QString modeSetting;  // the setting that chose the mode, for messages; empty: the default
    // Passed on as the files give them.
    QByteArray ca, caPath, cert, key, cipher, crl, crlPath, tlsVersion;
    // `enable-cleartext-plugin`: the password may go to a server that asks for it in clear text
    // over any link.
    bool clearTextAllowed = false;
    // A setting that cannot be honoured: the login fails with this before it connects.
    QString refusal;

    static TlsPolicy from(const ClientOptions& options);
};

// The authentication plugins a login may answer when the password must not leave in clear text:
// every plugin of the client library except `mysql_clear_password` and `dialog`.
extern const char kPluginsWithoutClearText[];

// Whether the library itself refuses any session but TLS with a checked certificate.
bool verifiesServer(const TlsPolicy& policy);

// Sets the TLS options of `policy` on a fresh handle, and keeps the clear-text plugins out unless
// the link is verified TLS or the local socket (`localSocket`), or the files allow them.
void applyTlsPolicy(st_mysql* mysql, const TlsPolicy& policy, bool localSocket);

// After a successful login: why the session must be closed unused (TLS was required but the
// server did not offer it), or empty.
QString refusalAfterLogin(st_mysql* mysql, const TlsPolicy& policy);

// The description of a failed login in which the library refused a clear-text plugin, said so
// that a user knows what happened; `description` otherwise.
QString describeLoginFailure(unsigned code, const QString& description);

}  // namespace fs::db
