#include "support/TestCertificates.h"

#include <QFile>
#include <QProcess>

namespace fs::test {
namespace {

bool openssl(const QStringList& arguments, const QString& folder, QString* error) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = QStringLiteral("openssl ") + arguments.join(QLatin1Char(' ')) +
                 QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

}  // namespace

bool TestCertificates::makeAuthority(const QString& name, const QString& subject, QString* error) {
    return openssl(
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "3650", "-subj", subject,
         "-keyout", name + "-key.pem", "-out", name + ".pem", "-addext",
         "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
        dir_.path(), error);
}

bool TestCertificates::makeServer(const QString& name, const QString& altNames, QString* error) {
    QFile extensions(dir_.filePath(name + QStringLiteral(".ext")));
    if (!extensions.open(QIODevice::WriteOnly)) {
        *error = extensions.errorString();
        return false;
    }
    extensions.write(
        "basicConstraints=CA:FALSE\n"
        "keyUsage=critical,digitalSignature,keyEncipherment\n"
        "extendedKeyUsage=serverAuth\n"
        "subjectAltName=" +
        altNames.toUtf8() + "\n");
    extensions.close();
    return openssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + name, "-keyout",
                    name + "-key.pem", "-out", name + ".csr"},
                   dir_.path(), error) &&
           openssl({"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca-key.pem",
                    "-CAcreateserial", "-days", "825", "-sha256", "-extfile", name + ".ext", "-out",
                    name + "-cert.pem"},
                   dir_.path(), error);
}

bool TestCertificates::present(bool elsewhere) {
    const auto copy = [](const QString& from, const QString& to) {
        QFile::remove(to);
        return QFile::copy(from, to);
    };
    return copy(elsewhere ? elsewhereCertFile() : serverCertFile(), liveCertFile()) &&
           copy(elsewhere ? elsewhereKeyFile() : serverKeyFile(), liveKeyFile());
}

bool TestCertificates::create(QString* error) {
    if (!dir_.isValid()) {
        *error = dir_.errorString();
        return false;
    }
    return makeAuthority(QStringLiteral("ca"), QStringLiteral("/CN=Fieldsifter test CA"), error) &&
           makeAuthority(QStringLiteral("other-ca"), QStringLiteral("/CN=Unrelated test CA"),
                         error) &&
           makeServer(QStringLiteral("server"), QStringLiteral("DNS:localhost,IP:127.0.0.1"),
                      error) &&
           makeServer(QStringLiteral("elsewhere"), QStringLiteral("DNS:elsewhere.invalid"),
                      error) &&
           present(false);
}

}  // namespace fs::test
