#include "core/criteria/ValueText.h"

#include <algorithm>

#include "core/criteria/RawTemporal.h"

namespace fs::criteria {

namespace {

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

namespace {

bool isDigits(QStringView text) {
    for (QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

// The raw "HH:mm:ss" of a time of 0 to 23 hours, in `buffer` when the value had another form.
const char16_t* clockDigits(const RawTime& time, char16_t (&buffer)[8]) {
    if (!time.clock.isEmpty()) {
        return time.clock.utf16();
    }
    const int parts[3] = {time.hours, time.minutes, time.seconds};
    for (int i = 0; i < 3; ++i) {
        buffer[i * 3] = char16_t(u'0' + parts[i] / 10);
        buffer[i * 3 + 1] = char16_t(u'0' + parts[i] % 10);
        if (i < 2) {
            buffer[i * 3 + 2] = u':';
        }
    }
    return buffer;
}

}  // namespace

// The fraction mark is a private-use character outside quotes: no locale's texts hold one and the
// formatter copies it as it is. Splitting the format there instead would lose the 12-hour clock,
// which "h" only means together with "AP".
ValueTextFormats valueTextFormats(const QLocale& locale) {
    ValueTextFormats formats;
    formats.date = withFullYear(locale.dateFormat(QLocale::ShortFormat));
    formats.time = withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    formats.time.insert(endOfSeconds(formats.time), kFractionMark);
    return formats;
}

ValueTextConverter::ValueTextConverter(const QLocale& locale)
    : locale_(locale), keepAll_(locale.language() == QLocale::C) {
    negativeSign_ = locale_.negativeSign();
    decimalPoint_ = locale_.decimalPoint();
    convertsSign_ = negativeSign_ != u"-";
    convertsPoint_ = decimalPoint_ != u".";
    const ValueTextFormats formats = valueTextFormats(locale_);
    dateFormat_ = formats.date;
    rawDateFormat_ = dateFormat_ == u"yyyy-MM-dd";
    timeFormat_ = formats.time;
    rawTimeFormat_ = timeFormat_ == QStringLiteral("HH:mm:ss") + kFractionMark;
    dateLayout_ = FormatLayout::compile(locale_, dateFormat_, kFractionMark);
    timeLayout_ = FormatLayout::compile(locale_, timeFormat_, kFractionMark);
    numberInserts_ = negativeSign_ + decimalPoint_;
    // Every character of both formats (letters too, a superset of their literals), the day
    // periods, the point and the blank between date and time. Names of days and months are not
    // known in advance: formats that show them convert through QLocale and keep nothing out.
    if (dateLayout_ && timeLayout_) {
        temporalInserts_ = dateFormat_ + timeFormat_ + locale_.amText() + locale_.pmText() +
                           locale_.toString(QTime(1, 0), QStringLiteral("AP ap A a")) +
                           locale_.toString(QTime(13, 0), QStringLiteral("AP ap A a")) +
                           decimalPoint_ + u' ';
    }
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

bool ValueTextConverter::keepsOut(ValueKind kind, QStringView characters) const {
    const auto none = [characters](const QString& inserts) {
        for (QChar c : characters) {
            if (inserts.contains(c)) {
                return false;
            }
        }
        return true;
    };
    switch (kind) {
        case ValueKind::Integer:
        case ValueKind::Decimal:
        case ValueKind::Real:
            return keepAll_ || none(numberInserts_);
        case ValueKind::Date:
        case ValueKind::Time:
        case ValueKind::DateTime:
            return keepAll_ || (dateLayout_ && timeLayout_ && none(temporalInserts_));
        case ValueKind::Text:
        case ValueKind::Binary:
        case ValueKind::Bit:
            return true;  // never converted
    }
    return false;
}

QStringView ValueTextConverter::numberText(QStringView raw, QString& scratch) const {
    bool sign = false;
    bool point = false;
    for (QChar c : raw) {
        sign |= c == u'-';
        point |= c == u'.';
    }
    if (!(sign && convertsSign_) && !(point && convertsPoint_)) {
        return raw;
    }
    // The locale's sign and point may be longer than one character (U+2212 is one, but some
    // locales prefix a direction mark), so the buffer is sized for the longest.
    const qsizetype longest = std::max(negativeSign_.size(), decimalPoint_.size());
    scratch.resize(raw.size() * longest);
    char16_t* const begin = reinterpret_cast<char16_t*>(scratch.data());
    char16_t* at = begin;
    const auto copy = [&at](const QString& text) {
        for (QChar c : text) {
            *at++ = c.unicode();
        }
    };
    for (QChar c : raw) {
        if (c == u'-') {
            copy(negativeSign_);
        } else if (c == u'.') {
            copy(decimalPoint_);
        } else {
            *at++ = c.unicode();
        }
    }
    scratch.truncate(at - begin);
    return scratch;
}

QStringView ValueTextConverter::dateText(QStringView raw, QString& scratch) const {
    if (rawDateFormat_) {
        return raw;
    }
    const std::optional<RawDate> date = parseRawDate(raw);
    if (!date) {
        return raw;
    }
    scratch.resize(0);
    appendDate(*date, scratch);
    return scratch;
}

QStringView ValueTextConverter::timeText(QStringView raw, QString& scratch) const {
    const std::optional<RawTime> time = parseRawTime(raw);
    if (!time || time->negative || time->hours > 23 || keepsRawTime(time->fraction)) {
        return raw;
    }
    scratch.resize(0);
    appendTime(time->hours, time->minutes, time->seconds, time->fraction, scratch);
    return scratch;
}

QStringView ValueTextConverter::dateTimeText(QStringView raw, QString& scratch) const {
    if (raw.size() < 19 || raw[10] != u' ') {
        return raw;
    }
    if (dateLayout_ && timeLayout_ && isPlainDateTime(raw)) {
        // Nearly every value: checked in one pass, both halves straight into the buffer.
        const QStringView tail = raw.sliced(19);
        QStringView fraction;
        if (!tail.isEmpty()) {
            fraction = tail.sliced(1);
            if (tail[0] != u'.' || fraction.isEmpty() || !isDigits(fraction)) {
                return raw;
            }
        }
        if (rawDateFormat_ && keepsRawTime(fraction)) {
            return raw;
        }
        const FormatLayout::Value dateValue{raw.utf16(), nullptr, {}};
        const FormatLayout::Value timeValue{nullptr, raw.utf16() + 11, fraction};
        scratch.resize(dateLayout_->longest(dateValue, decimalPoint_) + 1 +
                       timeLayout_->longest(timeValue, decimalPoint_));
        char16_t* const begin = reinterpret_cast<char16_t*>(scratch.data());
        char16_t* at = dateLayout_->write(dateValue, decimalPoint_, begin);
        *at++ = u' ';
        at = timeLayout_->write(timeValue, decimalPoint_, at);
        scratch.truncate(at - begin);
        return scratch;
    }
    const std::optional<RawDate> date = parseRawDate(raw.first(10));
    const std::optional<RawTime> time = parseRawTime(raw.sliced(11));
    if (!date || !time || time->negative || time->hours > 23 ||
        (rawDateFormat_ && keepsRawTime(time->fraction))) {
        return raw;
    }
    if (dateLayout_ && timeLayout_) {
        // Both halves straight into the buffer: one size change before, one after.
        char16_t clock[8];
        const FormatLayout::Value dateValue{raw.utf16(), nullptr, {}};
        const FormatLayout::Value timeValue{nullptr, clockDigits(*time, clock), time->fraction};
        scratch.resize(dateLayout_->longest(dateValue, decimalPoint_) + 1 +
                       timeLayout_->longest(timeValue, decimalPoint_));
        char16_t* const begin = reinterpret_cast<char16_t*>(scratch.data());
        char16_t* at = dateLayout_->write(dateValue, decimalPoint_, begin);
        *at++ = u' ';
        at = timeLayout_->write(timeValue, decimalPoint_, at);
        scratch.truncate(at - begin);
        return scratch;
    }
    scratch.resize(0);
    appendDate(*date, scratch);
    scratch += u' ';
    appendTime(time->hours, time->minutes, time->seconds, time->fraction, scratch);
    return scratch;
}

bool ValueTextConverter::keepsRawTime(QStringView fraction) const {
    return rawTimeFormat_ && (fraction.isEmpty() || !convertsPoint_);
}

void ValueTextConverter::appendDate(const RawDate& date, QString& out) const {
    if (dateLayout_) {
        const char16_t digits[10] = {char16_t(u'0' + date.year / 1000),
                                     char16_t(u'0' + date.year / 100 % 10),
                                     char16_t(u'0' + date.year / 10 % 10),
                                     char16_t(u'0' + date.year % 10),
                                     u'-',
                                     char16_t(u'0' + date.month / 10),
                                     char16_t(u'0' + date.month % 10),
                                     u'-',
                                     char16_t(u'0' + date.day / 10),
                                     char16_t(u'0' + date.day % 10)};
        dateLayout_->append({digits, nullptr, {}}, decimalPoint_, out);
    } else {
        out += locale_.toString(date.date(), dateFormat_);
    }
}

void ValueTextConverter::appendTime(int hours, int minutes, int seconds, QStringView fraction,
                                    QString& out) const {
    if (timeLayout_) {
        const char16_t clock[8] = {
            char16_t(u'0' + hours / 10),   char16_t(u'0' + hours % 10),   u':',
            char16_t(u'0' + minutes / 10), char16_t(u'0' + minutes % 10), u':',
            char16_t(u'0' + seconds / 10), char16_t(u'0' + seconds % 10)};
        timeLayout_->append({nullptr, clock, fraction}, decimalPoint_, out);
        return;
    }
    const QString text = locale_.toString(QTime(hours, minutes, seconds), timeFormat_);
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
