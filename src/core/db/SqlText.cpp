#include "core/db/SqlText.h"

#include <QByteArrayView>

namespace fs {

QString quoteIdentifier(const QString& name) {
    QString quoted;
    quoted.reserve(name.size() + 2);
    quoted += QLatin1Char('`');
    for (const QChar c : name) {
        quoted += c;
        if (c == QLatin1Char('`')) {
            quoted += c;
        }
    }
    quoted += QLatin1Char('`');
    return quoted;
}

QString utf8Literal(const QString& text) {
    return QStringLiteral("_utf8mb4 X'") + QString::fromLatin1(text.toUtf8().toHex()) + u'\'';
}

LiteralKind literalKindOf(ValueKind kind, bool singlePrecision) {
    switch (kind) {
        case ValueKind::Integer:
        case ValueKind::Decimal:
            return LiteralKind::Verbatim;
        case ValueKind::Real:
            return singlePrecision ? LiteralKind::SinglePrecision : LiteralKind::Verbatim;
        case ValueKind::Date:
        case ValueKind::Time:
        case ValueKind::DateTime:
            return LiteralKind::Quoted;
        case ValueKind::Binary:
            return LiteralKind::Bytes;
        case ValueKind::Bit:
            return LiteralKind::Bits;
        case ValueKind::Text:
            break;
    }
    return LiteralKind::Text;
}

namespace {

void appendHex(QString& to, QByteArrayView bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (char byte : bytes) {
        to += QLatin1Char(kDigits[quint8(byte) >> 4]);
        to += QLatin1Char(kDigits[quint8(byte) & 0xf]);
    }
}

void appendQuoted(QString& to, QByteArrayView text) {
    to += QLatin1Char('\'');
    for (char c : text) {
        to += QLatin1Char(c);
        if (c == '\'') {
            to += QLatin1Char(c);
        }
    }
    to += QLatin1Char('\'');
}

// Whether bytes can stand between quotes as they are in any session and any client character
// set: printable ASCII (no control character, which would not survive a paste; nothing a client
// could convert to another byte) and no backslash (which some sessions read as an escape and
// others do not, and which a client character set such as Shift_JIS writes for the yen sign).
bool plainAscii(QByteArrayView bytes) {
    for (char byte : bytes) {
        if (quint8(byte) < 0x20 || quint8(byte) > 0x7e || byte == '\\') {
            return false;
        }
    }
    return true;
}

// Whether the server's text of a number is one: an optional sign, digits, an optional fraction
// and an optional exponent. Anything else would not stand bare in a statement.
bool numberText(QByteArrayView bytes) {
    qsizetype i = 0;
    const auto digits = [&] {
        const qsizetype start = i;
        while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
            ++i;
        }
        return i > start;
    };
    const auto sign = [&] {
        if (i < bytes.size() && (bytes[i] == '-' || bytes[i] == '+')) {
            ++i;
        }
    };
    sign();
    if (!digits()) {
        return false;
    }
    if (i < bytes.size() && bytes[i] == '.') {
        ++i;
        digits();
    }
    if (i < bytes.size() && (bytes[i] == 'e' || bytes[i] == 'E')) {
        ++i;
        sign();
        if (!digits()) {
            return false;
        }
    }
    return i == bytes.size();
}

void appendTextLiteral(QString& to, QByteArrayView bytes) {
    to += QLatin1String("_utf8mb4 X'");
    appendHex(to, bytes);
    to += QLatin1Char('\'');
}

}  // namespace

void appendLiteral(QString& to, LiteralKind kind, const char* raw, qsizetype length) {
    if (!raw) {
        to += QLatin1String("NULL");
        return;
    }
    const QByteArrayView bytes(raw, length);
    switch (kind) {
        case LiteralKind::Verbatim:
            if (numberText(bytes)) {
                to += QLatin1String(bytes);
            } else {
                appendTextLiteral(to, bytes);
            }
            return;
        case LiteralKind::Bits: {
            quint64 number = 0;
            for (char byte : bytes) {
                number = (number << 8) | quint8(byte);
            }
            to += QString::number(number);
            return;
        }
        case LiteralKind::Bytes:
            if (bytes.isEmpty()) {
                to += QLatin1String("X''");
            } else {
                to += QLatin1String("0x");
                appendHex(to, bytes);
            }
            return;
        case LiteralKind::SinglePrecision:
        case LiteralKind::Quoted:
        case LiteralKind::Text:
            break;
    }
    if (plainAscii(bytes)) {
        appendQuoted(to, bytes);
    } else {
        appendTextLiteral(to, bytes);  // whatever character set the client and session use
    }
}

QString columnForLiteral(const QString& quoted, LiteralKind kind) {
    return kind == LiteralKind::SinglePrecision
               ? QLatin1String("CAST(") + quoted + QLatin1String(" AS CHAR)")
               : quoted;
}

}  // namespace fs
