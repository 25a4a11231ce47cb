#include "core/results/JsonLines.h"

#include <QChar>

namespace fs {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendEscape(char16_t unit, QByteArray& out) {
    const char escape[] = {'\\',
                           'u',
                           kHex[(unit >> 12) & 0xF],
                           kHex[(unit >> 8) & 0xF],
                           kHex[(unit >> 4) & 0xF],
                           kHex[unit & 0xF]};
    out.append(escape, sizeof escape);
}

void appendUtf8(char32_t code, QByteArray& out) {
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | (code >> 6)));
        out.append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.append(char(0xE0 | (code >> 12)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    } else {
        out.append(char(0xF0 | (code >> 18)));
        out.append(char(0x80 | ((code >> 12) & 0x3F)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    }
}

// Characters that stay as they are in every output: printable ASCII but the two JSON quotes.
bool plainAscii(char16_t unit) {
    return unit >= 0x20 && unit < 0x7F && unit != u'"' && unit != u'\\';
}

}  // namespace

JsonLines::JsonLines(QString database, QString table, bool asciiOnly)
    : database_(std::move(database)), table_(std::move(table)), asciiOnly_(asciiOnly) {}

quint32 JsonLines::addNaming(const RowNaming& naming) {
    namings_.push_back(naming);
    return quint32(namings_.size());
}

void JsonLines::appendString(QStringView text, QByteArray& out) const {
    out.append('"');
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (plainAscii(unit)) {
            out.append(char(unit));
            continue;
        }
        switch (unit) {
            case u'"':
                out.append("\\\"", 2);
                continue;
            case u'\\':
                out.append("\\\\", 2);
                continue;
            case u'\n':
                out.append("\\n", 2);
                continue;
            case u'\r':
                out.append("\\r", 2);
                continue;
            case u'\t':
                out.append("\\t", 2);
                continue;
            default:
                break;
        }
        char32_t code = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < size && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
        } else if (QChar::isSurrogate(unit)) {
            code = QChar::ReplacementCharacter;
        }
        const bool control = code < 0x20 || (code >= 0x7F && code < 0xA0);
        const bool separator = code == 0x2028 || code == 0x2029;
        if (asciiOnly_ || control || separator) {
            if (code >= 0x10000) {
                appendEscape(QChar::highSurrogate(code), out);
                appendEscape(QChar::lowSurrogate(code), out);
            } else {
                appendEscape(char16_t(code), out);
            }
        } else {
            appendUtf8(code, out);
        }
        if (code >= 0x10000) {
            ++i;  // the pair's second half
        }
    }
    out.append('"');
}

void JsonLines::appendPlace(QStringView database, QStringView table, qint64 row,
                            QByteArray& out) const {
    out.append(R"({"type":"hit","database":)");
    appendString(database.isNull() ? QStringView(database_) : database, out);
    out.append(R"(,"table":)");
    appendString(table.isNull() ? QStringView(table_) : table, out);
    out.append(R"(,"row":)");
    out.append(QByteArray::number(row));
}

void JsonLines::appendKey(const RowKey& key, QByteArray& out) const {
    if (key.naming == 0 || key.naming > namings_.size() || !key.texts) {
        return;
    }
    const RowNaming& naming = namings_[key.naming - 1];
    if (!naming.byKey) {
        return;  // values that may name other rows as well are no key
    }
    out.append(R"(,"key":{)");
    for (qsizetype i = 0; i < naming.columns.size(); ++i) {
        if (i > 0) {
            out.append(',');
        }
        appendString(naming.columns[i], out);
        out.append(':');
        appendString(key.texts[i], out);
    }
    out.append('}');
}

void JsonLines::appendHit(const Hit& hit, QByteArray& out) const {
    appendPlace(hit.database, hit.table, hit.row, out);
    out.append(R"(,"column":)");
    out.append(hit.column == Hit::kNoColumn ? QByteArray("null") : QByteArray::number(hit.column));
    out.append(R"(,"field":)");
    appendString(hit.field, out);
    out.append(R"(,"value":)");
    if (hit.null) {
        out.append("null");
    } else {
        appendString(hit.value, out);
    }
    appendKey(hit.key, out);
    out.append("}\n");
}

void JsonLines::appendRow(const QStringView* texts, const quint8* nulls, qsizetype count,
                          const RowKey& key, QByteArray& out) const {
    appendPlace(QStringView(), QStringView(), key.record, out);
    out.append(R"(,"values":{)");
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0) {
            out.append(',');
        }
        appendString(i < headers_.size() ? QStringView(headers_[i]) : QStringView(u""), out);
        out.append(':');
        if (nulls && nulls[i]) {
            out.append("null");
        } else {
            appendString(texts[i], out);
        }
    }
    out.append('}');
    appendKey(key, out);
    out.append("}\n");
}

void JsonLines::appendSummary(const Summary& summary, QByteArray& out) {
    out.append(R"({"type":"summary","hits":)");
    out.append(QByteArray::number(summary.hits));
    out.append(R"(,"tables":)");
    out.append(QByteArray::number(summary.tables));
    out.append(R"(,"stopped":)");
    out.append(summary.stopped ? "true" : "false");
    out.append(R"(,"seconds":)");
    out.append(QByteArray::number(summary.seconds, 'f', 3));
    out.append("}\n");
}

}  // namespace fs
