/*
 * Escapes a text one code point at a time, copying into scratch only from the first escaped code
 * point on, so a text with nothing to escape comes back as the same view. Which code points are
 * escaped depends on the Escaped mode.
 */
#include "core/VisibleText.h"

namespace fs {
namespace {

bool isControl(char32_t c) {
    // The tab is the one C0 character kept as it is.
    return (c < 0x20 && c != u'\t') || (c >= 0x7f && c < 0xa0);
}

bool isEscaped(char32_t c, bool paired, Escaped which) {
    if (which == Escaped::Controls) {
        return isControl(c);
    }
    if (c == u'\\' || c < 0x20 || (c >= 0x7f && c < 0xa0)) {
        return true;
    }
    // Only a surrogate without its partner; a pair arrives here as one combined code point.
    if (QChar::isSurrogate(c) && !paired) {
        return true;
    }
    switch (QChar::category(c)) {
        case QChar::Other_Format:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            return QChar::isNonCharacter(c);
    }
}

void appendEscape(QString& out, char32_t c) {
    switch (c) {
        case u'\n':
            out += QLatin1String("\\n");
            return;
        case u'\r':
            out += QLatin1String("\\r");
            return;
        case u'\t':
            out += QLatin1String("\\t");
            return;
        case 0x1b:
            out += QLatin1String("\\e");
            return;
        case u'\\':
            out += QLatin1String("\\\\");
            return;
        default:
            break;
    }
    const QString hex = QString::number(uint(c), 16);
    if (c < 0x100) {
        out += QLatin1String("\\x") + hex.rightJustified(2, u'0');
    } else {
        out += QLatin1String("\\u{") + hex.rightJustified(4, u'0') + u'}';
    }
}

// Calls `each(start, length, codePoint, paired)` for every code point of `text`; an unpaired
// surrogate is a code point of its own.
template <class Each>
void forEachCodePoint(QStringView text, Each each) {
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            each(i, 2, QChar::surrogateToUcs4(c, text[i + 1]), true);
            i += 2;
        } else {
            each(i, 1, char32_t(c.unicode()), false);
            ++i;
        }
    }
}

}  // namespace

QStringView visibleText(QStringView text, Escaped which, QString& scratch) {
    qsizetype kept = 0;  // the part of `text` before the first escape, taken whole
    bool escaping = false;
    forEachCodePoint(text, [&](qsizetype start, qsizetype length, char32_t c, bool paired) {
        const bool escaped = isEscaped(c, paired, which);
        if (!escaping && !escaped) {
            kept = start + length;
            return;
        }
        if (!escaping) {
            escaping = true;
            // For "ab\ncd", kept is 2 when the line feed arrives, so scratch starts as "ab", gets
            // \n, and then "c" and "d" are appended one by one.
            scratch = text.first(kept).toString();
        }
        if (escaped) {
            appendEscape(scratch, c);
        } else {
            scratch += text.sliced(start, length);
        }
    });
    // When escaping, the view points into scratch, so scratch must outlive it and stay unchanged
    // meanwhile.
    return escaping ? QStringView(scratch) : text;
}

QString visibleText(QStringView text, Escaped which) {
    QString scratch;
    return visibleText(text, which, scratch).toString();
}

QString shownText(const QString& text, Controls controls) {
    return controls == Controls::Shown ? visibleText(text, Escaped::Controls) : text;
}

}  // namespace fs
