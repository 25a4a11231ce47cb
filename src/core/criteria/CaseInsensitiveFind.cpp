#include "core/criteria/CaseInsensitiveFind.h"

#include <QChar>
#include <array>
#include <bitset>
#include <memory>

namespace fs::criteria {
namespace {

constexpr qsizetype kMaxFastNeedle = 64;

constexpr char16_t asciiFold(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// Code units from U+0080 up whose case folding is an ASCII character, taken from Qt's own tables
// so the fast path can never disagree with them.
const std::bitset<0x10000>& foldsIntoAscii() {
    static const std::unique_ptr<std::bitset<0x10000>> units = [] {
        auto set = std::make_unique<std::bitset<0x10000>>();
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            if (!QChar::isSurrogate(c) && QChar::toCaseFolded(c) < 0x80) {
                set->set(c);
            }
        }
        return set;
    }();
    return *units;
}

enum class Verdict { Found, Absent, NeedsFullFolding };

Verdict asciiFind(QStringView haystack, const char16_t* needle, qsizetype length,
                  qsizetype* index) {
    const std::bitset<0x10000>& special = foldsIntoAscii();
    const char16_t* h = reinterpret_cast<const char16_t*>(haystack.utf16());
    const qsizetype last = haystack.size() - length;
    for (qsizetype start = 0; start <= last; ++start) {
        // Every unit looked at is either ASCII, or non-ASCII and unable to equal an ASCII
        // needle unit, unless it is special; a special one anywhere in a window being compared
        // is met before that window could be judged, so bailing out then keeps the answer exact.
        qsizetype i = 0;
        for (; i < length; ++i) {
            const char16_t unit = h[start + i];
            if (unit >= 0x80) {
                if (special.test(unit)) {
                    return Verdict::NeedsFullFolding;
                }
                break;
            }
            if (asciiFold(unit) != needle[i]) {
                break;
            }
        }
        if (i == length) {
            *index = start;
            return Verdict::Found;
        }
    }
    // Units after the last possible start cannot take part in a match.
    return Verdict::Absent;
}

bool isAscii(QStringView text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

qsizetype findCaseInsensitive(QStringView haystack, QStringView needle) {
    if (needle.isEmpty() || needle.size() > kMaxFastNeedle || !isAscii(needle)) {
        return haystack.indexOf(needle, 0, Qt::CaseInsensitive);
    }
    std::array<char16_t, kMaxFastNeedle> folded{};
    for (qsizetype i = 0; i < needle.size(); ++i) {
        folded[size_t(i)] = asciiFold(needle[i].unicode());
    }
    qsizetype index = -1;
    switch (asciiFind(haystack, folded.data(), needle.size(), &index)) {
        case Verdict::Found:
            return index;
        case Verdict::Absent:
            return -1;
        case Verdict::NeedsFullFolding:
            break;
    }
    return haystack.indexOf(needle, 0, Qt::CaseInsensitive);
}

}  // namespace fs::criteria
