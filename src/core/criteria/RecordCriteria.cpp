/*
 * Applies one criterion to one field value and, on a hit, fills in the text a result shows. A null
 * value is read as an empty view, so only the null criteria and the regular expression one tell a
 * null apart from an empty string. Substring criteria go through substringPosition,
 * character-class criteria through consistsOf and holdsAnyOf, and the text after/before criteria
 * cut the hit out of the value.
 */
#include "core/criteria/RecordCriteria.h"

#include "core/criteria/CaseInsensitiveFind.h"
#include "core/criteria/UserPattern.h"

namespace fs::criteria {

namespace {

// Space, tab, carriage return and line feed have no other case, so the compare mode cannot change
// the answer for them and the faster exact search serves both modes.
bool containsControl(QStringView value, QStringView needle) {
    return substringPosition(value, needle, CompareMode::CaseSensitive) > 0;
}

// The verdict of a criterion whose hits show the whole value.
bool wholeValueIf(bool hit, QStringView value, QString* resultText) {
    // resultText may be null when only the verdict is wanted; a miss leaves it untouched.
    if (hit && resultText != nullptr) {
        *resultText = value.toString();
    }
    return hit;
}

bool matchesPattern(const QRegularExpression& pattern, QStringView value) {
    return pattern.match(value).hasMatch();
}

}  // namespace

qsizetype substringPosition(QStringView value, QStringView needle, CompareMode mode) {
    // An empty value or an empty needle counts as no match. So an empty user text never hits a
    // containing criterion and always hits a not containing one.
    if (value.isEmpty() || needle.isEmpty()) {
        return 0;
    }
    if (mode == CompareMode::CaseInsensitive) {
        // A found index becomes a 1-based position and -1 becomes 0: "b" in "abc" gives 2.
        return findCaseInsensitive(value, needle) + 1;
    }
    return value.indexOf(needle, 0, Qt::CaseSensitive) + 1;
}

bool testValue(Criterion criterion, FieldText value, CompareMode mode, QStringView userText,
               QString* resultText, const QRegularExpression* pattern) {
    const QStringView v = value.isNull ? QStringView() : value.text;
    constexpr auto letters = CharacterSet::Letters;
    constexpr auto digits = CharacterSet::Digits;
    constexpr auto alphanumerics = CharacterSet::Alphanumerics;

    switch (criterion) {
        case Criterion::ContainingUserText:
            return wholeValueIf(substringPosition(v, userText, mode) > 0, v, resultText);
        case Criterion::NotContainingUserText:
        case Criterion::NotContainingTextAfter:
        case Criterion::NotContainingTextBefore:
            return wholeValueIf(substringPosition(v, userText, mode) == 0, v, resultText);
        case Criterion::ContainingSpaces:
            return wholeValueIf(containsControl(v, u" "), v, resultText);
        case Criterion::NotContainingSpaces:
            return wholeValueIf(!containsControl(v, u" "), v, resultText);
        case Criterion::ContainingEnters:
            // An enter is the two-character pair CR LF; a lone CR or LF does not count.
            return wholeValueIf(containsControl(v, u"\r\n"), v, resultText);
        case Criterion::NotContainingEnters:
            return wholeValueIf(!containsControl(v, u"\r\n"), v, resultText);
        case Criterion::ContainingTabs:
            return wholeValueIf(containsControl(v, u"\t"), v, resultText);
        case Criterion::NotContainingTabs:
            return wholeValueIf(!containsControl(v, u"\t"), v, resultText);
        case Criterion::ContainingLetters:
            // A character-class "containing" criterion hits only a non-empty value made wholly of
            // that class: "abc" hits ContainingLetters, "ab1" does not.
            return wholeValueIf(consistsOf(v, letters), v, resultText);
        case Criterion::NotContainingLetters:
            return wholeValueIf(!consistsOf(v, letters), v, resultText);
        case Criterion::ContainingDigits:
            return wholeValueIf(consistsOf(v, digits), v, resultText);
        case Criterion::NotContainingDigits:
            return wholeValueIf(!consistsOf(v, digits), v, resultText);
        case Criterion::ContainingAlphanumerics:
            return wholeValueIf(consistsOf(v, alphanumerics), v, resultText);
        case Criterion::NotContainingAlphanumerics:
            return wholeValueIf(!consistsOf(v, alphanumerics), v, resultText);
        case Criterion::ContainingNonAlphanumerics:
            // Non-alphanumeric means no letter or digit at all: "--" hits, while "-a" and the
            // empty value do not.
            return wholeValueIf(!v.isEmpty() && !holdsAnyOf(v, alphanumerics), v, resultText);
        case Criterion::NotContainingNonAlphanumerics:
            return wholeValueIf(v.isEmpty() || holdsAnyOf(v, alphanumerics), v, resultText);
        case Criterion::ContainingTextAfter: {
            // p is 1-based. For "key=val" and user text "=", p is 4, so the text after starts at
            // index 4 ("val") and the text before is the first 3 characters ("key").
            const qsizetype p = substringPosition(v, userText, mode);
            // A case-insensitive match is as long as the needle: Qt folds one code unit (or
            // surrogate pair) at a time, so the text after it starts needle-length further on.
            if (p > 0 && resultText != nullptr) {
                *resultText = v.sliced(p - 1 + userText.size()).toString();
            }
            return p > 0;
        }
        case Criterion::ContainingTextBefore: {
            const qsizetype p = substringPosition(v, userText, mode);
            if (p > 0 && resultText != nullptr) {
                *resultText = v.first(p - 1).toString();
            }
            return p > 0;
        }
        case Criterion::ContainingNull:
            // A hit on a null carries an empty result text.
            return wholeValueIf(value.isNull, QStringView(), resultText);
        case Criterion::NotContainingNull:
            return wholeValueIf(!value.isNull, v, resultText);
        case Criterion::MatchingPattern: {
            // A null has no text to match, not even the empty one.
            if (value.isNull) {
                return false;
            }
            // A pattern passed in is used as it is; without one, compilePattern builds it from
            // userText and mode on every call.
            const bool hit = pattern != nullptr
                                 ? matchesPattern(*pattern, v)
                                 : matchesPattern(compilePattern(userText.toString(), mode), v);
            return wholeValueIf(hit, v, resultText);
        }
    }
    // Reached only for a number outside the enumeration.
    return false;
}

}  // namespace fs::criteria
