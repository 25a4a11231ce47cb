#pragma once

#include <QString>
#include <QStringView>

namespace fs {

// Which characters of a text are written as escapes.
enum class Escaped {
    // What a terminal would obey rather than show: the control characters (C0 but the tab, DEL,
    // C1 such as U+009B, the one-byte CSI).
    Controls,
    // Whatever is not a printable character of one line, for names in a statement's comment: the
    // control characters with the tab, format characters (bidirectional overrides), the line and
    // paragraph separators, unpaired surrogates, non-characters, private-use and unassigned code
    // points; and the backslash, so the escaped form reads back one way.
    Unprintable,
};

// Whether the control characters of names and values are written as they are (files, pipes, the
// clipboard) or shown as escapes (a terminal).
enum class Controls { Kept, Shown };

// `text` with each escaped character written as \n, \r, \t, \e (ESC), \\ (a backslash, only with
// Unprintable), \xhh below U+0100 or \u{hhhh}: never a line end, never a character that acts.
QString visibleText(QStringView text, Escaped which);
// The same, without a copy where nothing is escaped: `text` itself, or the escaped text made in
// `scratch`.
QStringView visibleText(QStringView text, Escaped which, QString& scratch);

// `text` as the output it goes to takes it: with Controls::Shown, as visibleText(Controls).
QString shownText(const QString& text, Controls controls);

}  // namespace fs
