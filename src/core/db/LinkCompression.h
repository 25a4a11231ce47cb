#pragma once

#include <QByteArray>
#include <QStringList>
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

// What the option files say about compression, read with their !include and !includedir.
CompressChoice compressChoiceOf(const QStringList& files);

// Whether a login to `host` is compressed: the option files' choice (standardOptionFiles()),
// else the place of the server. Looks the host up: call it where a login may wait.
bool compressLoginTo(const QByteArray& host);

// Asks for the protocol's compression on a fresh handle when compressLoginTo(host) says so.
void applyCompression(st_mysql* mysql, const QByteArray& host);

}  // namespace fs::db
