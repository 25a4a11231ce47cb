#include "core/db/CompressionRule.h"

#include <QStringList>
#include <algorithm>

namespace fs::db {
namespace {

bool isMappedIpv4(const QByteArray& bytes) {
    static const QByteArray prefix = QByteArray(10, '\0') + QByteArray(2, '\xff');
    return bytes.size() == 16 && bytes.startsWith(prefix);
}

// An option's name as the mysql clients compare it: '_' and '-' are the same, and a "loose-"
// prefix only says an unknown option is no error.
QString optionName(QStringView key) {
    QString name = key.trimmed().toString().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    if (name.startsWith(QLatin1String("loose-"))) {
        name.remove(0, 6);
    }
    return name;
}

// A switch's value that means off to the mysql clients.
bool isFalse(QStringView value) {
    const QString text = value.trimmed().toString().toLower();
    return text == QLatin1String("0") || text == QLatin1String("off") ||
           text == QLatin1String("false");
}

}  // namespace

bool isLoopback(const IpAddress& address) {
    const QByteArray& bytes = address.bytes;
    if (bytes.size() == 4) {
        return bytes[0] == 127;
    }
    if (isMappedIpv4(bytes)) {
        return bytes[12] == 127;
    }
    return bytes == QByteArray(15, '\0') + '\x01';
}

ServerPlace serverPlace(const QByteArray& host, const std::optional<IpAddress>& firstAddress,
                        const std::vector<IpAddress>& localAddresses) {
    if (host == "localhost") {
        return ServerPlace::LocalSocket;
    }
    if (!firstAddress) {
        return ServerPlace::Elsewhere;
    }
    if (isLoopback(*firstAddress) || std::find(localAddresses.begin(), localAddresses.end(),
                                               *firstAddress) != localAddresses.end()) {
        return ServerPlace::ThisMachine;
    }
    return ServerPlace::Elsewhere;
}

bool isLoginOptionGroup(QStringView group) {
    // The library's own groups, then this program's (see OptionFiles.h).
    static const QStringList groups{QStringLiteral("client"), QStringLiteral("client-server"),
                                    QStringLiteral("client-mariadb"),
                                    QStringLiteral("fieldsifter")};
    return groups.contains(group.trimmed().toString());
}

CompressChoice readCompressChoice(
    QStringView text, CompressChoice choice,
    const std::function<CompressChoice(QStringView directive, CompressChoice choice)>& include) {
    bool inLoginGroup = false;
    for (QStringView line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) ||
            line.startsWith(QLatin1Char(';'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('!'))) {
            choice = include(line, choice);
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype end = line.indexOf(QLatin1Char(']'));
            inLoginGroup = end > 0 && isLoginOptionGroup(line.mid(1, end - 1));
            continue;
        }
        if (!inLoginGroup || choice == CompressChoice::OnWithValue) {
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QStringView key = (equals < 0 ? line : line.left(equals)).trimmed();
        const QString name = optionName(key);
        if (name == QLatin1String("compress")) {
            if (equals < 0) {
                choice = CompressChoice::On;
            } else if (key == QLatin1String("compress")) {
                choice = CompressChoice::OnWithValue;  // the library's own spelling
            } else {
                choice = isFalse(line.mid(equals + 1)) ? CompressChoice::Off : CompressChoice::On;
            }
        } else if (name == QLatin1String("skip-compress") ||
                   name == QLatin1String("disable-compress")) {
            choice = CompressChoice::Off;
        } else if (name == QLatin1String("enable-compress")) {
            choice = CompressChoice::On;
        }
    }
    return choice;
}

bool compressSession(CompressChoice choice, ServerPlace place) {
    switch (choice) {
        case CompressChoice::On:
        case CompressChoice::OnWithValue:
            return true;
        case CompressChoice::Off:
            return false;
        case CompressChoice::Rule:
            break;
    }
    return place == ServerPlace::Elsewhere;
}

}  // namespace fs::db
