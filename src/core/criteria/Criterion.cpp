/*
 * Maps criteria to and from their chooser texts and answers the questions a run asks about a
 * criterion. A criterion's number indexes kDisplayTexts at number - 1, so every lookup depends on
 * the table keeping chooser order. The text-based tests read that same table.
 */
#include "core/criteria/Criterion.h"

#include <array>

namespace fs::criteria {

namespace {

// Static storage, so lookups compare against these views without building any string.
constexpr std::array<QStringView, kCriterionCount> kDisplayTexts = {
    u"Find record(s) containing user-specified character(s)",
    u"Find record(s) not containing user-specified character(s)",
    u"Find record(s) containing space(s)",
    u"Find record(s) not containing space(s)",
    u"Find record(s) containing enter(s) (carriage returns)",
    u"Find record(s) not containing enter(s) (carriage returns)",
    u"Find record(s) containing tab(s)",
    u"Find record(s) not containing tab(s)",
    u"Find record(s) containing alphabet character(s)",
    u"Find record(s) not containing alphabet character(s)",
    u"Find record(s) containing numeric character(s)",
    u"Find record(s) not containing numeric character(s)",
    u"Find record(s) containing alphanumeric character(s)",
    u"Find record(s) not containing alphanumeric character(s)",
    u"Find record(s) containing non-alphanumeric character(s)",
    u"Find record(s) not containing non-alphanumeric character(s)",
    u"Find record(s) containing text after user-specified character(s)",
    u"Find record(s) not containing text after user-specified character(s)",
    u"Find record(s) containing text before user-specified character(s)",
    u"Find record(s) not containing text before user-specified character(s)",
    u"Find record(s) containing null",
    u"Find record(s) not containing null",
    u"Find record(s) matching user-specified regular expression",
};

// Rejects numbers cast into the enumeration from outside 1 to 23, so displayText never indexes
// past the table.
constexpr bool isValid(Criterion criterion) {
    const int number = static_cast<int>(criterion);
    return number >= 1 && number <= kCriterionCount;
}

}  // namespace

const QStringList& criterionDisplayTexts() {
    // Built on the first call and kept for the life of the program; every call returns the same
    // list.
    static const QStringList texts = [] {
        QStringList list;
        list.reserve(kCriterionCount);
        for (QStringView text : kDisplayTexts) {
            list.append(text.toString());
        }
        return list;
    }();
    return texts;
}

QStringView displayText(Criterion criterion) {
    return isValid(criterion) ? kDisplayTexts[static_cast<int>(criterion) - 1] : QStringView();
}

std::optional<Criterion> criterionFromText(QStringView chooserText) {
    for (int i = 0; i < kCriterionCount; ++i) {
        // Most texts differ in length, so the size test settles nearly every comparison.
        if (kDisplayTexts[i].size() == chooserText.size() && kDisplayTexts[i] == chooserText) {
            // Row i holds criterion i + 1: the text "Find record(s) containing tab(s)" sits at i =
            // 6 and gives criterion 7, ContainingTabs.
            return static_cast<Criterion>(i + 1);
        }
    }
    return std::nullopt;
}

bool needsUserText(QStringView chooserText) {
    // Seven texts hold "user-specified": the two user-text criteria, the four text after/before
    // criteria and the regular expression one.
    return chooserText.contains(u"user-specified", Qt::CaseInsensitive);
}

bool needsUserText(Criterion criterion) {
    // A value outside the enumeration has an empty text, so it needs none.
    return needsUserText(displayText(criterion));
}

bool hasEntireRowTest(Criterion criterion) {
    switch (criterion) {
        case Criterion::ContainingTextAfter:
        case Criterion::NotContainingTextAfter:
        case Criterion::ContainingTextBefore:
        case Criterion::NotContainingTextBefore:
            return false;
        default:
            return true;
    }
}

std::optional<Criterion> containingPartner(Criterion criterion) {
    const int number = static_cast<int>(criterion);
    // Only the even numbers 2 to 16 and NotContainingNull (22) have a partner one below them:
    // NotContainingTabs (8) gives ContainingTabs (7). The text after/before negations (18, 20) and
    // every odd number give none.
    const bool pairedNegation = number % 2 == 0 && ((number >= 2 && number <= 16) ||
                                                    criterion == Criterion::NotContainingNull);
    if (!pairedNegation) {
        return std::nullopt;
    }
    return static_cast<Criterion>(number - 1);
}

}  // namespace fs::criteria
