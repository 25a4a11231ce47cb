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
    QStringView clock;     // the raw "HH:mm:ss" when the value is in that form, else empty
};

// A DATE value in the raw form yyyy-MM-dd that names a real calendar day.
struct RawDate {
    int year = 0;
    int month = 0;
    int day = 0;
    QDate date() const { return QDate(year, month, day); }
};

// The raw forms are fixed-width, so they are read by position: a format-driven parser would cost
// more than the criterion test that follows for every value.
std::optional<RawDate> parseRawDate(QStringView raw);
std::optional<RawTime> parseRawTime(QStringView raw);  // minutes and seconds below 60

// Whether `raw` starts with a DATETIME's "yyyy-MM-dd HH:mm:ss" naming a real day and a time of day
// (0 to 23 hours). Every value of a DATETIME column is checked, so this reads the 19 characters
// in one pass.
bool isPlainDateTime(QStringView raw);

}  // namespace fs::criteria
