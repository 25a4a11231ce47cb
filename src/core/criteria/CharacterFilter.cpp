/*
 * Implements the character-class tests of the criteria on top of inCharacterSet, whose table turns
 * each test into one array lookup per UTF-16 code unit.
 */
#include "core/criteria/CharacterFilter.h"

namespace fs::criteria {

// Compile-time checks at each edge of the ASCII ranges: '@' and '[' flank 'A' to 'Z', '`' and '{'
// flank 'a' to 'z', and '/' and ':' flank the digits. An accented letter and a full-width digit
// stay out of every set.
static_assert(inCharacterSet(u'A', CharacterSet::Letters) &&
              inCharacterSet(u'z', CharacterSet::Letters));
static_assert(!inCharacterSet(u'@', CharacterSet::Letters) &&
              !inCharacterSet(u'[', CharacterSet::Letters));
static_assert(!inCharacterSet(u'`', CharacterSet::Letters) &&
              !inCharacterSet(u'{', CharacterSet::Letters));
static_assert(inCharacterSet(u'0', CharacterSet::Digits) &&
              inCharacterSet(u'9', CharacterSet::Digits));
static_assert(!inCharacterSet(u'/', CharacterSet::Digits) &&
              !inCharacterSet(u':', CharacterSet::Digits));
static_assert(!inCharacterSet(u'5', CharacterSet::Letters) &&
              !inCharacterSet(u'a', CharacterSet::Digits));
static_assert(!inCharacterSet(u'\u00e9', CharacterSet::Alphanumerics));
static_assert(!inCharacterSet(u'\uff11', CharacterSet::Alphanumerics));

QString FilterCharacters(QStringView text, CharacterSet set, bool keep) {
    if (text.isEmpty()) {
        return QStringLiteral(" ");
    }
    QString result;
    // The result can be no longer than the text, so one reservation covers every append.
    result.reserve(text.size());
    for (QChar c : text) {
        if (inCharacterSet(c.unicode(), set) == keep) {
            result.append(c);
        }
    }
    return result;
}

bool consistsOf(QStringView text, CharacterSet set) {
    if (text.isEmpty()) {
        // An empty text has no characters to be in the set, so it never counts as made of one.
        return false;
    }
    for (QChar c : text) {
        if (!inCharacterSet(c.unicode(), set)) {
            return false;
        }
    }
    return true;
}

bool holdsAnyOf(QStringView text, CharacterSet set) {
    for (QChar c : text) {
        if (inCharacterSet(c.unicode(), set)) {
            return true;
        }
    }
    return false;
}

}  // namespace fs::criteria
