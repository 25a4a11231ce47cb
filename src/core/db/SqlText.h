#pragma once

#include <QString>

namespace fs {

// A table or field name between backquotes. A backquote inside the name is doubled, so any name
// stays one identifier; names without backquotes come out exactly as they stand.
QString quoteIdentifier(const QString& name);

}  // namespace fs
