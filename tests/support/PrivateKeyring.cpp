#include "support/PrivateKeyring.h"

#include <signal.h>
#include <sys/prctl.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "support/PrivateServer.h"

namespace fs::test {
namespace {

// A session bus that only routes: no service files, so nothing (GNOME Keyring's own service file
// included) is started on demand, and what answers is only what the test started.
constexpr char kBusConfig[] = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// The variables by which QtKeychain picks KWallet on a KDE desktop: without them it takes the
// Secret Service, whatever desktop the tests run on.
const char* const kDesktopVariables[] = {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                                         "KDE_FULL_SESSION", "KDE_SESSION_VERSION",
                                         "GNOME_DESKTOP_SESSION_ID"};

bool makePrivateFolder(const QString& path) {
    return QDir().mkpath(path) &&
           QFile::setPermissions(
               path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void dieWithTheTest(QProcess& process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    PrivateServer::signalProcess(process.processId(), SIGCONT);
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

}  // namespace

PrivateKeyring::~PrivateKeyring() {
    stop(daemon_);
    stop(bus_);
}

std::optional<PrivateKeyring::Kind> PrivateKeyring::kindFromEnvironment() {
    const QByteArray name = qgetenv("FIELDSIFTER_TEST_KEYRING");
    if (name == "none") {
        return Kind::NoBus;
    }
    if (name == "kde") {
        return Kind::NoBusKde;
    }
    if (name == "bus") {
        return Kind::NoService;
    }
    if (name == "gnome") {
        return Kind::Gnome;
    }
    return std::nullopt;
}

bool PrivateKeyring::start(Kind kind, QString* error) {
    kind_ = kind;
    if (!dir_.isValid() || !makePrivateFolder(dir_.filePath(QStringLiteral("runtime"))) ||
        !makePrivateFolder(dir_.filePath(QStringLiteral("bus")))) {
        *error = QStringLiteral("cannot create the private folders");
        return false;
    }
    for (const char* name : kDesktopVariables) {
        qunsetenv(name);
    }
    // The user's runtime folder may hold the session bus ("bus") that GLib and libdbus find
    // without DBUS_SESSION_BUS_ADDRESS; this one holds none.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_.filePath(QStringLiteral("runtime"))));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("GNOME_KEYRING_CONTROL");
    if (kind == Kind::NoBusKde) {
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        qputenv("KDE_SESSION_VERSION", "4");
    }
    if (kind == Kind::NoBus || kind == Kind::NoBusKde) {
        // Nor may a bus be started for this display (dbus-launch's autolaunch).
        qunsetenv("DISPLAY");
        return true;
    }
    if (!startBus(error)) {
        return false;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    return kind == Kind::NoService || (startDaemon(error) && waitForSecretService(error));
}

bool PrivateKeyring::startBus(QString* error) {
    const QString config = dir_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(
            QString::fromLatin1(kBusConfig).arg(dir_.filePath(QStringLiteral("bus"))).toUtf8()) <
            0) {
        *error = QStringLiteral("cannot write %1").arg(config);
        return false;
    }
    file.close();
    dieWithTheTest(bus_);
    bus_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    QElapsedTimer waited;
    waited.start();
    while (!bus_.canReadLine() && waited.elapsed() < 10000 &&
           bus_.state() != QProcess::NotRunning) {
        bus_.waitForReadyRead(100);
    }
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    if (address_.isEmpty()) {
        *error = QStringLiteral("dbus-daemon gave no address: %1").arg(bus_.errorString());
        return false;
    }
    return true;
}

bool PrivateKeyring::startDaemon(QString* error) {
    const QString home = dir_.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    // The keyrings are created in $XDG_DATA_HOME/keyrings, the control socket in the runtime
    // folder: both private, so no daemon of the user's is found or touched.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    daemon_.setProcessEnvironment(environment);
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    dieWithTheTest(daemon_);
    // --unlock reads the login keyring's password from standard input (creating the keyring
    // with it), as the desktop's login does.
    daemon_.start(QStringLiteral("gnome-keyring-daemon"),
                  {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                   QStringLiteral("--components=secrets")});
    if (!daemon_.waitForStarted(10000)) {
        *error = QStringLiteral("gnome-keyring-daemon: %1").arg(daemon_.errorString());
        return false;
    }
    daemon_.write("private-keyring-password");
    // Written out now: nothing runs this process's event loop until the keyring is ready.
    daemon_.waitForBytesWritten(5000);
    daemon_.closeWriteChannel();
    return true;
}

bool PrivateKeyring::waitForSecretService(QString* error) {
    // Ready when an item can be stored in the default collection and read back.
    const QStringList probe{QStringLiteral("fieldsifter-test"), QStringLiteral("probe")};
    QString lastAnswer;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 15000 && daemon_.state() != QProcess::NotRunning) {
        QProcess store;
        store.setProcessChannelMode(QProcess::MergedChannels);
        store.start(QStringLiteral("secret-tool"),
                    QStringList{QStringLiteral("store"), QStringLiteral("--label=probe")} + probe);
        store.write("ready");
        store.closeWriteChannel();
        if (!store.waitForFinished(5000)) {
            store.kill();
            store.waitForFinished();
        }
        lastAnswer = QString::fromLocal8Bit(store.readAll()).trimmed();
        if (store.exitStatus() == QProcess::NormalExit && store.exitCode() == 0 &&
            lookup(probe) == QStringLiteral("ready")) {
            return true;
        }
        QThread::msleep(100);
    }
    *error = QStringLiteral(
                 "GNOME Keyring's Secret Service did not answer (secret-tool: %1; "
                 "gnome-keyring-daemon: %2)")
                 .arg(lastAnswer.isEmpty() ? QStringLiteral("no answer") : lastAnswer,
                      QString::fromLocal8Bit(daemon_.readAll()).trimmed());
    return false;
}

std::optional<QString> PrivateKeyring::lookup(const QStringList& attributes) const {
    if (!hasKeyring()) {
        return std::nullopt;
    }
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), QStringList{QStringLiteral("lookup")} + attributes);
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished();
        return std::nullopt;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        return std::nullopt;
    }
    // Piped, secret-tool writes the secret alone, without a line end.
    return QString::fromUtf8(tool.readAllStandardOutput());
}

QProcessEnvironment PrivateKeyring::environmentWithoutBus() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("DISPLAY"));
    return environment;
}

void PrivateKeyring::signalDaemon(int number) {
    if (daemon_.state() != QProcess::NotRunning) {
        PrivateServer::signalProcess(daemon_.processId(), number);
    }
}

}  // namespace fs::test
