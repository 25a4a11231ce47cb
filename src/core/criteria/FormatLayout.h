#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>
#include <optional>
#include <string>
#include <vector>

namespace fs::criteria {

// A date or time format of a locale ("dd.MM.yyyy", "h:mm:ss AP") turned once into a program of
// character copies: QLocale::toString parses the format again for every value and costs about
// twenty times as much. Every output character is taken from a small buffer that holds the
// value's raw digits, its 12-hour clock and day period, and the format's literal texts; the
// tens digit of a number shown without a leading zero, and the padding of the shorter day period,
// are dropped as they are copied. compile() takes only formats it can render exactly as
// QLocale::toString does (numbers in ASCII digits, no day or month names, one day period at most);
// for any other the caller keeps QLocale.
class FormatLayout {
public:
    // `fractionMark` is a character of the format that stands where fractional seconds go.
    static std::optional<FormatLayout> compile(const QLocale& locale, QStringView format,
                                               QChar fractionMark);

    // One value in the raw forms it comes in: `date` points at "yyyy-MM-dd" (a real day), `time`
    // at "HH:mm:ss" (0 to 23 hours); the layout reads only what its format shows.
    struct Value {
        const char16_t* date = nullptr;
        const char16_t* time = nullptr;
        QStringView fraction;  // digits after the seconds, may be empty
    };

    // The most characters write() can need for `value`.
    qsizetype longest(const Value& value, QStringView decimalPoint) const {
        return longest_ +
               (value.fraction.isEmpty() ? 0 : decimalPoint.size() + value.fraction.size());
    }
    // Writes the value at `out`, which has room for longest(); returns the end. `decimalPoint`
    // goes before a fraction at the mark.
    char16_t* write(const Value& value, QStringView decimalPoint, char16_t* out) const;
    // Appends the value to `out`.
    void append(const Value& value, QStringView decimalPoint, QString& out) const;

private:
    // Where each kind of character waits in the buffer write() fills.
    static constexpr int kDateSlot = 0;     // "yyyy-MM-dd"
    static constexpr int kTimeSlot = 10;    // "HH:mm:ss"
    static constexpr int kClockSlot = 18;   // the hour on a 12-hour clock, two digits
    static constexpr int kPeriodSlot = 20;  // the am or pm text, padded with NULs

    struct Step {
        char16_t drop = 0;  // not copied when it is this: '0' for the tens of a number without
                            // a leading zero; the NUL of padding always
        unsigned short source = 0;  // index into the buffer
    };

    void addLiteral(QChar c, std::vector<Step>& steps);
    static char16_t* run(const std::vector<Step>& steps, bool fixedWidth, const char16_t* buffer,
                         char16_t* at);

    std::u16string template_;   // the buffer before a value fills its slots
    std::vector<Step> before_;  // up to the fraction mark, or all
    std::vector<Step> after_;   // after the mark
    bool beforeFixed_ = false;  // whether every step of before_ (after_) writes its character
    bool afterFixed_ = false;
    QString am_;
    QString pm_;
    bool usesDate_ = false;
    bool usesTime_ = false;
    bool usesClock_ = false;
    bool usesPeriod_ = false;
    qsizetype longest_ = 0;  // the most characters one rendering can need, fraction aside
};

}  // namespace fs::criteria
