#include "core/settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>
#include <optional>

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

QString SettingsStore::readText(const QString& key, const QString& fallback) const {
    const QVariant value = settings_->value(kSection + key);
    if (!value.isValid()) {
        return fallback;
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
    return settings_->contains(kSection + key);
}

void SettingsStore::write(const QString& key, const QString& value) {
    createPrivately();
    settings_->setValue(kSection + key, value);
    settings_->sync();
    // A failed sync leaves the value in memory, so reads still return what was written.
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
