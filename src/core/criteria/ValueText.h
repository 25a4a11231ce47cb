#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTime>
#include <optional>

#include "core/criteria/FormatLayout.h"
#include "core/db/ValueKind.h"

namespace fs::criteria {

struct RawDate;

// Turns the access layer's raw text form of a field (see ValueKind.h) into the value text the
// criteria judge. Under the locale given:
//  - Text (CHAR, VARCHAR, TEXT, JSON, ENUM, SET), Binary (BINARY, VARBINARY, BLOB) and Bit (BIT):
//    unchanged.
//  - Integer (TINYINT to BIGINT, YEAR), Decimal (DECIMAL, NUMERIC), Real (FLOAT, DOUBLE): the raw
//    digits exactly, never rounded and without group separators, with '-' replaced by the locale's
//    negative sign and '.' by its decimal point.
//  - Date (DATE): the locale's short date format with a four-digit year.
//  - DateTime (DATETIME, TIMESTAMP): the short date, one space, then the time as for Time.
//  - Time (TIME): the locale's long time format without its time-zone part, so seconds are kept;
//    fractional seconds follow the seconds after the locale's decimal point, digit for digit.
//    Negative times and times of 24 hours or more stay raw: no clock format can show them.
//  - A date or time that does not parse (such as the zero date 0000-00-00) stays raw.
// The C locale keeps every raw form: they are the neutral forms, and ISO dates lose nothing.
// The formats the converter renders dates and times with under `locale`: the short date format
// with a four-digit year, and the long time format without its time zone, holding
// kFractionMark right after the seconds.
struct ValueTextFormats {
    QString date;
    QString time;
};
inline constexpr QChar kFractionMark = QChar(0xE000);
ValueTextFormats valueTextFormats(const QLocale& locale);

class ValueTextConverter {
public:
    explicit ValueTextConverter(const QLocale& locale = QLocale::system());

    // A view of `raw` itself when no conversion is needed, otherwise a view of `scratch` holding
    // the converted text. Valid until `raw` or `scratch` changes.
    QStringView toText(ValueKind kind, QStringView raw, QString& scratch) const;

    // Whether the value text of a `kind` value holds one of `characters` exactly when its raw
    // text does: the conversion never brings one in. True for numbers, dates and times whose
    // locale texts (signs, points, format literals, day periods) hold none of them, so a search
    // for tabs or line breaks need not convert such values at all.
    bool keepsOut(ValueKind kind, QStringView characters) const;

private:
    QStringView numberText(QStringView raw, QString& scratch) const;
    QStringView dateText(QStringView raw, QString& scratch) const;
    QStringView timeText(QStringView raw, QString& scratch) const;
    QStringView dateTimeText(QStringView raw, QString& scratch) const;
    bool keepsRawTime(QStringView fraction) const;
    void appendDate(const RawDate& date, QString& out) const;
    void appendTime(int hours, int minutes, int seconds, QStringView fraction, QString& out) const;

    QLocale locale_;
    bool keepAll_ = false;     // the C locale
    QString numberInserts_;    // what a number's conversion may add to its raw characters
    QString temporalInserts_;  // the same for dates and times
    QString negativeSign_;
    QString decimalPoint_;
    bool convertsSign_ = false;
    bool convertsPoint_ = false;
    QString dateFormat_;
    bool rawDateFormat_ = false;
    QString timeFormat_;  // with a mark right after the seconds for fractional seconds
    bool rawTimeFormat_ = false;
    // The formats prepared once, where they can be; QLocale renders the others.
    std::optional<FormatLayout> dateLayout_;
    std::optional<FormatLayout> timeLayout_;
};

}  // namespace fs::criteria
