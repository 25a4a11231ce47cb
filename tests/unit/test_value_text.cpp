/*
 * Tests ValueTextConverter, which turns the raw text of a database value into the text a locale
 * shows for its ValueKind. It returns a view that points either at the raw text itself or at a
 * scratch string the caller owns. toText runs a table of cases, where addRaw rows demand the raw
 * text back unchanged and in place and addConverted rows demand new text. Two sweeps over every
 * locale Qt knows check that the formats from valueTextFormats render as QLocale renders them, and
 * that keepsOut claims only what testValue confirms on both raw and converted text.
 */
#include <QTest>

#include "core/criteria/RecordCriteria.h"
#include "core/criteria/ValueText.h"

using fs::ValueKind;
using fs::criteria::ValueTextConverter;

Q_DECLARE_METATYPE(ValueKind)

namespace {

const QLocale kC = QLocale::c();
const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kUs(QLocale::English, QLocale::UnitedStates);

// A value that must come back as a view of the raw text itself.
void addRaw(const char* name, const QLocale& locale, ValueKind kind, const QString& raw) {
    // keepsRaw is true, so toText must return a view into raw itself, which toText checks by
    // pointer.
    QTest::newRow(name) << locale << kind << raw << raw << true;
}

void addConverted(const char* name, const QLocale& locale, ValueKind kind, const QString& raw,
                  const QString& expected) {
    QTest::newRow(name) << locale << kind << raw << expected << false;
}

}  // namespace

