#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// Whether a session asks the server for the protocol's compression. Measured with the benchmark
// (scripts/bench, README "Performance"): over a 100 Mbit/s link compression made a whole-table
// read 1.4-1.9 times faster, on the local machine 2.7-4 times slower, because the server, not the
// link, is then the limit and compressing costs it time. So a session is compressed when its
// server is elsewhere and not when it is on this machine; the option files can say otherwise,
// as they do for the mysql clients (`compress`, `skip-compress`).

namespace fs::db {

// An IPv4 (4 bytes) or IPv6 (16 bytes) address in network byte order.
struct IpAddress {
    QByteArray bytes;
    bool operator==(const IpAddress&) const = default;
};

// 127.0.0.0/8, ::1, and 127.0.0.0/8 mapped into IPv6 (::ffff:127.x.y.z).
bool isLoopback(const IpAddress& address);

// Where the server of a login is, as far as can be told before connecting.
enum class ServerPlace {
    LocalSocket,  // the host "localhost": the library takes the local socket
    ThisMachine,  // a loopback address or an address of one of this machine's interfaces
    Elsewhere,    // anything else, and a name that resolves to nothing
};

// `host` as the library gets it; `firstAddress` the first address it resolves to (the library
// connects to the first that answers), none when it resolves to nothing; `localAddresses` those
// of this machine's interfaces.
ServerPlace serverPlace(const QByteArray& host, const std::optional<IpAddress>& firstAddress,
                        const std::vector<IpAddress>& localAddresses);

// What the option files say about compression.
enum class CompressChoice {
    Rule,  // nothing: the place of the server decides
    On,    // `compress`, the mysql clients' switch
    Off,   // `skip-compress`, `disable-compress` or `compress=0`
};

// Whether a session asks for compression.
bool compressSession(CompressChoice choice, ServerPlace place);

}  // namespace fs::db
