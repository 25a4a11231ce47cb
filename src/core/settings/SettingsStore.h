#pragma once

#include <QSettings>
#include <QString>
#include <functional>
#include <memory>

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

// The per-user store of text values, application "Quarrytek", section "Fieldsifter". Every write
// reaches the file at once; there is no save step. The file holds the saved password in clear
// text, so it is kept readable by its owner only. When the file cannot be written, values are
// kept in memory for the rest of the run and the user is told once.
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
    void createPrivately();
    void restrictToOwner();
    void reportFailure();
    QString failureReason() const;

    std::unique_ptr<QSettings> settings_;
    FailureNotice notice_;
    bool failureReported_ = false;
};

}  // namespace fs
