#include "core/criteria/RawTemporal.h"

namespace fs::criteria {

namespace {

bool allDigits(QStringView text) {
    for (QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return !text.isEmpty();
}

// The value of a run of ASCII digits; -1 when `digits` is empty, too long or holds anything else.
int digitsValue(QStringView digits) {
    if (digits.size() > 9 || !allDigits(digits)) {
        return -1;
    }
    int value = 0;
    for (QChar c : digits) {
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

}  // namespace

std::optional<QDate> parseRawDate(QStringView raw) {
    if (raw.size() != 10 || raw[4] != u'-' || raw[7] != u'-') {
        return std::nullopt;
    }
    const int year = digitsValue(raw.sliced(0, 4));
    const int month = digitsValue(raw.sliced(5, 2));
    const int day = digitsValue(raw.sliced(8, 2));
    // QDate has no year 0, so MySQL's zero dates (0000-00-00 and the like) fail here.
    if (!QDate::isValid(year, month, day)) {
        return std::nullopt;
    }
    return QDate(year, month, day);
}

std::optional<RawTime> parseRawTime(QStringView raw) {
    RawTime time;
    time.negative = raw.startsWith(u'-');
    const QStringView rest = time.negative ? raw.sliced(1) : raw;
    const qsizetype colon = rest.indexOf(u':');
    if (colon < 1 || rest.size() < colon + 6 || rest[colon + 3] != u':') {
        return std::nullopt;
    }
    time.hours = digitsValue(rest.first(colon));
    time.minutes = digitsValue(rest.sliced(colon + 1, 2));
    time.seconds = digitsValue(rest.sliced(colon + 4, 2));
    if (time.hours < 0 || time.minutes < 0 || time.minutes > 59 || time.seconds < 0 ||
        time.seconds > 59) {
        return std::nullopt;
    }
    const QStringView tail = rest.sliced(colon + 6);
    if (!tail.isEmpty()) {
        if (tail[0] != u'.' || !allDigits(tail.sliced(1))) {
            return std::nullopt;
        }
        time.fraction = tail.sliced(1);
    }
    return time;
}

}  // namespace fs::criteria
