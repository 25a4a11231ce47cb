#pragma once

#include <QString>
#include <QStringView>
#include <array>

namespace fs::criteria {

// The exact character sets of the character-class criteria. Only the 52 unaccented Latin letters
// and the ASCII digits belong to them: no accented letter, other script or full-width digit.
enum class CharacterSet { Letters, Digits, Alphanumerics };

namespace detail {

inline constexpr unsigned char kLetterBit = 1;
inline constexpr unsigned char kDigitBit = 2;

inline constexpr std::array<unsigned char, 128> kAsciiClasses = [] {
    std::array<unsigned char, 128> classes{};
    for (char c = 'A'; c <= 'Z'; ++c) {
        classes[static_cast<unsigned char>(c)] = kLetterBit;
        classes[static_cast<unsigned char>(c - 'A' + 'a')] = kLetterBit;
    }
    for (char c = '0'; c <= '9'; ++c) {
        classes[static_cast<unsigned char>(c)] = kDigitBit;
    }
    return classes;
}();

constexpr unsigned char bitsOf(CharacterSet set) {
    switch (set) {
        case CharacterSet::Letters:
            return kLetterBit;
        case CharacterSet::Digits:
            return kDigitBit;
        case CharacterSet::Alphanumerics:
            return kLetterBit | kDigitBit;
    }
    return 0;
}

}  // namespace detail

// Whether the UTF-16 code unit `c` belongs to `set`. Surrogates never do, so a character outside
// the Basic Multilingual Plane is judged as a whole.
constexpr bool inCharacterSet(char16_t c, CharacterSet set) {
    return c < detail::kAsciiClasses.size() && (detail::kAsciiClasses[c] & detail::bitsOf(set));
}

// The characters of `text` that are in `set` (keep) or not in it (!keep), in order. An empty
// text gives a single space, never the empty text, so an empty value can never pass a test that
// asks for an empty filter result.
QString FilterCharacters(QStringView text, CharacterSet set, bool keep);

// Allocation-free forms of the questions the criteria ask of FilterCharacters:
// FilterCharacters(text, set, false) is empty exactly when consistsOf(text, set), and
// FilterCharacters(text, set, true) is empty exactly when text is non-empty and !holdsAnyOf.
bool consistsOf(QStringView text, CharacterSet set);  // non-empty, every character in `set`
bool holdsAnyOf(QStringView text, CharacterSet set);  // at least one character in `set`

}  // namespace fs::criteria
