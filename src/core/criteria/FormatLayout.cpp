/*
 * Compiles a locale's date/time format into two lists of buffer-copy steps, one before the
 * fractional-seconds mark and one after, and runs them for each value. compile() first reads the
 * format into pending items, sizes the day-period slot from the locale's am and pm texts, and then
 * turns the items into steps, placing each literal in the template after the period slot. write()
 * fills a copy of the template with the value's digits, clock and period. It then runs the steps
 * before the mark, inserts the decimal point and fraction, and runs the steps after it.
 */
#include "core/criteria/FormatLayout.h"

#include <QTime>
#include <algorithm>
#include <cstring>

namespace fs::criteria {
namespace {

// The count of equal characters starting at `at`, at least 1: in "dd.MM" it is 2 at index 0.
qsizetype runLength(QStringView format, qsizetype at) {
    qsizetype run = 1;
    while (at + run < format.size() && format[at + run] == format[at]) {
        ++run;
    }
    return run;
}

// Whether the format shows am/pm: an 'a' or 'A' outside quotes, as QLocale decides it.
bool showsDayPeriod(QStringView format) {
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'') {
            // A quote toggles the state, so '' flips it twice and leaves it as it was.
            quoted = !quoted;
        } else if (!quoted && (c == u'a' || c == u'A')) {
            return true;
        }
    }
    return false;
}

constexpr qsizetype kMaxBuffer = 255;  // indexes are one byte

}  // namespace

void FormatLayout::addLiteral(QChar c, std::vector<Step>& steps) {
    // Each literal gets its own template cell at the end, and its step copies from that cell; it
    // adds one character to longest_.
    steps.push_back({0, (unsigned short)template_.size()});
    template_.push_back(c.unicode());
    ++longest_;
}

