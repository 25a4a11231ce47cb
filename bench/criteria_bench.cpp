// Measures the per-value cost of the record criteria and the value text conversion, the two
// steps a search runs on every value of every record.
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <cstdio>

#include "core/criteria/RecordCriteria.h"
#include "core/criteria/UserPattern.h"
#include "core/criteria/ValueText.h"

using namespace fs::criteria;

namespace {

// Values shaped like a typical table: names, numbers, dates, free text, some nulls.
QList<QString> sampleValues(int count) {
    // Eight shapes: value i is shape i % 8 followed by the digit i % 7, so i = 9 gives "123452"
    // and the empty shape becomes a single digit.
    const QList<QString> shapes = {
        QStringLiteral("Alice"),
        QStringLiteral("12345"),
        QStringLiteral("-17.25"),
        QStringLiteral("2023-12-31 14:05:09"),
        QStringLiteral(""),
        QStringLiteral("Line one\r\nLine two with a\ttab"),
        QStringLiteral("x@example.org"),
        QStringLiteral("A longer free text that holds no needle."),
    };
    QList<QString> values;
    values.reserve(count);
    for (int i = 0; i < count; ++i) {
        values.append(shapes[i % shapes.size()] + QString::number(i % 7));
    }
    return values;
}

// Each criterion number from 1 to kCriterionCount is timed twice, case-sensitive and
// case-insensitive, over the same values. The hits are summed and printed so that the work is
// used.
void benchCriteria(const QList<QString>& values) {
    QString result;
    for (int c = 1; c <= kCriterionCount; ++c) {
        for (CompareMode mode : {CompareMode::CaseSensitive, CompareMode::CaseInsensitive}) {
            // A run compiles its pattern once, as here.
            const QRegularExpression pattern = compilePattern(QStringLiteral("needle"), mode);
            QElapsedTimer timer;
            timer.start();
            qsizetype hits = 0;
            for (qsizetype i = 0; i < values.size(); ++i) {
                // The first member is true for every 13th value (i = 0, 13, 26 and so on); 13 and
                // 8 share no factor, so this lands on every shape in turn.
                const FieldText field{i % 13 == 0, values[i]};
                hits += testValue(Criterion(c), field, mode, u"needle", &result, &pattern);
            }
            std::printf("criterion %2d %s %6.1f ns/value, %lld hits\n", c,
                        mode == CompareMode::CaseSensitive ? "exact " : "folded",
                        double(timer.nsecsElapsed()) / double(values.size()),
                        static_cast<long long>(hits));
        }
    }
}

// The lengths of the converted texts are summed and printed, which keeps the conversions from
// being dropped; the same scratch string is passed to every call.
void benchValueText(const QLocale& locale, fs::ValueKind kind, QStringView raw, int count) {
    const ValueTextConverter converter(locale);
    QString scratch;
    qsizetype total = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        total += converter.toText(kind, raw, scratch).size();
    }
    std::printf("value text %-6s %-28s %7.1f ns/value (%lld chars)\n", qPrintable(locale.name()),
                qPrintable(raw.toString()), double(timer.nsecsElapsed()) / count,
                static_cast<long long>(total));
}

}  // namespace

int main() {
    benchCriteria(sampleValues(1'000'000));
    const QLocale german(QLocale::German, QLocale::Germany);
    // Each kind is converted under the C locale and then under German, to show what locale
    // formatting costs.
    for (const QLocale& locale : {QLocale::c(), german}) {
        benchValueText(locale, fs::ValueKind::Integer, u"123456", 1'000'000);
        benchValueText(locale, fs::ValueKind::Decimal, u"-1234.50", 1'000'000);
        // Fewer repetitions for the date, whose conversion is the slowest of the three.
        benchValueText(locale, fs::ValueKind::DateTime, u"2023-12-31 14:05:09", 200'000);
    }
    // Also reports whether this criterion text is recognised by name.
    std::printf("criterion lookup: %s\n",
                criterionFromText(u"Find record(s) not containing null") ? "found" : "missing");
}
