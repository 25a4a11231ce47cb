// Names and values shown where they could act: on a terminal (control characters) and in a
// statement's comment line (anything that is not a printable character of one line).
#include <QtTest>

#include "core/VisibleText.h"

using fs::Escaped;

class VisibleTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void escapesWhatWouldAct_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("controls");     // Escaped::Controls
        QTest::addColumn<QString>("unprintable");  // Escaped::Unprintable
        QTest::newRow("plain text, kept whole")
            << QString("Caf\u00e9 `x` 'y' \U0001F600") << QString("Caf\u00e9 `x` 'y' \U0001F600")
            << QString("Caf\u00e9 `x` 'y' \U0001F600");
        // Newlines become \n and \r\n in both modes, but the tab is kept under Controls and
        // becomes \t only under Unprintable.
        QTest::newRow("line ends and tab")
            << QString("a\nb\r\nc\td") << QString("a\\nb\\r\\nc\td") << QString("a\\nb\\r\\nc\\td");
        // ESC is shown as \e and the other controls as \x with two lowercase hex digits, the same
        // in both modes.
        QTest::newRow("terminal controls: ESC, BEL, DEL, NUL, CSI")
            << QString("\x1b[31m\x07\x7f") + QChar(0) + QString("\u009b2J")
            << QString("\\e[31m\\x07\\x7f\\x00\\x9b2J") << QString("\\e[31m\\x07\\x7f\\x00\\x9b2J");
        // Under Unprintable each backslash is doubled, so a literal backslash cannot be read as
        // the start of one of the function's own escapes.
        QTest::newRow("backslash: kept for a terminal, doubled in a comment")
            << QString("\\! touch x\\") << QString("\\! touch x\\") << QString("\\\\! touch x\\\\");
        QTest::newRow("line separators and bidi overrides")
            << QString("a\u2028b\u2029c\u202ed\u2066") << QString("a\u2028b\u2029c\u202ed\u2066")
            << QString("a\\u{2028}b\\u{2029}c\\u{202e}d\\u{2066}");
        QTest::newRow("unpaired surrogates, non-characters, private use")
            << QString(QChar(0xd800)) + "x" + QChar(0xdc00) + QString("\ufffe\ue000\U0010FFFF")
            << QString(QChar(0xd800)) + "x" + QChar(0xdc00) + QString("\ufffe\ue000\U0010FFFF")
            << QString("\\u{d800}x\\u{dc00}\\u{fffe}\\u{e000}\\u{10ffff}");
        // Comment-closing and comment-starting sequences are printable, one-line text, so neither
        // mode changes them.
        QTest::newRow("a comment's own markers stay as they are")
            << QString("*/ -- # ;") << QString("*/ -- # ;") << QString("*/ -- # ;");
    }
    void escapesWhatWouldAct() {
        QFETCH(QString, text);
        QFETCH(QString, controls);
        QFETCH(QString, unprintable);
        QCOMPARE(fs::visibleText(text, Escaped::Controls), controls);
        QCOMPARE(fs::visibleText(text, Escaped::Unprintable), unprintable);
        // Nothing to escape: the text itself, not a copy.
        QString scratch;
        const QStringView shown = fs::visibleText(text, Escaped::Controls, scratch);
        // The view must point at the input's own data exactly when the expected Controls output
        // equals the input: the plain-text row points at text, while the line-ends row must point
        // elsewhere.
        QCOMPARE(shown.constData() == text.constData(), controls == text);
    }
};

// Runs the tests without creating a GUI application object.
QTEST_GUILESS_MAIN(VisibleTextTest)
#include "test_visible_text.moc"
