#include "core/settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>
#include <optional>

#include "core/settings/SecretStore.h"

namespace fs {
namespace {

const QString kSection = QStringLiteral("Fieldsifter/");

std::optional<double> parseNumber(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

SettingsStore::SettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("Quarrytek"),
                                            QStringLiteral("Fieldsifter"))) {}

SettingsStore::SettingsStore(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::fileName() const {
    return settings_->fileName();
}

QString SettingsStore::secretName(const QString& key) const {
    return QStringLiteral("%1 in %2").arg(key, QFileInfo(settings_->fileName()).absoluteFilePath());
}

bool SettingsStore::isSecret(const QString& key) {
    return key == keys::kPassword;
}

std::optional<QString> SettingsStore::fromKeyring(const QString& key) const {
    if (!secrets_ || !isSecret(key)) {
        return std::nullopt;
    }
    const SecretStore::Lookup found = secrets_->read(secretName(key));
    if (found.outcome != SecretStore::Lookup::Outcome::Found) {
        return std::nullopt;
    }
    return found.secret;
}

QString SettingsStore::readText(const QString& key, const QString& fallback) const {
    const QVariant value = settings_->value(kSection + key);
    if (!value.isValid()) {
        // A password in the file is newer than the keyring's: every write to the keyring takes
        // it out of the file, and only a run without a keyring puts it back.
        return fromKeyring(key).value_or(fallback);
    }
    // A hand-edited "a, b" reads back as a list; keep it as the text it was.
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(QStringLiteral(", "));
    }
    return value.toString();
}

double SettingsStore::readNumber(const QString& key, double fallback) const {
    if (!contains(key)) {
        return fallback;
    }
    return parseNumber(readText(key, QString())).value_or(fallback);
}

int SettingsStore::readInteger(const QString& key, int fallback) const {
    const double number = readNumber(key, fallback);
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        return fallback;
    }
    return static_cast<int>(std::lround(number));
}

bool SettingsStore::readBoolean(const QString& key, bool fallback) const {
    if (!contains(key)) {
        return fallback;
    }
    const QString text = readText(key, QString()).trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    if (const auto number = parseNumber(text)) {
        return *number != 0.0;
    }
    return fallback;
}

bool SettingsStore::contains(const QString& key) const {
    return settings_->contains(kSection + key) || fromKeyring(key).has_value();
}

void SettingsStore::write(const QString& key, const QString& value) {
    if (secrets_ && isSecret(key) && secrets_->write(secretName(key), value)) {
        removeFromFile(key);
        return;
    }
    createPrivately();
    settings_->setValue(kSection + key, value);
    syncAndCheck();
}

void SettingsStore::removeFromFile(const QString& key) {
    if (!settings_->contains(kSection + key)) {
        return;
    }
    settings_->remove(kSection + key);
    syncAndCheck();
}

void SettingsStore::syncAndCheck() {
    settings_->sync();
    // A failed sync leaves the values in memory, so reads still return what was written.
    if (settings_->status() == QSettings::AccessError) {
        reportFailure();
        return;
    }
    restrictToOwner();
}

void SettingsStore::reportFailure() {
    if (failureReported_ || !notice_) {
        return;
    }
    failureReported_ = true;
    notice_(QStringLiteral("Settings cannot be saved to %1: %2. Changes are kept until the "
                           "program ends.")
                .arg(QDir::toNativeSeparators(settings_->fileName()), failureReason()));
}

QString SettingsStore::failureReason() const {
    // QSettings keeps no reason; opening the file for writing finds it (without changing it).
    QFile file(settings_->fileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return file.errorString();
    }
    return QStringLiteral("the file cannot be replaced");
}

void SettingsStore::createPrivately() {
    // Created empty and owner-only before anything is written to it; later rewrites keep the mode.
    const QString name = settings_->fileName();
    if (QFile::exists(name)) {
        return;
    }
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile file(name);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

void SettingsStore::restrictToOwner() {
    // The file is rewritten on every sync, so its mode is checked after each write.
    QFile file(settings_->fileName());
    if (file.exists()) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

}  // namespace fs
