/*
 * Checks how WindowPointer reads a cursor file's hot spot and what the window shows for each
 * pointer value. cursorHotSpot is tested on raw header bytes. writeCursor makes a real file from a
 * Qt-written icon with patched header bytes, and loadHandCursor then decides what
 * MousePointer::Custom shows.
 */
#include <QWidget>
#include <QtTest>

#include "gui/shell/WindowPointer.h"

namespace {

// A cursor file: an icon written by Qt, turned into a cursor with the given hot spot.
QString writeCursor(const QTemporaryDir& dir, int type, int x, int y) {
    // Returns an empty path when Qt cannot write the ico format, and the caller checks for that.
    const QString icon = dir.filePath("hand.ico");
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    if (!image.save(icon, "ico")) {
        return QString();
    }
    QFile file(icon);
    file.open(QIODevice::ReadOnly);
    QByteArray bytes = file.readAll();
    // Offset 2 takes the type, and offsets 10 and 12 take the hot spot's x and y. Each value must
    // fit in one byte.
    bytes[2] = char(type);
    bytes[10] = char(x);
    bytes[12] = char(y);
    const QString cursor = dir.filePath(QStringLiteral("HAND-%1.CUR").arg(type));
    QFile out(cursor);
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
    return cursor;
}

}  // namespace

class HandCursorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hotSpotComesFromTheCursorFile_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QPoint>("expected");
        const QByteArray cursor = QByteArray::fromHex("0000020001002020000006000900");
        QTest::newRow("cursor") << cursor << QPoint(6, 9);
        // Every row except the first must give the point (0, 0).
        QTest::newRow("icon") << QByteArray(cursor).replace(2, 1, "\x01") << QPoint(0, 0);
        // The explicit length 1 matters here. Read as a C string, "\x00" counts as empty, so the
        // byte would be deleted instead of zeroed.
        QTest::newRow("no images") << QByteArray(cursor).replace(4, 1, "\x00", 1) << QPoint(0, 0);
        // One byte short of the full 14-byte header.
        QTest::newRow("too short") << cursor.left(13) << QPoint(0, 0);
        // The same length as the header, so it is refused by its content and not by its size.
        QTest::newRow("not an icon") << QByteArray("GIF89a........") << QPoint(0, 0);
    }
    void hotSpotComesFromTheCursorFile() {
        QFETCH(QByteArray, header);
        QFETCH(QPoint, expected);
        QCOMPARE(fs::cursorHotSpot(header), expected);
    }

    // Custom shows the loaded cursor with the file's hot spot, and Hourglass still maps to Qt's
    // wait cursor.
    void aCursorFileBecomesTheHand() {
        QTemporaryDir dir;
        QWidget window;
        fs::WindowPointer pointer(window);
        const QString path = writeCursor(dir, 2, 6, 9);
        QVERIFY(!path.isEmpty());
        QVERIFY(pointer.loadHandCursor(path));
        QCOMPARE(pointer.handCursor()->hotSpot(), QPoint(6, 9));
        pointer.set(fs::MousePointer::Custom);
        QCOMPARE(window.cursor().hotSpot(), QPoint(6, 9));
        pointer.set(fs::MousePointer::Hourglass);
        QCOMPARE(window.cursor().shape(), Qt::WaitCursor);
    }

    // A failed load keeps no cursor. value() still reports Custom while the window shows the plain
    // arrow.
    void anUnreadableFileLeavesTheDefaultArrow() {
        QTemporaryDir dir;
        QFile junk(dir.filePath("HAND-M.CUR"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a cursor");
        junk.close();
        QWidget window;
        fs::WindowPointer pointer(window);
        QVERIFY(!pointer.loadHandCursor(junk.fileName()));
        QVERIFY(!pointer.hasHandCursor());
        pointer.set(fs::MousePointer::Custom);
        QCOMPARE(pointer.value(), fs::MousePointer::Custom);
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
    }
};

QTEST_MAIN(HandCursorTest)
#include "test_hand_cursor.moc"
