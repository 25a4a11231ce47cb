#include "support/PrivateServer.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QFile>
#include <QTcpServer>
#include <QThread>

namespace fs::test {
namespace {

constexpr char kUser[] = "fs_private";
constexpr char kPassword[] = "private-pass";

bool run(const QString& program, const QStringList& arguments, const QString& input,
         QString* error) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!input.isEmpty()) {
        process.write(input.toUtf8());
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        if (error) {
            *error = program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll());
        }
        return false;
    }
    return true;
}

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

}  // namespace

PrivateServer::~PrivateServer() {
    if (server_.state() != QProcess::NotRunning) {
        signal(SIGCONT);
        signal(SIGKILL);
        server_.waitForFinished(30'000);
    }
}

bool PrivateServer::start(QString* error) {
    const QString data = dir_.filePath(QStringLiteral("data"));
    QStringList asRoot;
    if (::geteuid() == 0) {
        asRoot << QStringLiteral("--user=root");
    }
    if (!run(QStringLiteral("mariadb-install-db"),
             QStringList{QStringLiteral("--no-defaults")}
                 << asRoot
                 << QStringList{QStringLiteral("--datadir=") + data,
                                QStringLiteral("--auth-root-authentication-method=socket"),
                                QStringLiteral("--skip-test-db"),
                                // Its own temporary folder: bootstraps of test programs running
                                // side by side must not meet in /tmp.
                                QStringLiteral("--tmpdir=") + dir_.path()},
             QString(), error)) {
        return false;
    }
    port_ = freePort();
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test program that dies at once (a sanitizer report aborts it) takes its server along.
    server_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    server_.start(QStringLiteral("mariadbd"),
                  QStringList{QStringLiteral("--no-defaults")}
                      << asRoot
                      << QStringList{QStringLiteral("--datadir=") + data,
                                     QStringLiteral("--socket=") + dir_.filePath("sock"),
                                     QStringLiteral("--port=%1").arg(port_),
                                     QStringLiteral("--bind-address=127.0.0.1"),
                                     QStringLiteral("--pid-file=") + dir_.filePath("pid"),
                                     QStringLiteral("--log-error=") + dir_.filePath("error.log"),
                                     QStringLiteral("--skip-name-resolve"),
                                     QStringLiteral("--character-set-server=utf8mb4"),
                                     QStringLiteral("--collation-server=utf8mb4_unicode_ci")}
                      << extraArguments_);
    for (int attempt = 0; attempt < 300; ++attempt) {
        if (server_.state() == QProcess::NotRunning) {
            break;
        }
        if (run(QStringLiteral("mariadb-admin"),
                {QStringLiteral("--no-defaults"),
                 QStringLiteral("--socket=") + dir_.filePath("sock"), QStringLiteral("-uroot"),
                 QStringLiteral("ping")},
                QString(), nullptr)) {
            return exec(QStringLiteral("CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY '%2';"
                                       "GRANT ALL PRIVILEGES ON *.* TO '%1'@'127.0.0.1';")
                            .arg(QLatin1String(kUser), QLatin1String(kPassword)),
                        error);
        }
        QThread::msleep(100);
    }
    if (error) {
        *error = QStringLiteral("the private MariaDB server did not start");
    }
    return false;
}

bool PrivateServer::exec(const QString& statements, QString* error) {
    return run(QStringLiteral("mariadb"),
               {QStringLiteral("--no-defaults"),
                QStringLiteral("--socket=") + dir_.filePath("sock"), QStringLiteral("-uroot")},
               statements, error);
}

ConnectionProfile PrivateServer::profile(const QString& database) const {
    return ConnectionProfile{QStringLiteral("127.0.0.1"), QLatin1String(kUser),
                             QLatin1String(kPassword), database, QString::number(port_)};
}

void PrivateServer::signal(int number) {
    if (server_.processId() <= 0) {
        return;
    }
    signalProcess(server_.processId(), number);
}

void PrivateServer::signalProcess(qint64 pid, int number) {
    ::kill(pid_t(pid), number);
    if (number != SIGSTOP) {
        return;
    }
    // A stop reaches every thread only when one of them runs: on a busy machine the server may
    // still answer a few milliseconds after kill(). Wait until it is really stopped.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    for (int i = 0; i < 500; ++i) {
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            stat.close();
            const qsizetype end = line.lastIndexOf(')');
            if (end >= 0 && line.mid(end + 2, 1) == "T") {
                return;
            }
        }
        QThread::msleep(10);
    }
}

}  // namespace fs::test
