#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace fs::test {

// The session a test of the saved password runs in, set up in this process's environment before
// anything has used D-Bus, so the user's own session and keyring are never reached:
//   NoBus      no session bus at all (headless, over SSH): DBUS_SESSION_BUS_ADDRESS unset
//   NoBusKde   the same in a KDE 4 session, for which QtKeychain goes to KWallet directly: the
//              one way where its plain-text fallback (into a settings file of its own) could
//              be taken
//   NoService  a private session bus on which no Secret Service runs (and none is activated)
//   Gnome      a private session bus with GNOME Keyring's Secret Service on it, unlocked, its
//              keyrings in a temporary folder
// Child processes inherit it. The daemons are stopped when it goes (and die with the test).
class PrivateKeyring {
public:
    enum class Kind { NoBus, NoBusKde, NoService, Gnome };

    PrivateKeyring() = default;
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    // The kind named by FIELDSIFTER_TEST_KEYRING ("none", "kde", "bus" or "gnome"); none for
    // another.
    static std::optional<Kind> kindFromEnvironment();

    // False with `error` set when the bus or the keyring daemon did not come up.
    bool start(Kind kind, QString* error);
    bool hasKeyring() const { return kind_ == Kind::Gnome; }

    // The secret stored with these attributes, read with secret-tool (libsecret's own client);
    // none when there is no such item or no keyring.
    std::optional<QString> lookup(const QStringList& attributes) const;

    // This environment without any session bus, for a child that must not reach the keyring.
    QProcessEnvironment environmentWithoutBus() const;

    // Sends a signal to the keyring daemon (SIGSTOP waits until it is stopped).
    void signalDaemon(int number);

private:
    bool startBus(QString* error);
    bool startDaemon(QString* error);
    bool waitForSecretService(QString* error);

    Kind kind_ = Kind::NoBus;
    QTemporaryDir dir_;
    QProcess bus_;
    QProcess daemon_;
    QString address_;
};

}  // namespace fs::test
