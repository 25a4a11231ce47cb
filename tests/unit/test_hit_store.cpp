#include <malloc.h>

#include <QtTest>
#include <memory>

#include "core/results/ResultsModel.h"
#include "core/search/HitBatch.h"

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
    // What a search on its own thread hands over in batches reaches the list exactly as if the
    // run had put it there itself: headers, every kind of hit and row with its cells, and each
    // hit's row key under the list's own naming numbers, across batches and after rows the
    // list already held.
    void batchesReachTheListAsTheRunReportedThem() {
        fs::RowNaming byKey{"d", "t", {"id"}, {fs::LiteralKind::Verbatim}, true};
        fs::RowNaming byValue{QString(), "u", {"a", "b"}, {}, false};
        const QString table = QStringLiteral("t");
        const QString database = QStringLiteral("d");
        QString changing = QStringLiteral("u1");
        // Each literal followed by a NUL, as a row key keeps them.
        const auto literals = [](QStringList values) { return values.join(QChar(0)) + QChar(0); };
        const QString one = literals({"1"});
        const QString pq = literals({"'p'", "'q'"});
        const QString rs = literals({"'r'", "'s'"});
        const QString xNull = literals({"'x'", "NULL"});
        const QStringView rowTexts[] = {u"x", QStringView(), u"y\tz"};
        const quint8 rowNulls[] = {0, 1, 0};
        // The run's calls, on the sink it is given; `split` starts a new batch.
        const auto report = [&](fs::HitSink& sink, const std::function<void()>& split) {
            changing = QStringLiteral("u1");
            sink.clearColumns();
            sink.addColumn(QStringLiteral("Results"), 7000);
            sink.addColumn(QStringLiteral("Row"), 800);
            const quint32 key = sink.addNaming(byKey);
            sink.appendHit({u"a b", table, 1, 0, database, {key, 1, one}, u"f", false});
            sink.appendHit({u"", table, 1, 2, database, {key, 1, one}, u"g", true});
            split();
            const quint32 value = sink.addNaming(byValue);
            sink.appendHit({u"c", table, 2, 1, database, {key, 2, QStringView()}, u"f"});
            sink.appendHit({u"d", changing, 7, 3, QStringView(), {value, 7, pq}});
            changing[1] = u'2';  // a name that changes in place is kept anew
            sink.appendHit({u"e", changing, 8, 3, QStringView(), {value, 8, rs}});
            sink.appendHit({u"f", QStringView(), 9, Hit::kNoColumn});
            split();
            sink.appendRow(rowTexts, rowNulls, 3, {value, 10, xNull});
            sink.publish();
        };
        ResultsModel direct;
        ResultsModel batched;
        for (ResultsModel* list : {&direct, &batched}) {
            list->appendRow({QStringLiteral("earlier")});
            list->addNaming(fs::RowNaming{QString(), "old", {"k"}, {}, true});
        }
        report(direct, [] {});
        std::vector<fs::HitBatch> batches(1);
        struct Collector final : fs::HitSink {
            std::vector<fs::HitBatch>& batches;
            quint32 namings = 0;
            explicit Collector(std::vector<fs::HitBatch>& to) : batches(to) {}
            void clearColumns() override { batches.back().clearColumns(); }
            void addColumn(const QString& header, int width) override {
                batches.back().addColumn(header, width);
            }
            void appendHit(const Hit& hit) override { batches.back().appendHit(hit); }
            void appendRow(const QStringView* texts, const quint8* nulls, qsizetype count,
                           const fs::RowKey& key) override {
                batches.back().appendRow(texts, nulls, count, key);
            }
            quint32 addNaming(const fs::RowNaming& naming) override {
                batches.back().addNaming(++namings, naming);
                return namings;
            }
            void publish() override { batches.back().publish(); }
            qint64 bytesHeld() const override { return 0; }
        } collector(batches);
        report(collector, [&] { batches.emplace_back(); });
        QCOMPARE(batches.size(), size_t(3));
        std::vector<quint32> namings;
        for (const fs::HitBatch& batch : batches) {
            QVERIFY(!batch.empty() && batch.bytes() > 0);
            batch.applyTo(batched, namings);
        }

        QCOMPARE(batched.columnTotal(), direct.columnTotal());
        QCOMPARE(batched.columns()[1].widthTwips, 800);
        QCOMPARE(batched.rowTotal(), direct.rowTotal());
        QCOMPARE(batched.rowCount(), int(direct.rowTotal()));  // published
        for (qsizetype row = 0; row < direct.rowTotal(); ++row) {
            QCOMPARE(batched.row(row), direct.row(row));
            const auto want = direct.hits().namedRow(row);
            const auto got = batched.hits().namedRow(row);
            QCOMPARE(got.has_value(), want.has_value());
            if (want) {
                QCOMPARE(got->naming->table, want->naming->table);
                QCOMPARE(got->entry, want->entry);
                QCOMPARE(got->literals.toString(), want->literals.toString());
                QCOMPARE(got->literals.isNull(), want->literals.isNull());
            }
        }
        QCOMPARE(batched.row(4).at(1), QStringLiteral("u1"));
        QCOMPARE(batched.row(5).at(1), QStringLiteral("u2"));
    }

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
