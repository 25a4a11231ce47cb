#pragma once

#include <QDate>
#include <QStringView>
#include <optional>

namespace fs::criteria {

// A TIME value in the access layer's raw form [-]H..H:mm:ss[.f..f]. MySQL TIME spans
// -838:59:59 to 838:59:59, so hours may go past 23.
struct RawTime {
    bool negative = false;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    QStringView fraction;  // the digits after '.', empty when there are none
};

// The raw forms are fixed-width, so they are read by position: a format-driven parser would cost
// more than the criterion test that follows for every value.
std::optional<QDate> parseRawDate(QStringView raw);    // yyyy-MM-dd naming a real calendar day
std::optional<RawTime> parseRawTime(QStringView raw);  // minutes and seconds below 60

}  // namespace fs::criteria
