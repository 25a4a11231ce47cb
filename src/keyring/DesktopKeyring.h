#pragma once

#include <QString>
#include <chrono>

#include "core/settings/SecretStore.h"

namespace QKeychain {
class Job;
}

namespace fs {

// The desktop's keyring through QtKeychain: a Secret Service (GNOME Keyring, KeePassXC, ...) or
// KWallet on the session bus, the entries under the service "Fieldsifter". QtKeychain's plain-text
// fallback is never used. The first keyring that fails to answer (no session bus, no service on
// it, a locked keyring the user does not open, or no answer within `patience`) is taken as no
// keyring for the rest of this object's life, so a silent keyring costs one wait, not one per
// keystroke.
//
// Each call waits for its job in a local event loop that leaves user input queued, so no click or
// keystroke reaches a window in the middle of a write. It needs a QCoreApplication and the GLib
// event dispatcher (Qt's default), through which libsecret's answers arrive.
class DesktopKeyring final : public SecretStore {
public:
    static constexpr std::chrono::milliseconds kPatience{3000};
    static inline const QString kService = QStringLiteral("Fieldsifter");

    explicit DesktopKeyring(std::chrono::milliseconds patience = kPatience);

    Lookup read(const QString& name) override;
    bool write(const QString& name, const QString& secret) override;

    // Why the keyring is not used (empty while it answers).
    QString whyNone() const { return whyNone_; }

private:
    // Runs `job` to its end; false (with whyNone_ set) when the keyring did not answer in time.
    bool finish(QKeychain::Job* job);
    void giveUp(const QString& reason);

    std::chrono::milliseconds patience_;
    QString whyNone_;
};

}  // namespace fs
