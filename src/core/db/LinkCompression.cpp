/*
 * Decides whether a login asks the client library for protocol compression. compressLoginTo takes
 * the option files' compress flag through compressChoiceOf. When the files leave it to the rule
 * and the host is not "localhost", it resolves the host and collects this machine's interface
 * addresses for serverPlace. It then hands the choice and the place to compressSession.
 * applyCompression sets MYSQL_OPT_COMPRESS when the answer is yes, so it has to run before the
 * connect call.
 */
#include "core/db/LinkCompression.h"

#include <ifaddrs.h>
#include <mysql.h>
#include <netdb.h>
#include <netinet/in.h>

#include <memory>

#include "core/db/OptionFiles.h"

namespace fs::db {
namespace {

// Keeps the raw network-order bytes: 4 for IPv4, 16 for IPv6; a null address or any other family
// gives none.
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

}  // namespace

std::optional<IpAddress> firstAddressOf(const QByteArray& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A failed lookup gives none, the same as a name with no usable address.
    if (::getaddrinfo(host.constData(), nullptr, &hints, &found) != 0) {
        return std::nullopt;
    }
    // The owner frees the result list on every return, including the early one inside the loop.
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
    // When the interfaces cannot be listed, the result is an empty list.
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

CompressChoice compressChoiceOf(const ClientOptions& options) {
    const std::optional<bool> compress = options.flag(u"compress");
    // An absent flag gives Rule, true gives On and false gives Off.
    return !compress ? CompressChoice::Rule : *compress ? CompressChoice::On : CompressChoice::Off;
}

bool compressLoginTo(const QByteArray& host, const ClientOptions& options) {
    const CompressChoice choice = compressChoiceOf(options);
    // The host is looked up only when its place decides.
    ServerPlace place = ServerPlace::LocalSocket;
    // The place stays LocalSocket when the choice is fixed or the host is "localhost", so no name
    // lookup is made then.
    if (choice == CompressChoice::Rule && host != "localhost") {
        place = serverPlace(host, firstAddressOf(host), localInterfaceAddresses());
    }
    return compressSession(choice, place);
}

void applyCompression(MYSQL* mysql, const QByteArray& host, const ClientOptions& options) {
    if (compressLoginTo(host, options)) {
        mysql_options(mysql, MYSQL_OPT_COMPRESS, nullptr);
    }
}

}  // namespace fs::db
