// Literals for copied statements: pure printable ASCII whatever the value, so no client character
// set turns a byte into a backslash or a quote and no paste loses a control character; a value
// that is not what its kind promises is written in hexadecimal rather than bare.
#include <QtTest>

#include "core/db/SqlText.h"

using fs::LiteralKind;

// Lets LiteralKind serve as a test data column type.
Q_DECLARE_METATYPE(LiteralKind)

class SqlLiteralsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void literalsArePrintableAscii_data() {
        QTest::addColumn<LiteralKind>("kind");
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("literal");
        const LiteralKind text = LiteralKind::Text;
        QTest::newRow("ASCII text, quote doubled") << text << QByteArray("it's") << "'it''s'";
        // Any byte outside printable ASCII turns the whole value into a _utf8mb4 hex literal, two
        // uppercase digits per byte, so the quote and the rest travel only as data.
        QTest::newRow("yen sign, Shift_JIS's backslash")
            << text << QByteArray("\xc2\xa5') OR 1; -- ")
            << "_utf8mb4 X'C2A52729204F5220313B202D2D20'";
        // Printable but a backslash: still hex, as with the tab and the NUL below.
        QTest::newRow("backslash") << text << QByteArray("a\\b") << "_utf8mb4 X'615C62'";
        QTest::newRow("tab") << text << QByteArray("a\tb") << "_utf8mb4 X'610962'";
        QTest::newRow("NUL") << text << QByteArray("a\0b", 3) << "_utf8mb4 X'610062'";
        // Empty text stays a quoted empty string, while an empty Verbatim value below becomes an
        // empty hex literal.
        QTest::newRow("empty text") << text << QByteArray("") << "''";
        QTest::newRow("number") << LiteralKind::Verbatim << QByteArray("-12.50e-3") << "-12.50e-3";
        QTest::newRow("integer") << LiteralKind::Verbatim << QByteArray("18446744073709551615")
                                 << "18446744073709551615";
        // Verbatim is written bare only when the bytes read as a number; otherwise it is hex.
        QTest::newRow("number that is not one")
            << LiteralKind::Verbatim << QByteArray("1) OR (1") << "_utf8mb4 X'3129204F52202831'";
        QTest::newRow("number with a second sign")
            << LiteralKind::Verbatim << QByteArray("--1") << "_utf8mb4 X'2D2D31'";
        QTest::newRow("empty number") << LiteralKind::Verbatim << QByteArray("") << "_utf8mb4 X''";
        QTest::newRow("date") << LiteralKind::Quoted << QByteArray("2024-01-05 06:07:08.5")
                              << "'2024-01-05 06:07:08.5'";
        // The Quoted kind falls back to hex in the same way.
        QTest::newRow("date that is not printable ASCII")
            << LiteralKind::Quoted << QByteArray("2024\\'") << "_utf8mb4 X'323032345C27'";
        QTest::newRow("float text") << LiteralKind::SinglePrecision << QByteArray("0.1") << "'0.1'";
        // Bytes become 0x followed by two uppercase hex digits per byte.
        QTest::newRow("bytes") << LiteralKind::Bytes << QByteArray("\x00\xff\\'", 4)
                               << "0x00FF5C27";
        // Bits read as one unsigned big-endian number: 0x0A 0xBC is 0x0ABC, which is 2748.
        QTest::newRow("bits") << LiteralKind::Bits << QByteArray("\x0a\xbc", 2) << "2748";
    }
    void literalsArePrintableAscii() {
        QFETCH(LiteralKind, kind);
        QFETCH(QByteArray, raw);
        QFETCH(QString, literal);
        QString written;
        // appendLiteral appends to the string it is given, and each row starts from an empty one.
        fs::appendLiteral(written, kind, raw.constData(), raw.size());
        QCOMPARE(written, literal);
        QString null;
        // A null pointer writes NULL, whatever the kind.
        fs::appendLiteral(null, kind, nullptr, 0);
        QCOMPARE(null, QString("NULL"));
    }
};

QTEST_GUILESS_MAIN(SqlLiteralsTest)
#include "test_sql_literals.moc"
