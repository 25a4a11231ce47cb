#include "core/db/LinkCompression.h"

#include <ifaddrs.h>
#include <mysql.h>
#include <netdb.h>
#include <netinet/in.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "core/db/OptionFiles.h"

namespace fs::db {
namespace {

std::optional<IpAddress> addressOf(const sockaddr* address) {
    if (!address) {
        return std::nullopt;
    }
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return IpAddress{QByteArray(reinterpret_cast<const char*>(&v4->sin_addr), 4)};
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        return IpAddress{QByteArray(reinterpret_cast<const char*>(&v6->sin6_addr), 16)};
    }
    return std::nullopt;
}

// Deep enough for any real set of files, and an end to files that include each other.
constexpr int kMaxIncludeDepth = 10;

CompressChoice readFile(const QString& path, CompressChoice choice, int depth);

// `!include FILE` and `!includedir DIR` (its files ending in ".cnf", by name), as the library
// reads them; a relative name is taken from the including file's folder.
CompressChoice readInclude(QStringView directive, const QString& from, CompressChoice choice,
                           int depth) {
    const auto target = [&](qsizetype length) {
        const QString name = directive.mid(length).trimmed().toString();
        return QFileInfo(name).isAbsolute() ? name : QFileInfo(from).dir().filePath(name);
    };
    if (directive.startsWith(QLatin1String("!includedir"))) {
        const QDir dir(target(11));
        for (const QString& name :
             dir.entryList({QStringLiteral("*.cnf")}, QDir::Files | QDir::Readable, QDir::Name)) {
            choice = readFile(dir.filePath(name), choice, depth + 1);
        }
        return choice;
    }
    if (directive.startsWith(QLatin1String("!include"))) {
        return readFile(target(8), choice, depth + 1);
    }
    return choice;
}

CompressChoice readFile(const QString& path, CompressChoice choice, int depth) {
    QFile file(path);
    if (depth > kMaxIncludeDepth || !file.open(QIODevice::ReadOnly)) {
        return choice;
    }
    return readCompressChoice(QString::fromUtf8(file.readAll()), choice,
                              [&](QStringView directive, CompressChoice current) {
                                  return readInclude(directive, path, current, depth);
                              });
}

}  // namespace

std::optional<IpAddress> firstAddressOf(const QByteArray& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.constData(), nullptr, &hints, &found) != 0) {
        return std::nullopt;
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (std::optional<IpAddress> address = addressOf(entry->ai_addr)) {
            return address;
        }
    }
    return std::nullopt;
}

std::vector<IpAddress> localInterfaceAddresses() {
    std::vector<IpAddress> addresses;
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) {
        return addresses;
    }
    const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owner(interfaces, &::freeifaddrs);
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        if (std::optional<IpAddress> address = addressOf(entry->ifa_addr)) {
            addresses.push_back(*address);
        }
    }
    return addresses;
}

CompressChoice compressChoiceOf(const QStringList& files) {
    CompressChoice choice = CompressChoice::Rule;
    for (const QString& file : files) {
        choice = readFile(file, choice, 0);
    }
    return choice;
}

bool compressLoginTo(const QByteArray& host) {
    const CompressChoice choice = compressChoiceOf(standardOptionFiles());
    // The host is looked up only when its place decides.
    ServerPlace place = ServerPlace::LocalSocket;
    if (choice == CompressChoice::Rule && host != "localhost") {
        place = serverPlace(host, firstAddressOf(host), localInterfaceAddresses());
    }
    return compressSession(choice, place);
}

void applyCompression(MYSQL* mysql, const QByteArray& host) {
    if (compressLoginTo(host)) {
        mysql_options(mysql, MYSQL_OPT_COMPRESS, nullptr);
    }
}

}  // namespace fs::db