std::optional<FormatLayout> FormatLayout::compile(const QLocale& locale, QStringView format,
                                                  QChar fractionMark) {
    if (locale.zeroDigit() != u"0") {
        return std::nullopt;  // numbers in other digits: QLocale knows them
    }
    FormatLayout layout;
    // Decided before the scan, because the 'h' in "h:mm AP" comes ahead of the 'AP' and must
    // already go to the 12-hour clock slot.
    const bool twelveHour = showsDayPeriod(format);
    // The period slot is sized once the texts are known; literals come after it.
    QString period;
    bool periodSeen = false;
    struct Pending {
        enum { Literal, Slot, Period } kind;
        int index;
        bool dropsZero;
        QChar literal;
    };
    std::vector<Pending> pending;
    int fractionAt = -1;
    // Every number takes two steps, tens then ones. Only the tens of a one-letter run drops a '0',
    // so under "h" hour 09 shows as "9" and hour 00 as "0".
    const auto digits = [&](int slot, qsizetype run) {
        pending.push_back({Pending::Slot, slot, run == 1, {}});
        pending.push_back({Pending::Slot, slot + 1, false, {}});
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'') {
            // Quoted text as it stands; '' is a quote, inside quotes or out.
            if (i + 1 < format.size() && format[i + 1] == u'\'') {
                pending.push_back({Pending::Literal, 0, false, u'\''});
                i += 2;
                continue;
            }
            ++i;
            while (i < format.size()) {
                if (format[i] == u'\'') {
                    if (i + 1 < format.size() && format[i + 1] == u'\'') {
                        pending.push_back({Pending::Literal, 0, false, u'\''});
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                pending.push_back({Pending::Literal, 0, false, format[i++]});
            }
            continue;
        }
        // The mark writes nothing itself; it only splits the items. A second mark is refused
        // because there is only one fraction to place.
        if (c == fractionMark) {
            if (fractionAt >= 0) {
                return std::nullopt;
            }
            fractionAt = int(pending.size());
            ++i;
            continue;
        }
        const qsizetype run = runLength(format, i);
        switch (c.unicode()) {
            case u'd':
            case u'M':
            case u'h':
            case u'H':
            case u'm':
            case u's': {
                if (run > 2) {
                    return std::nullopt;  // a name or an odd run: left to QLocale
                }
                const char16_t letter = c.unicode();
                // Each letter points at the tens digit of its field in the raw value: day at 8 and
                // month at 5 of "yyyy-MM-dd", minutes at 3 and seconds at 6 of "HH:mm:ss". 'H',
                // and 'h' without a day period, read the raw 24-hour hour.
                const int slot = letter == u'd'                 ? kDateSlot + 8
                                 : letter == u'M'               ? kDateSlot + 5
                                 : letter == u'm'               ? kTimeSlot + 3
                                 : letter == u's'               ? kTimeSlot + 6
                                 : letter == u'h' && twelveHour ? kClockSlot
                                                                : kTimeSlot;
                layout.usesDate_ = layout.usesDate_ || letter == u'd' || letter == u'M';
                layout.usesTime_ = layout.usesTime_ || slot >= kTimeSlot;
                layout.usesClock_ = layout.usesClock_ || slot == kClockSlot;
                digits(slot, run);
                i += run;
                continue;
            }
            case u'y':
                // Only the four-digit year is taken, copied from positions 0 to 3 of the raw date.
                if (run != 4) {
                    return std::nullopt;
                }
                layout.usesDate_ = true;
                for (int k = 0; k < 4; ++k) {
                    pending.push_back({Pending::Slot, kDateSlot + k, false, {}});
                }
                i += run;
                continue;
            case u'a':
            case u'A': {
                if (periodSeen) {
                    return std::nullopt;
                }
                periodSeen = true;
                // The token as the locale renders it, morning and afternoon.
                const qsizetype length =
                    i + 1 < format.size() && (format[i + 1] == u'p' || format[i + 1] == u'P') ? 2
                                                                                              : 1;
                const QString token = format.sliced(i, length).toString();
                // Rendering 1:00 and 13:00 with the token alone gives exactly the texts the locale
                // shows for morning and afternoon.
                layout.am_ = locale.toString(QTime(1, 0), token);
                layout.pm_ = locale.toString(QTime(13, 0), token);
                layout.usesTime_ = layout.usesPeriod_ = true;
                pending.push_back({Pending::Period, 0, false, {}});
                i += length;
                continue;
            }
            case u'z':
            case u't':
            case u'g':
            case u'x':
                return std::nullopt;  // milliseconds, zones and the like: QLocale's
            default:
                // Any other character, including letters the format does not use, is copied as it
                // stands.
                pending.push_back({Pending::Literal, 0, false, c});
                ++i;
                continue;
        }
    }

    const qsizetype periodLength = std::max(layout.am_.size(), layout.pm_.size());
    if (layout.am_.contains(QChar(0)) || layout.pm_.contains(QChar(0))) {
        return std::nullopt;  // NUL pads the slot; a period holding one would lose it
    }
    // The template holds 20 cells of slots plus the longer period, all NUL. For "dd.MM.yyyy" there
    // is no period, so the two dots land in cells 20 and 21.
    layout.template_.assign(size_t(kPeriodSlot + periodLength), u'\0');
    for (size_t k = 0; k < pending.size(); ++k) {
        std::vector<Step>& steps =
            fractionAt >= 0 && int(k) >= fractionAt ? layout.after_ : layout.before_;
        const Pending& step = pending[k];
        switch (step.kind) {
            case Pending::Literal:
                layout.addLiteral(step.literal, steps);
                break;
            case Pending::Slot:
                steps.push_back({step.dropsZero ? u'0' : u'\0', (unsigned short)step.index});
                ++layout.longest_;
                break;
            case Pending::Period:
                // The period takes the length of the longer text; the shorter one leaves NULs in
                // its tail, and the copy drops them.
                for (qsizetype p = 0; p < periodLength; ++p) {
                    steps.push_back({0, (unsigned short)(kPeriodSlot + p)});
                }
                layout.longest_ += periodLength;
                break;
        }
    }
    // Nothing to drop: no number without its leading zero, no padding of a day period.
    const auto fixedWidth = [&layout](const std::vector<Step>& steps) {
        return layout.am_.size() == layout.pm_.size() &&
               std::none_of(steps.begin(), steps.end(),
                            [](const Step& step) { return step.drop == u'0'; });
    };
    layout.beforeFixed_ = fixedWidth(layout.before_);
    layout.afterFixed_ = fixedWidth(layout.after_);
    // The buffer in write() has kMaxBuffer + 1 cells, so a longer template is refused here.
    if (qsizetype(layout.template_.size()) > kMaxBuffer) {
        return std::nullopt;
    }
    return layout;
}

void FormatLayout::append(const Value& value, QStringView decimalPoint, QString& out) const {
    const qsizetype start = out.size();
    // Grows `out` by the most write() can need, then cuts it back to where write() stopped, so a
    // shorter day period or a dropped zero leaves no slack.
    out.resize(start + longest(value, decimalPoint));
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    out.truncate(write(value, decimalPoint, begin + start) - begin);
}

char16_t* FormatLayout::run(const std::vector<Step>& steps, bool fixedWidth, const char16_t* buffer,
                            char16_t* at) {
    if (fixedWidth) {
        // Every character stays: the copies do not wait for one another.
        const size_t count = steps.size();
        for (size_t i = 0; i < count; ++i) {
            at[i] = buffer[steps[i].source];
        }
        return at + count;
    }
    for (const Step& step : steps) {
        const char16_t c = buffer[step.source];
        *at = c;
        // Branch-free: padding NULs and a dropped leading zero are overwritten by what follows.
        at += int(c != 0) & int(c != step.drop);
    }
    return at;
}

char16_t* FormatLayout::write(const Value& value, QStringView decimalPoint, char16_t* at) const {
    char16_t buffer[kMaxBuffer + 1];
    // The template goes in first, so the literals and the NUL padding of the period slot are in
    // place before the value's parts overwrite the slots.
    std::memcpy(buffer, template_.data(), template_.size() * sizeof(char16_t));
    if (usesDate_) {
        std::memcpy(buffer + kDateSlot, value.date, 10 * sizeof(char16_t));
    }
    if (usesTime_) {
        std::memcpy(buffer + kTimeSlot, value.time, 8 * sizeof(char16_t));
        const int hour = (value.time[0] - u'0') * 10 + (value.time[1] - u'0');
        if (usesClock_) {
            // The 12-hour clock: hour 13 gives 1, shown as "01"; hour 0 gives 12; hour 12 stays
            // 12.
            const int clock = hour > 12 ? hour - 12 : (hour == 0 ? 12 : hour);
            buffer[kClockSlot] = char16_t(u'0' + clock / 10);
            buffer[kClockSlot + 1] = char16_t(u'0' + clock % 10);
        }
        if (usesPeriod_) {
            // Hours 0 to 11 take am_ and hours 12 to 23 take pm_. A shorter period leaves the
            // template's NULs after it.
            const QString& period = hour < 12 ? am_ : pm_;
            std::memcpy(buffer + kPeriodSlot, period.utf16(),
                        size_t(period.size()) * sizeof(char16_t));
        }
    }
    at = run(before_, beforeFixed_, buffer, at);
    // The decimal point goes in only with a fraction, so a value without one puts nothing between
    // the two runs.
    if (!value.fraction.isEmpty()) {
        std::memcpy(at, decimalPoint.utf16(), size_t(decimalPoint.size()) * sizeof(char16_t));
        at += decimalPoint.size();
        std::memcpy(at, value.fraction.utf16(), size_t(value.fraction.size()) * sizeof(char16_t));
        at += value.fraction.size();
    }
    return run(after_, afterFixed_, buffer, at);
}

}  // namespace fs::criteria
