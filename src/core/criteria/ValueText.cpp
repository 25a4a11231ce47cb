#include "core/criteria/ValueText.h"

#include "core/criteria/RawTemporal.h"

namespace fs::criteria {

namespace {

// Marks in the time format where fractional seconds go. A private-use character outside quotes:
// no locale's texts hold one and the formatter copies it as it is. Splitting the format there
// instead would lose the 12-hour clock, which "h" only means together with "AP".
constexpr QChar kFractionMark = QChar(0xE000);

// The locale's long time format without its time-zone token ('t' outside quotes, as in
// "HH:mm:ss t", "t HH:mm:ss" or "H:mm:ss (t)") and the blank or brackets left around it.
QString withoutTimeZone(QStringView format) {
    QString result;
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'') {
            quoted = !quoted;  // an escaped quote ('') toggles twice and so changes nothing
        }
        if (quoted || c != u't') {
            result.append(c);
        }
    }
    result.replace(QStringLiteral("()"), QString());
    result.replace(QStringLiteral("[]"), QString());
    result.replace(QStringLiteral("  "), QStringLiteral(" "));
    return result.trimmed();
}

// The position right after the last seconds token outside quotes; the end when there is none.
qsizetype endOfSeconds(QStringView format) {
    qsizetype end = format.size();
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == u'\'') {
            quoted = !quoted;
        } else if (!quoted && format[i] == u's') {
            end = i + 1;
        }
    }
    return end;
}

// The format with every year token outside quotes widened to four digits ("dd.MM.yy" becomes
// "dd.MM.yyyy"): a two-digit year makes 1913 and 2013 look alike and hides the year from searches.
QString withFullYear(QStringView format) {
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'') {
            quoted = !quoted;
        } else if (!quoted && c == u'y') {
            qsizetype run = 1;
            while (i + run < format.size() && format[i + run] == u'y') {
                ++run;
            }
            result += run < 4 ? QStringLiteral("yyyy") : format.sliced(i, run).toString();
            i += run;
            continue;
        }
        result += c;
        ++i;
    }
    return result;
}

}  // namespace

ValueTextConverter::ValueTextConverter(const QLocale& locale)
    : locale_(locale), keepAll_(locale.language() == QLocale::C) {
    negativeSign_ = locale_.negativeSign();
    decimalPoint_ = locale_.decimalPoint();
    convertsSign_ = negativeSign_ != u"-";
    convertsPoint_ = decimalPoint_ != u".";
    dateFormat_ = withFullYear(locale_.dateFormat(QLocale::ShortFormat));
    rawDateFormat_ = dateFormat_ == u"yyyy-MM-dd";
    const QString timeFormat = withoutTimeZone(locale_.timeFormat(QLocale::LongFormat));
    timeFormat_ = timeFormat;
    timeFormat_.insert(endOfSeconds(timeFormat), kFractionMark);
    rawTimeFormat_ = timeFormat == u"HH:mm:ss";
}

QStringView ValueTextConverter::toText(ValueKind kind, QStringView raw, QString& scratch) const {
    if (keepAll_) {
        return raw;
    }
    switch (kind) {
        case ValueKind::Integer:
        case ValueKind::Decimal:
        case ValueKind::Real:
            return numberText(raw, scratch);
        case ValueKind::Date:
            return dateText(raw, scratch);
        case ValueKind::Time:
            return timeText(raw, scratch);
        case ValueKind::DateTime:
            return dateTimeText(raw, scratch);
        case ValueKind::Text:
        case ValueKind::Binary:
        case ValueKind::Bit:
            break;
    }
    return raw;
}

QStringView ValueTextConverter::numberText(QStringView raw, QString& scratch) const {
    const bool signChanges = convertsSign_ && raw.contains(u'-');
    const bool pointChanges = convertsPoint_ && raw.contains(u'.');
    if (!signChanges && !pointChanges) {
        return raw;
    }
    scratch.resize(0);  // keeps the capacity for the next value
    for (QChar c : raw) {
        if (c == u'-') {
            scratch += negativeSign_;
        } else if (c == u'.') {
            scratch += decimalPoint_;
        } else {
            scratch += c;
        }
    }
    return scratch;
}

QStringView ValueTextConverter::dateText(QStringView raw, QString& scratch) const {
    if (rawDateFormat_) {
        return raw;
    }
    const std::optional<QDate> date = parseRawDate(raw);
    if (!date) {
        return raw;
    }
    scratch = locale_.toString(*date, dateFormat_);
    return scratch;
}

QStringView ValueTextConverter::timeText(QStringView raw, QString& scratch) const {
    const std::optional<RawTime> time = parseRawTime(raw);
    if (!time || time->negative || time->hours > 23 || keepsRawTime(time->fraction)) {
        return raw;
    }
    scratch.resize(0);
    appendTime(QTime(time->hours, time->minutes, time->seconds), time->fraction, scratch);
    return scratch;
}

QStringView ValueTextConverter::dateTimeText(QStringView raw, QString& scratch) const {
    if (raw.size() < 19 || raw[10] != u' ') {
        return raw;
    }
    const std::optional<QDate> date = parseRawDate(raw.first(10));
    const std::optional<RawTime> time = parseRawTime(raw.sliced(11));
    if (!date || !time || time->negative || time->hours > 23 ||
        (rawDateFormat_ && keepsRawTime(time->fraction))) {
        return raw;
    }
    scratch = locale_.toString(*date, dateFormat_);
    scratch += u' ';
    appendTime(QTime(time->hours, time->minutes, time->seconds), time->fraction, scratch);
    return scratch;
}

bool ValueTextConverter::keepsRawTime(QStringView fraction) const {
    return rawTimeFormat_ && (fraction.isEmpty() || !convertsPoint_);
}

void ValueTextConverter::appendTime(QTime time, QStringView fraction, QString& out) const {
    const QString text = locale_.toString(time, timeFormat_);
    const qsizetype mark = text.indexOf(kFractionMark);
    if (mark < 0) {
        out += text;
        return;
    }
    out += QStringView(text).first(mark);
    if (!fraction.isEmpty()) {
        out += decimalPoint_;
        out += fraction;
    }
    out += QStringView(text).sliced(mark + 1);
}

}  // namespace fs::criteria
