/*
 * Tells where a login's server is and whether its session asks for compression. serverPlace checks
 * the host name first, then tests the first resolved address with isLoopback and against this
 * machine's interface addresses; compressSession lets an explicit choice win and otherwise
 * compresses only for a server elsewhere.
 */
#include "core/db/CompressionRule.h"

#include <QStringList>
#include <algorithm>

namespace fs::db {
namespace {

bool isMappedIpv4(const QByteArray& bytes) {
    // Ten zero bytes then two 0xff bytes, the ::ffff: prefix of an IPv4 address mapped into IPv6;
    // built once.
    static const QByteArray prefix = QByteArray(10, '\0') + QByteArray(2, '\xff');
    return bytes.size() == 16 && bytes.startsWith(prefix);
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
    // Only the 16-byte ::1 matches; any other length, empty included, is not loopback.
    return bytes == QByteArray(15, '\0') + '\x01';
}

ServerPlace serverPlace(const QByteArray& host, const std::optional<IpAddress>& firstAddress,
                        const std::vector<IpAddress>& localAddresses) {
    // The exact name wins before any address is looked at, even when it resolves to a loopback
    // address.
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

bool compressSession(CompressChoice choice, ServerPlace place) {
    switch (choice) {
        case CompressChoice::On:
            return true;
        case CompressChoice::Off:
            return false;
        case CompressChoice::Rule:
            break;
    }
    // Reached only for Rule.
    return place == ServerPlace::Elsewhere;
}

}  // namespace fs::db
