#include <QRandomGenerator>
#include <QTest>

#include "core/criteria/CaseInsensitiveFind.h"

using fs::criteria::findCaseInsensitive;

namespace {
QString u16(const char16_t* text) {
    return QString::fromUtf16(text);
}
}  // namespace

// The fast search must give exactly Qt's answer, including for the non-ASCII characters whose
// case folding is ASCII and for characters that merely look like ASCII letters.
class TestCaseInsensitiveFind : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tricky_data() {
        QTest::addColumn<QString>("haystack");
        QTest::addColumn<QString>("needle");
        QTest::newRow("kelvin sign matches k") << u16(u"a\u212Aey") << "KEY";
        QTest::newRow("long s matches s") << u16(u"mi\u017F\u017Fion") << "mission";
        QTest::newRow("special before ascii match") << u16(u"\u212A k") << "k";
        QTest::newRow("special after ascii match") << u16(u"k \u212A") << "K";
        QTest::newRow("special inside window") << u16(u"xxsa\u017Fy") << "SAS";
        QTest::newRow("dotted capital I") << u16(u"\u0130stanbul") << "istanbul";
        QTest::newRow("dotless i") << u16(u"\u0131f if") << "IF";
        QTest::newRow("sharp s is not ss") << u16(u"stra\u00DFe strasse") << "SS";
        QTest::newRow("accented letters") << u16(u"Z\u00FCrich ZURICH") << "zurich";
        QTest::newRow("fullwidth letters") << u16(u"\uFF21\uFF22 ab") << "AB";
        QTest::newRow("surrogate pair before match") << u16(u"\U0001F600Name") << "name";
        QTest::newRow("needle longer than haystack") << QString("ab") << "abc";
        QTest::newRow("match at the very end") << QString("xxxABC") << "abc";
        QTest::newRow("partial match then real one") << QString("aaAab") << "AAB";
        QTest::newRow("non-ascii needle") << u16(u"K\u00D6LN k\u00F6ln") << u16(u"k\u00F6ln");
        QTest::newRow("punctuation is not folded") << QString("[@]`{") << "`{";
    }
    void tricky() {
        QFETCH(QString, haystack);
        QFETCH(QString, needle);
        QCOMPARE(findCaseInsensitive(haystack, needle),
                 QStringView(haystack).indexOf(needle, 0, Qt::CaseInsensitive));
    }

    // Random texts over an alphabet rich in folding traps.
    void randomTextsAgreeWithQt() {
        const QString alphabet =
            u16(u"aAkKsSiIxX \u212A\u017F\u0130\u0131\u00DF\u00E9\u00C9\u6771") +
            u16(u"\U0001F600");
        QRandomGenerator random(20241208);
        auto text = [&](int maxLength) {
            QString s;
            const int length = random.bounded(maxLength + 1);
            for (int i = 0; i < length; ++i) {
                s += alphabet[random.bounded(int(alphabet.size()))];
            }
            return s;
        };
        for (int round = 0; round < 20000; ++round) {
            const QString haystack = text(12);
            const QString needle = text(3);
            if (needle.isEmpty()) {
                continue;
            }
            QCOMPARE(findCaseInsensitive(haystack, needle),
                     QStringView(haystack).indexOf(needle, 0, Qt::CaseInsensitive));
        }
    }
};

QTEST_APPLESS_MAIN(TestCaseInsensitiveFind)
#include "test_case_insensitive_find.moc"