class TestValueText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void toText_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<ValueKind>("kind");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("keepsRaw");

        // The C locale keeps every kind raw.
        addRaw("C text", kC, ValueKind::Text, "a.b-c");
        addRaw("C integer", kC, ValueKind::Integer, "-5");
        addRaw("C decimal", kC, ValueKind::Decimal, "-1234.50");
        addRaw("C real", kC, ValueKind::Real, "1.5e-07");
        addRaw("C date", kC, ValueKind::Date, "2023-12-31");
        addRaw("C datetime", kC, ValueKind::DateTime, "2023-12-31 14:05:09.123456");
        addRaw("C time", kC, ValueKind::Time, "14:05:09");
        addRaw("C long time", kC, ValueKind::Time, "-838:59:59");
        addRaw("C binary", kC, ValueKind::Binary, "0x1F");
        addRaw("C bit", kC, ValueKind::Bit, "5");

        // German keeps text, binary and integers raw, even where a digit grouping would apply.
        addRaw("de text", kGerman, ValueKind::Text, "12.5");
        addRaw("de binary", kGerman, ValueKind::Binary, "1.5");
        addRaw("de negative integer", kGerman, ValueKind::Integer, "-5");
        addRaw("de no grouping", kGerman, ValueKind::Integer, "123456789012345678");
        // Only the decimal point changes, to a comma, and no digits are rounded away.
        addConverted("de decimal", kGerman, ValueKind::Decimal, "-1234.50", "-1234,50");
        addConverted("de no rounding", kGerman, ValueKind::Decimal,
                     "12345678901234567890.123456789", "12345678901234567890,123456789");
        addConverted("de real", kGerman, ValueKind::Real, "1.5e-07", "1,5e-07");
        // Dates are reordered to day.month.year.
        addConverted("de date", kGerman, ValueKind::Date, "2024-02-29", "29.02.2024");
        addConverted("de datetime", kGerman, ValueKind::DateTime, "2023-12-31 14:05:09",
                     "31.12.2023 14:05:09");
        addConverted("de datetime fraction", kGerman, ValueKind::DateTime,
                     "2023-12-31 14:05:09.250000", "31.12.2023 14:05:09,250000");
        // A time without a fraction reads the same in German, so it stays raw; a fraction changes
        // only its decimal mark.
        addRaw("de time", kGerman, ValueKind::Time, "14:05:09");
        addConverted("de time fraction", kGerman, ValueKind::Time, "14:05:09.5", "14:05:09,5");
        // Dates that are zero, impossible, short, not digits or followed by extra text stay raw
        // rather than failing.
        addRaw("de zero date", kGerman, ValueKind::Date, "0000-00-00");
        addRaw("de no such day", kGerman, ValueKind::Date, "2023-02-30");
        addRaw("de short date", kGerman, ValueKind::Date, "2023-12-3");
        addRaw("de not a date", kGerman, ValueKind::Date, "abcd-ef-gh");
        addRaw("de zero datetime", kGerman, ValueKind::DateTime, "0000-00-00 00:00:00");
        addRaw("de bad datetime tail", kGerman, ValueKind::DateTime, "2023-12-31 14:05:09x");

        addRaw("us decimal", kUs, ValueKind::Decimal, "-1234.5");
        // US dates use month/day/year and times a 12-hour clock without a leading zero, with
        // midnight as 12 AM.
        addConverted("us date", kUs, ValueKind::Date, "2023-12-31", "12/31/2023");
        addConverted("us datetime", kUs, ValueKind::DateTime, "2023-12-31 14:05:09",
                     "12/31/2023 2:05:09 PM");
        addConverted("us midnight", kUs, ValueKind::DateTime, "2023-01-02 00:00:00",
                     "1/2/2023 12:00:00 AM");
        addConverted("us time", kUs, ValueKind::Time, "14:05:09", "2:05:09 PM");
        addConverted("us time fraction", kUs, ValueKind::Time, "14:05:09.25", "2:05:09.25 PM");
        // Times beyond 23:59:59, negative times, minutes or seconds of 60, and times missing
        // seconds or ending in an empty fraction stay raw.
        addRaw("us long time", kUs, ValueKind::Time, "838:59:59");
        addRaw("us 24 hours", kUs, ValueKind::Time, "24:00:00");
        addRaw("us negative time", kUs, ValueKind::Time, "-01:00:00");
        addRaw("us minute 60", kUs, ValueKind::Time, "12:60:00");
        addRaw("us second 60", kUs, ValueKind::Time, "12:00:60");
        addRaw("us no seconds", kUs, ValueKind::Time, "12:00");
        addRaw("us bad fraction", kUs, ValueKind::Time, "12:00:00.");
        addRaw("us 24 hours in datetime", kUs, ValueKind::DateTime, "2023-12-31 24:00:00");

        // Locales whose conventions match the raw forms only in part.
        const QLocale swedish(QLocale::Swedish, QLocale::Sweden);
        // Swedish writes the minus as U+2212 and the decimal mark as a comma.
        addConverted("sv minus sign", swedish, ValueKind::Decimal, "-0.5", "\u22120,5");
        // Swedish dates already match the raw form, so they stay raw unless a fraction needs a
        // comma.
        addRaw("sv date", swedish, ValueKind::Date, "2023-12-31");
        addRaw("sv datetime", swedish, ValueKind::DateTime, "2023-12-31 14:05:09");
        addConverted("sv datetime fraction", swedish, ValueKind::DateTime, "2023-12-31 14:05:09.5",
                     "2023-12-31 14:05:09,5");
        // Four-digit years stay four digits, so 1913 is not shown as 13.
        addConverted("de 1913 keeps its century", kGerman, ValueKind::Date, "1913-02-28",
                     "28.02.1913");
        addConverted("us 1913 keeps its century", kUs, ValueKind::DateTime, "1913-02-28 13:45:59",
                     "2/28/1913 1:45:59 PM");
        addConverted("fr already four digits", QLocale(QLocale::French, QLocale::France),
                     ValueKind::Date, "2024-02-29", "29/02/2024");
        addRaw("zh zone first", QLocale(QLocale::Chinese, QLocale::China), ValueKind::Time,
               "14:05:09");
        // Persian converts the digits themselves.
        addConverted("fa zone in brackets", QLocale(QLocale::Persian, QLocale::Iran),
                     ValueKind::Time, "14:05:09", "۱۴:۰۵:۰۹");
        // The literal h of the Swiss French time format comes through, as does the dot between
        // hour and minute.
        addConverted("fr quoted literal", QLocale(QLocale::French, QLocale::Switzerland),
                     ValueKind::Time, "14:05:09.5", "14.05:09,5 h");
    }
    void toText() {
        QFETCH(QLocale, locale);
        QFETCH(ValueKind, kind);
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        QFETCH(bool, keepsRaw);
        // Filled in advance with longer text, so any leftover would show in a converted result.
        QString scratch = QStringLiteral("left over from an earlier, longer value");
        const QStringView text = ValueTextConverter(locale).toText(kind, raw, scratch);
        QCOMPARE(text, expected);
        // Pointer equality tells a view of raw apart from a copy with the same characters.
        QCOMPARE(text.data() == raw.constData(), keepsRaw);
    }

    // Dates and times are rendered from formats prepared once per locale; in every locale Qt
    // knows they must read as QLocale itself renders the same formats.
    void preparedFormatsRenderAsQLocaleDoes() {
        const QList<QLocale> locales = QLocale::matchingLocales(
            QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        // Guards against an empty locale list letting the loops pass without checking anything.
        QVERIFY(locales.size() > 300);
        // Years 1, 999, 1000 and 9999 cover one to four digits; 2024-02-29 is a leap day.
        const QList<QDate> dates = {QDate(1, 1, 1),     QDate(999, 9, 9),    QDate(1000, 10, 10),
                                    QDate(2024, 2, 29), QDate(2023, 12, 31), QDate(9999, 12, 31)};
        const QList<QTime> times = {QTime(0, 0, 0),  QTime(0, 5, 9),   QTime(9, 59, 59),
                                    QTime(11, 0, 1), QTime(12, 0, 0),  QTime(12, 30, 0),
                                    QTime(13, 5, 9), QTime(23, 59, 59)};
        int checked = 0;
        for (const QLocale& locale : locales) {
            const ValueTextConverter converter(locale);
            const fs::criteria::ValueTextFormats formats = fs::criteria::valueTextFormats(locale);
            // The C locale is kept raw, so only its raw text is expected.
            const bool keepAll = locale.language() == QLocale::C;
            QString scratch;
            for (const QDate& date : dates) {
                const QString raw = date.toString(Qt::ISODate);
                // A locale whose date format is the ISO pattern keeps the raw date.
                const QString expected = keepAll || formats.date == u"yyyy-MM-dd"
                                             ? raw
                                             : locale.toString(date, formats.date);
                QCOMPARE(converter.toText(ValueKind::Date, raw, scratch).toString(), expected);
                for (const QTime& time : times) {
                    for (const QString& fraction : {QString(), QStringLiteral("0001")}) {
                        const QString rawTime =
                            time.toString(u"HH:mm:ss") + (fraction.isEmpty() ? "" : "." + fraction);
                        // formats.time holds kFractionMark where the fraction goes; it is replaced
                        // by the locale's decimal point and digits, or removed when there is no
                        // fraction.
                        QString clock = locale.toString(time, formats.time);
                        clock.replace(
                            fs::criteria::kFractionMark,
                            fraction.isEmpty() ? QString() : locale.decimalPoint() + fraction);
                        // The raw date-time joins the ISO date and the time with a space.
                        const QString rawDateTime = raw + u' ' + rawTime;
                        const QString text =
                            converter.toText(ValueKind::DateTime, rawDateTime, scratch).toString();
                        // Skips date-times the converter keeps raw, so only converted ones are
                        // compared and counted.
                        if (keepAll || (formats.date == u"yyyy-MM-dd" && text == rawDateTime)) {
                            continue;  // kept raw, as the converter's own rules say
                        }
                        QCOMPARE(text, locale.toString(date, formats.date) + u' ' + clock);
                        ++checked;
                    }
                }
            }
        }
        // Makes sure the skips above did not leave the comparison empty.
        QVERIFY(checked > 10000);
    }

    // Where the converter says a kind keeps tabs and line breaks out, a search for them gives the
    // same answer on the raw text as on the value text, in every locale, so the search may skip
    // converting.
    void rawTextDecidesWhereControlsAreKeptOut() {
        const QList<QLocale> locales = QLocale::matchingLocales(
            QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        // Each kind has samples with and without tabs or line breaks, so both answers of the
        // search are exercised.
        const QList<QPair<ValueKind, QStringList>> samples = {
            {ValueKind::Integer, {"-12", "7", "1\t2"}},
            {ValueKind::Decimal, {"-1234.50", "0.5", "1.\r\n5"}},
            {ValueKind::Real, {"-1.5e-07", "3"}},
            {ValueKind::Date, {"2024-02-29", "0000-00-00", "2024-01-01\t"}},
            {ValueKind::Time, {"00:00:00", "13:05:09.25", "-838:59:59", "1\r2:00:00"}},
            {ValueKind::DateTime,
             {"2023-12-31 14:05:09", "2023-12-31 00:00:00.000001", "2023-12-31\t14:05:09"}},
        };
        int decided = 0;
        for (const QLocale& locale : locales) {
            const ValueTextConverter converter(locale);
            for (const auto& [kind, raws] : samples) {
                for (const QStringView controls : {QStringView(u"\t"), QStringView(u"\r\n")}) {
                    // Only kinds the converter claims to keep the controls out of are checked.
                    if (!converter.keepsOut(kind, controls)) {
                        continue;
                    }
                    ++decided;
                    // A one-character view is the tab, the other is CR LF.
                    const auto criterion = controls.size() == 1
                                               ? fs::criteria::Criterion::ContainingTabs
                                               : fs::criteria::Criterion::ContainingEnters;
                    for (const QString& raw : raws) {
                        QString scratch;
                        const QStringView text = converter.toText(kind, raw, scratch);
                        // Both calls are case-sensitive and differ only in the text they are
                        // given.
                        QCOMPARE(fs::criteria::testValue(criterion, {false, raw},
                                                         fs::criteria::CompareMode::CaseSensitive,
                                                         {}, nullptr),
                                 fs::criteria::testValue(criterion, {false, text},
                                                         fs::criteria::CompareMode::CaseSensitive,
                                                         {}, nullptr));
                    }
                }
            }
        }
        // Where it pays: every kind of the locales the search is measured in.
        for (const QLocale& locale :
             {QLocale::c(), kGerman, QLocale(QLocale::English, QLocale::UnitedStates)}) {
            for (const auto& sample : samples) {
                // All three controls together must be kept out for every sample kind in these
                // locales.
                QVERIFY2(ValueTextConverter(locale).keepsOut(sample.first, u"\t\r\n"),
                         qPrintable(locale.name()));
            }
        }
        // Makes sure enough locale, kind and control combinations were actually decided.
        QVERIFY(decided > 1000);
    }

    void scratchIsReusedForNumbers() {
        const ValueTextConverter converter(kGerman);
        QString scratch;
        // German turns the decimal point into a comma, so the result is built in scratch.
        QCOMPARE(converter.toText(ValueKind::Decimal, u"-123456.789", scratch), u"-123456,789");
        const QChar* buffer = scratch.constData();
        QCOMPARE(converter.toText(ValueKind::Decimal, u"1.5", scratch), u"1,5");
        // The shorter second result reuses the same buffer rather than a new one.
        QCOMPARE(scratch.constData(), buffer);
    }
};

QTEST_GUILESS_MAIN(TestValueText)
#include "test_value_text.moc"
