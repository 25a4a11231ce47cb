// The bounds and conditions of a table's key ranges: every row in exactly one range, whatever the
// key's values.
#include <QtTest>

#include "core/search/KeyRanges.h"

class KeyRangesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Integer bounds strictly between the least and greatest values and increasing, at the ends
    // of BIGINT and BIGINT UNSIGNED too; none where there is nothing to split.
    void integerBoundsSplitTheSpan_data() {
        QTest::addColumn<QString>("least");
        QTest::addColumn<QString>("greatest");
        QTest::addColumn<qint64>("ranges");
        QTest::addColumn<QStringList>("bounds");
        QTest::newRow("even") << "1"
                              << "100" << qint64(4) << QStringList{"25", "50", "75"};
        QTest::newRow("negative") << "-10"
                                  << "10" << qint64(2) << QStringList{"0"};
        QTest::newRow("more ranges than values") << "5"
                                                 << "8" << qint64(10) << QStringList{"5", "6", "7"};
        QTest::newRow("unsigned maximum")
            << "18446744073709551600"
            << "18446744073709551615" << qint64(3)
            << QStringList{"18446744073709551605", "18446744073709551610"};
        QTest::newRow("whole BIGINT")
            << "-9223372036854775808"
            << "18446744073709551615" << qint64(2) << QStringList{"4611686018427387903"};
        QTest::newRow("one value") << "7"
                                   << "7" << qint64(4) << QStringList{};
        QTest::newRow("one range") << "1"
                                   << "100" << qint64(1) << QStringList{};
        QTest::newRow("no rows (NULL)") << ""
                                        << "" << qint64(4) << QStringList{};
        QTest::newRow("not an integer") << "1.5"
                                        << "9" << qint64(4) << QStringList{};
    }
    void integerBoundsSplitTheSpan() {
        QFETCH(QString, least);
        QFETCH(QString, greatest);
        QFETCH(qint64, ranges);
        QFETCH(QStringList, bounds);
        QCOMPARE(fs::evenIntegerBounds(least, greatest, ranges), bounds);
    }

    // Consecutive conditions: the first unbounded below, the last above, each bound closing one
    // range and opening the next.
    void conditionsCoverEveryRowOnce() {
        QCOMPARE(fs::rangeConditions("`k`", {}), QStringList{QString()});
        QCOMPARE(fs::rangeConditions("`k`", {"5", "'a b'"}),
                 QStringList(
                     {" WHERE `k` <= 5", " WHERE `k` > 5 AND `k` <= 'a b'", " WHERE `k` > 'a b'"}));
    }
};

QTEST_GUILESS_MAIN(KeyRangesTest)
#include "test_key_ranges.moc"
