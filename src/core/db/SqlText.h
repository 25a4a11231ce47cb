#pragma once

#include <QString>

#include "core/db/ValueKind.h"

namespace fs {

// A table or field name between backquotes. A backquote inside the name is doubled, so any name
// stays one identifier; names without backquotes come out exactly as they stand.
QString quoteIdentifier(const QString& name);

// `text` as a utf8mb4 string literal of hexadecimal digits: any text, in any session.
QString utf8Literal(const QString& text);

// How a value the server sent as text is written back as a literal for the same value.
enum class LiteralKind {
    Verbatim,  // integers, decimals, doubles: the server's own digits
    // FLOAT, whose text has six significant digits, too few to name the value: it is quoted,
    // to be compared with the column's text (see columnForLiteral).
    SinglePrecision,
    Text,    // a character string, whatever it holds
    Bytes,   // a binary string
    Quoted,  // dates and times, in the server's own form
    Bits,    // BIT(n): its bytes, most significant first, as an unsigned number
};

LiteralKind literalKindOf(ValueKind kind, bool singlePrecision);

// Appends the value whose raw text is `raw` (null: SQL NULL) as a literal that means that value
// in any session and through any client: pure printable ASCII, so no client character set can
// turn a byte of it into another (Shift_JIS writes the yen sign as a backslash) and no paste can
// lose a control character; never a backslash, whatever the sql_mode. A text that is not printable
// ASCII without backslash is written in hexadecimal digits with its character set, as is a number
// whose text is not a number's.
void appendLiteral(QString& to, LiteralKind kind, const char* raw, qsizetype length);

// What a literal of `kind` is compared with: the column, written as `quoted`, or for FLOAT its
// text.
QString columnForLiteral(const QString& quoted, LiteralKind kind);

}  // namespace fs
