#pragma once

#include <QSettings>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace fs {

// Every key the program reads or writes.
namespace keys {
inline const QString kServer = QStringLiteral("MyServer");
inline const QString kUser = QStringLiteral("MyUser");
inline const QString kPassword = QStringLiteral("MyPassword");
inline const QString kDatabase = QStringLiteral("MyDatabase");
inline const QString kPort = QStringLiteral("MyPort");
inline const QString kShowAgain = QStringLiteral("ShowAgain");
inline const QString kCriterion = QStringLiteral("Combo");
inline const QString kEntireRow = QStringLiteral("Option1");
inline const QString kExactCells = QStringLiteral("Option2");
inline const QString kMatchCase = QStringLiteral("Match Case");
}  // namespace keys

class SecretStore;

// The per-user store of text values, application "Quarrytek", section "Fieldsifter". Every write
// reaches the file at once; there is no save step. The password goes to the keyring when one was
// given and answers, and the file then holds none; otherwise the file holds it in clear text, as
// it always did, so the file is kept readable by its owner only. When the file cannot be written,
// values are kept in memory for the rest of the run and the user is told once.
class SettingsStore {
public:
    // The current user's store (the platform's usual place for Quarrytek/Fieldsifter).
    SettingsStore();
    // A store kept in the given INI file, for tests and tools.
    explicit SettingsStore(const QString& filePath);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    QString fileName() const;

    // Where the password is kept when a keyring answers (not owned; null: the file only). A
    // password still in the file is read from there, and moved to the keyring when it is next
    // written.
    void keepSecretsIn(SecretStore* secrets) { secrets_ = secrets; }
    // The name a secret value of `key` has in the keyring: the key and this store's file, so that
    // stores in other files (a demo's, a test's) never share an entry.
    QString secretName(const QString& key) const;

    QString readText(const QString& key, const QString& fallback) const;
    // A value that cannot be read as the asked type (a hand-edited file) gives the fallback.
    double readNumber(const QString& key, double fallback) const;
    int readInteger(const QString& key, int fallback) const;
    // Accepts "True"/"False" (any case) and numbers (0 is false, any other number true).
    bool readBoolean(const QString& key, bool fallback) const;

    bool contains(const QString& key) const;
    void write(const QString& key, const QString& value);

    // Where the one notice that settings cannot be saved goes (its text); without it the store
    // stays silent.
    using FailureNotice = std::function<void(const QString&)>;
    void reportFailuresTo(FailureNotice notice) { notice_ = std::move(notice); }

private:
    static bool isSecret(const QString& key);
    std::optional<QString> fromKeyring(const QString& key) const;
    void removeFromFile(const QString& key);
    void syncAndCheck();
    void createPrivately();
    void restrictToOwner();
    void reportFailure();
    QString failureReason() const;

    std::unique_ptr<QSettings> settings_;
    SecretStore* secrets_ = nullptr;
    FailureNotice notice_;
    bool failureReported_ = false;
};

}  // namespace fs
