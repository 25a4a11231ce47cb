/*
 * Reads the access layer's raw DATE, TIME and DATETIME texts by fixed character positions rather
 * than through a format parser. parseRawDate and isPlainDateTime check the calendar through
 * daysInMonth. parseRawTime tries the common HH:mm:ss shape in place first, then falls back to a
 * general reading that allows a sign and hours of any length. The views it returns point into the
 * caller's text, which must outlive them.
 */
#include "core/criteria/RawTemporal.h"

namespace fs::criteria {

namespace {

bool allDigits(QStringView text) {
    for (QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    // Checked last, so an empty text is not all digits; parseRawTime relies on this to refuse a
    // '.' with no digits after it.
    return !text.isEmpty();
}

// The value of a run of ASCII digits; -1 when `digits` is empty, too long or holds anything else.
int digitsValue(QStringView digits) {
    // Nine digits at most keep the value below 1,000,000,000, inside an int.
    if (digits.size() > 9 || !allDigits(digits)) {
        return -1;
    }
    int value = 0;
    for (QChar c : digits) {
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The Gregorian rule: 2024 and 2000 are leap years, 1900 is not. `month` must be 1 to 12, and
    // both callers check that first.
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace

bool isPlainDateTime(QStringView raw) {
    if (raw.size() < 19) {
        return false;
    }
    const char16_t* at = raw.utf16();
    // The separators are checked before any digit; characters past the 19th, such as a fraction,
    // are not read.
    if (at[4] != u'-' || at[7] != u'-' || at[10] != u' ' || at[13] != u':' || at[16] != u':') {
        return false;
    }
    // Each pair of digits as a number, 100 or more when either is not a digit.
    const auto pair = [at](int i) {
        const unsigned tens = unsigned(at[i]) - u'0';
        const unsigned ones = unsigned(at[i + 1]) - u'0';
        return (tens | ones) > 9 ? 100u : tens * 10 + ones;
    };
    const unsigned century = pair(0);
    const unsigned years = pair(2);
    const unsigned month = pair(5);
    const unsigned day = pair(8);
    if (century > 99 || years > 99 || pair(11) > 23 || pair(14) > 59 || pair(17) > 59) {
        return false;
    }
    const int year = int(century * 100 + years);
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 &&
           (day <= 28 || int(day) <= daysInMonth(year, int(month)));
}

std::optional<RawDate> parseRawDate(QStringView raw) {
    if (raw.size() != 10 || raw[4] != u'-' || raw[7] != u'-') {
        return std::nullopt;
    }
    // Every value of a date column comes through here, so the digits are read in place.
    const auto digit = [&raw](qsizetype at) { return unsigned(raw[at].unicode()) - u'0'; };
    const unsigned digits[8] = {digit(0), digit(1), digit(2), digit(3),
                                digit(5), digit(6), digit(8), digit(9)};
    for (unsigned value : digits) {
        if (value > 9) {
            return std::nullopt;
        }
    }
    const int year = int(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3]);
    const int month = int(digits[4] * 10 + digits[5]);
    const int day = int(digits[6] * 10 + digits[7]);
    // QDate has no year 0, so MySQL's zero dates (0000-00-00 and the like) fail here.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) {
        return std::nullopt;
    }
    return RawDate{year, month, day};
}

std::optional<RawTime> parseRawTime(QStringView raw) {
    // Nearly every value is HH:mm:ss (with a fraction perhaps): read it in place.
    if (raw.size() >= 8 && raw[2] == u':' && raw[5] == u':') {
        const auto digit = [&raw](qsizetype at) { return unsigned(raw[at].unicode()) - u'0'; };
        const unsigned digits[6] = {digit(0), digit(1), digit(3), digit(4), digit(6), digit(7)};
        bool plain = true;
        for (unsigned value : digits) {
            plain = plain && value <= 9;
        }
        const QStringView tail = raw.sliced(8);
        // The tail must be empty or a '.' followed by at least one digit; anything else leaves the
        // fast path for the general reading.
        if (plain && (tail.isEmpty() || (tail[0] == u'.' && allDigits(tail.sliced(1))))) {
            RawTime time;
            // Two digits give hours 0 to 99, and no upper bound is applied to them.
            time.hours = int(digits[0] * 10 + digits[1]);
            time.minutes = int(digits[2] * 10 + digits[3]);
            time.seconds = int(digits[4] * 10 + digits[5]);
            if (time.minutes > 59 || time.seconds > 59) {
                return std::nullopt;
            }
            if (!tail.isEmpty()) {
                time.fraction = tail.sliced(1);
            }
            // Only this path sets clock: "838:59:59" and "-01:00:00" go to the general reading and
            // leave it empty.
            time.clock = raw.first(8);
            return time;
        }
    }
    RawTime time;
    time.negative = raw.startsWith(u'-');
    const QStringView rest = time.negative ? raw.sliced(1) : raw;
    const qsizetype colon = rest.indexOf(u':');
    // A colon index below 1 means there is no colon or no hour digit. For "838:59:59" the colon is
    // at 3, so the minutes are at 4 and 5, the second colon at 6, and the seconds at 7 and 8.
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
