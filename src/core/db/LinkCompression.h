#pragma once

#include <QByteArray>
#include <optional>
#include <vector>

#include "core/db/CompressionRule.h"

struct st_mysql;

namespace fs::db {

// The first address `host` resolves to, as the library's own lookup orders them; none for a name
// that resolves to nothing.
std::optional<IpAddress> firstAddressOf(const QByteArray& host);

// The addresses of this machine's network interfaces.
std::vector<IpAddress> localInterfaceAddresses();

class ClientOptions;

// What the option files say about compression.
CompressChoice compressChoiceOf(const ClientOptions& options);

// Whether a login to `host` is compressed: the option files' choice, else the place of the
// server. Looks the host up: call it where a login may wait.
bool compressLoginTo(const QByteArray& host, const ClientOptions& options);

// Asks for the protocol's compression on a fresh handle when compressLoginTo() says so.
void applyCompression(st_mysql* mysql, const QByteArray& host, const ClientOptions& options);

}  // namespace fs::db
