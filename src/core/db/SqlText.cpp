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

void appendQuoted(QString& to, QStringView text) {
    to += QLatin1Char('\'');
    for (QChar c : text) {
        to += c;
        if (c == QLatin1Char('\'')) {
            to += c;
        }
    }
    to += QLatin1Char('\'');
}

// Whether a text can stand between quotes as it is: no backslash (which some sessions read as an
// escape and others do not) and no control character (which would not survive a paste).
bool plainText(QStringView text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || u == u'\\' || (u >= 0x80 && u < 0xa0) ||
            c.category() == QChar::Other_Format || c.isSurrogate() || c.isNonCharacter() ||
            u == QChar::ReplacementCharacter) {
            return false;
        }
    }
    return true;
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
            to += QLatin1String(bytes);
            return;
        case LiteralKind::SinglePrecision:
        case LiteralKind::Quoted:
            appendQuoted(to, QString::fromLatin1(bytes));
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
        case LiteralKind::Text:
            break;
    }
    bool ascii = true;
    for (char byte : bytes) {
        ascii = ascii && quint8(byte) < 0x80;
    }
    const QString text = QString::fromUtf8(bytes);
    if (plainText(text) && (ascii || text.toUtf8() == bytes)) {
        if (!ascii) {
            to += QLatin1String("_utf8mb4");  // whatever character set the session reads in
        }
        appendQuoted(to, text);
        return;
    }
    to += QLatin1String("_utf8mb4 X'");
    appendHex(to, bytes);
    to += QLatin1Char('\'');
}

QString columnForLiteral(const QString& name, LiteralKind kind) {
    const QString quoted = quoteIdentifier(name);
    return kind == LiteralKind::SinglePrecision
               ? QLatin1String("CAST(") + quoted + QLatin1String(" AS CHAR)")
               : quoted;
}

}  // namespace fs
