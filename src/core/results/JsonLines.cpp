#include "core/results/JsonLines.h"

#include <QChar>
#include <algorithm>
#include <charconv>

namespace fs {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// The writers below put their bytes at `at` and return where they end; appendString makes the
// room first, so that a value's characters cost no call into QByteArray each.
char* putEscape(char16_t unit, char* at) {
    *at++ = '\\';
    *at++ = 'u';
    *at++ = kHex[(unit >> 12) & 0xF];
    *at++ = kHex[(unit >> 8) & 0xF];
    *at++ = kHex[(unit >> 4) & 0xF];
    *at++ = kHex[unit & 0xF];
    return at;
}

char* putUtf8(char32_t code, char* at) {
    if (code < 0x800) {
        *at++ = char(0xC0 | (code >> 6));
    } else if (code < 0x10000) {
        *at++ = char(0xE0 | (code >> 12));
        *at++ = char(0x80 | ((code >> 6) & 0x3F));
    } else {
        *at++ = char(0xF0 | (code >> 18));
        *at++ = char(0x80 | ((code >> 12) & 0x3F));
        *at++ = char(0x80 | ((code >> 6) & 0x3F));
    }
    *at++ = char(0x80 | (code & 0x3F));
    return at;
}

// A number's digits, without the allocation QByteArray::number makes for every hit.
void appendNumber(qint64 value, QByteArray& out) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end.ptr - digits);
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
    // Room is made a slice of the text at a time, for the most a UTF-16 unit can take (an
    // escape of six bytes), so that a long value needs only a little more than its own size.
    constexpr qsizetype kSlice = 4096;
    const qsizetype size = text.size();
    out.append('"');
    qsizetype i = 0;
    while (i < size) {
        const qsizetype end = std::min(size, i + kSlice);
        const qsizetype start = out.size();
        // Six more for the second half of a pair that starts at the slice's last unit.
        out.resize(start + 6 * (end - i) + 6);
        char* const begin = out.data() + start;
        char* at = begin;
        for (; i < end; ++i) {
            const char16_t unit = text[i].unicode();
            if (plainAscii(unit)) {
                *at++ = char(unit);
                continue;
            }
            const char shortEscape = unit == u'"'    ? '"'
                                     : unit == u'\\' ? '\\'
                                     : unit == u'\n' ? 'n'
                                     : unit == u'\r' ? 'r'
                                     : unit == u'\t' ? 't'
                                                     : '\0';
            if (shortEscape != '\0') {
                *at++ = '\\';
                *at++ = shortEscape;
                continue;
            }
            char32_t code = unit;
            if (QChar::isHighSurrogate(unit) && i + 1 < size && text[i + 1].isLowSurrogate()) {
                code = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
                ++i;  // the pair's second half
            } else if (QChar::isSurrogate(unit)) {
                code = QChar::ReplacementCharacter;
            }
            const bool control = code < 0x20 || (code >= 0x7F && code < 0xA0);
            const bool separator = code == 0x2028 || code == 0x2029;
            if (!asciiOnly_ && !control && !separator) {
                at = putUtf8(code, at);
            } else if (code >= 0x10000) {
                at = putEscape(QChar::highSurrogate(code), at);
                at = putEscape(QChar::lowSurrogate(code), at);
            } else {
                at = putEscape(char16_t(code), at);
            }
        }
        out.resize(start + (at - begin));
    }
    out.append('"');
}

void JsonLines::appendPlace(QStringView database, QStringView table, qint64 row, QByteArray& out) {
    const QStringView hitDatabase = database.isNull() ? QStringView(database_) : database;
    const QStringView hitTable = table.isNull() ? QStringView(table_) : table;
    if (place_.isEmpty() || hitDatabase != placeDatabase_ || hitTable != placeTable_) {
        placeDatabase_ = hitDatabase.toString();
        placeTable_ = hitTable.toString();
        place_ = R"({"type":"hit","database":)";
        appendString(hitDatabase, place_);
        place_.append(R"(,"table":)");
        appendString(hitTable, place_);
        place_.append(R"(,"row":)");
    }
    out.append(place_);
    appendNumber(row, out);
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

void JsonLines::appendHit(const Hit& hit, QByteArray& out) {
    appendPlace(hit.database, hit.table, hit.row, out);
    out.append(R"(,"column":)");
    if (hit.column == Hit::kNoColumn) {
        out.append("null");
    } else {
        appendNumber(hit.column, out);
    }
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
                          const RowKey& key, QByteArray& out) {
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
    appendNumber(summary.hits, out);
    out.append(R"(,"tables":)");
    appendNumber(summary.tables, out);
    out.append(R"(,"stopped":)");
    out.append(summary.stopped ? "true" : "false");
    out.append(R"(,"seconds":)");
    out.append(QByteArray::number(summary.seconds, 'f', 3));
    out.append("}\n");
}

}  // namespace fs
