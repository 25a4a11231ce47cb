/*
 * Tests how the results list becomes copied text and how hit values become JSON strings. fill
 * rebuilds the columns as "Header 1", "Header 2" and so on and appends the rows. resultsText
 * measures every column and then renders every row, calling its yield function once per row in
 * each pass; several tests use that call to clear, refill or reshape the list mid-copy and check
 * that the copy either throws fs::Failure or keeps to what it started with. Each JSON case runs
 * twice, writing UTF-8 and then ASCII only, and the output is parsed back.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "core/Failure.h"
#include "core/results/JsonLines.h"
#include "core/results/ResultsModel.h"
#include "core/results/ResultsText.h"

using fs::ResultsModel;
using Rows = QList<QStringList>;

namespace {

// Clears only the columns; rows already in the list stay, so each test fills a fresh list.
void fill(ResultsModel& list, int columns, const Rows& rows) {
    list.clearColumns();
    for (int c = 0; c < columns; ++c) {
        list.addColumn(QStringLiteral("Header %1").arg(c + 1));
    }
    for (const QStringList& row : rows) {
        list.appendRow(row);
    }
}

// Does nothing, so the copy runs with no change to the list between rows.
const fs::RowYield kNoYield = [] {};

}  // namespace

class ResultsTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Whatever a value holds, its JSON string parses, says what the value says (an unpaired
    // surrogate as U+FFFD) and holds nothing a terminal or a JavaScript reader acts on.
    void jsonStringsParseWhateverTheValue_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("parsed");  // null: the value itself
        // An empty written means the UTF-8 output must equal the ascii bytes too, as the choice of
        // expected below shows.
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("ascii");
        const QString emoji = QString::fromUcs4(U"\U0001F600");
        QTest::newRow("quotes, backslash, controls")
            << QString("a\"b\\c\td\r\ne\x01\x1b[1m") << QString() << QByteArray()
            << QByteArray("\"a\\\"b\\\\c\\td\\r\\ne\\u0001\\u001b[1m\"");
        // DEL, the C1 control U+009B and the line and paragraph separators are escaped even when
        // UTF-8 is allowed.
        QTest::newRow("DEL, C1 CSI, separators")
            << QString("x\x7f\u009b2J\u2028\u2029") << QString()
            << QByteArray("\"x\\u007f\\u009b2J\\u2028\\u2029\"")
            << QByteArray("\"x\\u007f\\u009b2J\\u2028\\u2029\"");
        QTest::newRow("letters and a pair") << (QString("Zürich ") + emoji) << QString()
                                            << (QByteArray("\"Z\xc3\xbcrich \xf0\x9f\x98\x80\""))
                                            << QByteArray("\"Z\\u00fcrich \\ud83d\\ude00\"");
        // A pair across the end of the 4,096 units the writer makes room for at a time.
        QTest::newRow("long value") << (QString(4095, 'a') + emoji) << QString()
                                    << ('"' + QByteArray(4095, 'a') + "\xf0\x9f\x98\x80\"")
                                    << ('"' + QByteArray(4095, 'a') + "\\ud83d\\ude00\"");
        QTest::newRow("unpaired surrogates")
            << (QString(QChar(0xD800)) + "a" + QChar(0xDC00)) << QString("\uFFFDa\uFFFD")
            << QByteArray(
                   "\"\xef\xbf\xbd"
                   "a\xef\xbf\xbd\"")
            << QByteArray("\"\\ufffda\\ufffd\"");
    }
    void jsonStringsParseWhateverTheValue() {
        QFETCH(QString, value);
        QFETCH(QString, parsed);
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, ascii);
        for (const bool asciiOnly : {false, true}) {
            fs::JsonLines lines(QString(), QString(), asciiOnly);
            QByteArray out;
            lines.appendHit({value, u"t", 1, 0, u"d", {}, u"f", false}, out);
            // ASCII mode, or a case without its own UTF-8 bytes, expects the ascii column.
            const QByteArray expected = asciiOnly || written.isEmpty() ? ascii : written;
            // The closing '}' right after the value means the value must be the last member
            // written.
            QVERIFY2(out.contains("\"value\":" + expected + '}'), out.constData());
            QJsonParseError error;
            const QJsonObject hit = QJsonDocument::fromJson(out, &error).object();
            QCOMPARE(error.error, QJsonParseError::NoError);
            QCOMPARE(hit["value"].toString(), parsed.isNull() ? value : parsed);
        }
    }

    void rendersAlignedLines_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("text");

        // Every column but the last is padded with spaces to its widest cell and followed by a
        // tab, and each line ends in CRLF. Column 1 is 4 wide, so "ab" gets two spaces; column 2
        // is 2 wide, so "1" gets one; the last column is never padded.
        QTest::newRow("two rows, three columns") << 3 << Rows{{"ab", "1", "3"}, {"abcd", "12", "3"}}
                                                 << QString("ab  \t1 \t3\r\nabcd\t12\t3\r\n");
        // "a" is padded to the 3 of "bbb", and the tab still follows although nothing comes after
        // it.
        QTest::newRow("empty last cell keeps the tab before it")
            << 2 << Rows{{"a", ""}, {"bbb", "x"}} << QString("a  \t\r\nbbb\tx\r\n");
        // Only the last cell of a line loses its trailing spaces: "x  " becomes "x".
        QTest::newRow("trailing spaces of the last value go")
            << 2 << Rows{{"a", "x  "}, {"bb", "yyyy"}} << QString("a \tx\r\nbb\tyyyy\r\n");
        // Trimming stops at the tab, so "x\t " loses only its space.
        QTest::newRow("trailing tab of a value stays")
            << 2 << Rows{{"a", "x\t "}} << QString("a\tx\t\r\n");
        // "a\tb" counts as 3 units wide, so "e" gets two spaces, and the CRLF inside "c\r\nd" is
        // copied unchanged.
        QTest::newRow("tab and line break inside values are copied as they are")
            << 2 << Rows{{"a\tb", "c\r\nd"}, {"e", "f"}} << QString("a\tb\tc\r\nd\r\ne  \tf\r\n");
        // With one column every cell is the last, so "a " and "   " are trimmed while the leading
        // space of " b" stays.
        QTest::newRow("spaces-only single column leaves earlier lines alone")
            << 1 << Rows{{"a "}, {"   "}, {" b"}} << QString("a\r\n\r\n b\r\n");
        // " a" is padded to the 3 of "bcd", and the empty middle cell to the 2 of "ef".
        QTest::newRow("leading spaces and inner padding stay")
            << 3 << Rows{{" a", "", "z"}, {"bcd", "ef", "g"}}
            << QString(" a \t  \tz\r\nbcd\tef\tg\r\n");
        // The emoji is two UTF-16 units, so "é", one unit, gets one space.
        QTest::newRow("widths count UTF-16 code units")
            << 2
            << Rows{{QString::fromUtf8("\xF0\x9F\x98\x80"), "x"}, {QString::fromUtf8("é"), "y"}}
            << QString::fromUtf8("\xF0\x9F\x98\x80\tx\r\né \ty\r\n");
        // The first row has one cell; its missing cells count as empty, so the middle column is
        // padded with 2 spaces.
        QTest::newRow("sub-items never set read as empty")
            << 3 << Rows{{"a"}, {"b", "cc", "d"}} << QString("a\t  \t\r\nb\tcc\td\r\n");
        QTest::newRow("cells beyond the column headers are not copied")
            << 1 << Rows{{"a", "hidden"}} << QString("a\r\n");
        QTest::newRow("no rows gives no text") << 3 << Rows{} << QString();
    }

    void rendersAlignedLines() {
        QFETCH(int, columns);
        QFETCH(Rows, rows);
        QFETCH(QString, text);
        ResultsModel list;
        fill(list, columns, rows);
        QCOMPARE(fs::resultsText(list, kNoYield), text);
    }

    // For a terminal: each cell's control characters shown as escapes, the columns as wide as
    // the cells so shown; the tabs and line ends of the layout stay.
    void controlsShownForATerminalKeepTheColumnsAligned() {
        ResultsModel list;
        fill(list, 3, {{"a\x1b[2J", "b\r\nc", "\x07"}, {"d\te", "f", "g\u009b"}});
        // ESC shows as \e, CR LF as \r\n, BEL as \x07 and U+009B as \x9b, while the tab inside
        // "d\te" stays a tab. Column 1 is 6 wide ("a\e[2J"), so "d\te" gets 3 spaces; column 2 is
        // 6 wide ("b\r\nc"), so "f" gets 5.
        QCOMPARE(fs::resultsText(list, kNoYield, fs::Controls::Shown),
                 QString("a\\e[2J\tb\\r\\nc\t\\x07\r\nd\te   \tf     \tg\\x9b\r\n"));
    }

    void headersNeverAppear() {
        ResultsModel list;
        list.addColumn("Results");
        list.addColumn("Row");
        list.appendRow({"x", "1"});
        QCOMPARE(fs::resultsText(list, kNoYield), QString("x\t1\r\n"));
    }

    void cellLongerThanSixteenBitsSetsTheWidth() {
        const QString longCell(40000, u'x');
        ResultsModel list;
        // The 40000-unit first cell makes column 1 40000 wide, so "s" gets 39999 spaces; column 2
        // is 2 wide, so "a" gets one.
        fill(list, 3, {{longCell, "a", "b"}, {"s", "cc", "d"}});

        const QString text = fs::resultsText(list, kNoYield);
        QCOMPARE(text, longCell + "\ta \tb\r\n" + "s" + QString(39999, u' ') + "\tcc\td\r\n");
    }

    void wideLastColumnIsNotPaddedIntoOtherLines() {
        ResultsModel list;
        fill(list, 2, {{"a", QString(100000, u'y')}, {"b", "z"}});
        const QString text = fs::resultsText(list, kNoYield);
        // Row 1 is 1 + 1 + 100000 + 2 units and row 2, "b\tz\r\n", is 5, so 100009 in all: "z"
        // gets none of the wide column's padding.
        QCOMPARE(text.size(), qsizetype(100000 + 2 + 2 + 3 + 2));
        QVERIFY(text.endsWith("b\tz\r\n"));
    }

    void yieldsOncePerRowWhileMeasuringAndOnceWhileRendering() {
        ResultsModel list;
        fill(list, 2, {{"a", "b"}, {"c", "d"}, {"e", "f"}});
        int yields = 0;
        fs::resultsText(list, [&] { ++yields; });
        // 3 rows in each of 2 passes gives 6 calls.
        QCOMPARE(yields, 6);
    }

    void removedRowsFailTheCopy_data() {
        QTest::addColumn<int>("clearAtYield");
        // Yields 1 to 3 fall in the measuring pass and 4 to 6 in the rendering pass.
        QTest::newRow("while measuring, first row") << 1;
        QTest::newRow("while measuring, last row") << 3;
        QTest::newRow("while rendering, first row") << 4;
        QTest::newRow("while rendering, last row") << 6;
    }

    void removedRowsFailTheCopy() {
        QFETCH(int, clearAtYield);
        ResultsModel list;
        fill(list, 2, {{"a", "b"}, {"c", "d"}, {"e", "f"}});
        int yields = 0;
        QVERIFY_THROWS_EXCEPTION(fs::Failure, fs::resultsText(list, [&] {
                                     if (++yields == clearAtYield) {
                                         list.clearRows();
                                     }
                                 }));
        // No further yield is called after the clear, even when the clear comes at the last row of
        // a pass.
        QCOMPARE(yields, clearAtYield);
    }

    void listClearedAndRefilledStillFails() {
        ResultsModel list;
        fill(list, 1, {{"a"}, {"b"}});
        int yields = 0;
        QVERIFY_THROWS_EXCEPTION(fs::Failure, fs::resultsText(list, [&] {
                                     if (++yields == 1) {
                                         list.clearRows();
                                         // The refilled list holds more rows than before, yet the
                                         // copy still fails.
                                         list.appendRow({"new 1"});
                                         list.appendRow({"new 2"});
                                         list.appendRow({"new 3"});
                                     }
                                 }));
    }

    void rowsAndHeadersChangedMeanwhileDoNotChangeTheText() {
        ResultsModel list;
        fill(list, 2, {{"a", "b"}, {"cc", "d"}});
        int yields = 0;
        const QString text = fs::resultsText(list, [&] {
            if (++yields == 1) {
                // A search started meanwhile: new headers and more rows.
                list.clearColumns();
                list.addColumn("Results");
                list.addColumn("Row");
                list.addColumn("Column");
                // Neither this row nor the three headers reach the result: the text keeps the two
                // columns, two rows and widths of the list as it was when the copy began.
                list.appendRow({"wider than all", "1", "2"});
            }
        });
        QCOMPARE(text, QString("a \tb\r\ncc\td\r\n"));
    }
};

QTEST_GUILESS_MAIN(ResultsTextTest)
#include "test_results_text.moc"
