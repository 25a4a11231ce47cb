#pragma once

#include <QString>
#include <QTemporaryDir>

namespace fs::test {

// A private certificate authority and the certificates of a test TLS server, made with openssl
// when created: the server's own (for localhost and 127.0.0.1), one for a name the tests never
// connect to, and a second authority that signed neither.
class TestCertificates {
public:
    // False (with `error` set) when openssl failed.
    bool create(QString* error);

    QString caFile() const { return path("ca.pem"); }
    QString otherCaFile() const { return path("other-ca.pem"); }
    QString serverCertFile() const { return path("server-cert.pem"); }
    QString serverKeyFile() const { return path("server-key.pem"); }
    QString elsewhereCertFile() const { return path("elsewhere-cert.pem"); }
    QString elsewhereKeyFile() const { return path("elsewhere-key.pem"); }
    // What a TLS server is started with: a copy of the server's own certificate, or of the one
    // for another name after present(true); the server takes a new one on FLUSH SSL.
    QString liveCertFile() const { return path("live-cert.pem"); }
    QString liveKeyFile() const { return path("live-key.pem"); }
    bool present(bool elsewhere);

    QString path(const char* name) const { return dir_.filePath(QLatin1String(name)); }

private:
    bool makeAuthority(const QString& name, const QString& subject, QString* error);
    bool makeServer(const QString& name, const QString& altNames, QString* error);

    QTemporaryDir dir_;
};

}  // namespace fs::test
