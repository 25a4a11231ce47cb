#include <malloc.h>

#include <QtTest>
#include <memory>

#include "core/results/ResultsModel.h"

using fs::Hit;
using fs::ResultsModel;

namespace {

// The heap this process has taken from the allocator, in bytes.
qint64 heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

}  // namespace

class HitStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every kind of row reads back as the texts the list used to keep for it, cell by cell, and
    // every cell's size is its text's.
    void rowsReadAsTheirTexts_data() {
        // 0 all-tables hit, 1 one-table hit, 2 row of texts, 3 all-databases hit
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("table");
        QTest::addColumn<qint64>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("cells");  // the first five cells

        QTest::newRow("all tables")
            << 0 << "a\tb"
            << "t1" << qint64(12) << 0 << QStringList() << QStringList{"a\tb", "t1", "12", "0", ""};
        QTest::newRow("all tables, large numbers")
            << 0 << ""
            << "long name" << qint64(9'876'543'210) << 1999 << QStringList()
            << QStringList{"", "long name", "9876543210", "1999", ""};
        QTest::newRow("all databases")
            << 3 << "v"
            << "t1" << qint64(4) << 2 << QStringList() << QStringList{"v", "db1", "t1", "4", "2"};
        QTest::newRow("one table")
            << 1 << "x"
            << "" << qint64(1) << 7 << QStringList() << QStringList{"x", "1", "7", "", ""};
        QTest::newRow("one table, field not in the layout")
            << 1 << "x"
            << "" << qint64(3) << Hit::kNoColumn << QStringList()
            << QStringList{"x", "3", "", "", ""};
        QTest::newRow("entire row")
            << 2 << ""
            << "" << qint64(0) << 0 << QStringList{"a", "", "ccc", QString::fromUtf8("😀")}
            << QStringList{"a", "", "ccc", QString::fromUtf8("😀"), ""};
        QTest::newRow("row without cells")
            << 2 << ""
            << "" << qint64(0) << 0 << QStringList() << QStringList{"", "", "", "", ""};
    }
    void rowsReadAsTheirTexts() {
        QFETCH(int, kind);
        QFETCH(QString, value);
        QFETCH(QString, table);
        QFETCH(qint64, row);
        QFETCH(int, column);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, cells);

        ResultsModel list;
        list.appendRow({"before", "the", "row"});  // rows of other kinds around it
        if (kind == 2) {
            list.appendRow(texts);
        } else {
            list.appendHit({value, kind == 1 ? QStringView() : QStringView(table), row, column,
                            kind == 3 ? QStringView(u"db1") : QStringView()});
        }
        list.appendHit({u"after", u"t9", 5, 5});
        for (int c = 0; c < cells.size(); ++c) {
            QCOMPARE(list.cell(1, c), cells[c]);
            QCOMPARE(list.cellSize(1, c), cells[c].size());
        }
        QCOMPARE(list.cell(0, 2), QString("row"));
        QCOMPARE(list.cell(2, 1), QString("t9"));
    }

    // Values of every length, from empty to longer than a shared chunk, keep their texts.
    void valuesOfAnyLengthKeepTheirText() {
        ResultsModel list;
        QStringList values;
        for (qsizetype length : {0, 1, 10, 1000, 131071, 131072, 1 << 20, (1 << 20) + 7, 5}) {
            values << QString(length, QChar(char16_t(u'a' + values.size())));
            list.appendHit({values.last(), u"t", values.size(), 0});
        }
        for (int i = 0; i < values.size(); ++i) {
            QCOMPARE(list.cell(i, 0), values[i]);
        }
        list.clearRows();
        QCOMPARE(list.rowTotal(), 0);
        QCOMPARE(list.bytesHeld(), 0);
    }

    // A hit with a ten-character value takes well under 128 bytes with what a view keeps for it,
    // and the list accounts for what it takes, so the memory budget sees the truth.
    void aHitIsCompactAndAccountedFor() {
        constexpr int kHits = 1'000'000;
        const QStringList tables = {"customers", "orders", "order_lines", "products"};
        malloc_trim(0);
        const qint64 before = heapInUse();
        auto list = std::make_unique<ResultsModel>();
        for (int i = 0; i < kHits; ++i) {
            list->appendHit({u"value 1234", tables[i % tables.size()], i / 8 + 1, i % 8});
        }
        const qint64 grown = heapInUse() - before;
        const double perHit = double(grown) / kHits;
        qInfo("%.1f bytes a hit in the list, %.1f accounted with a view's share", perHit,
              double(list->bytesHeld()) / kHits);
        QVERIFY2(perHit <= 64, qPrintable(QString::number(perHit)));
        QVERIFY(list->bytesHeld() >= grown);
        QVERIFY2(list->bytesHeld() <= 128LL * kHits, qPrintable(QString::number(perHit)));
        QCOMPARE(list->cell(kHits - 1, 1), QString("products"));
        QCOMPARE(list->cell(kHits - 1, 2), QString::number((kHits - 1) / 8 + 1));
    }
};

QTEST_GUILESS_MAIN(HitStoreTest)
#include "test_hit_store.moc"
