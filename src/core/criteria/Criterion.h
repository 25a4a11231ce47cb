#pragma once

#include <QStringList>
#include <QStringView>
#include <optional>

namespace fs::criteria {

// The record criteria in the order the criterion chooser lists them; the numbers are fixed.
enum class Criterion {
    ContainingUserText = 1,
    NotContainingUserText,
    ContainingSpaces,
    NotContainingSpaces,
    ContainingEnters,
    NotContainingEnters,
    ContainingTabs,
    NotContainingTabs,
    ContainingLetters,
    NotContainingLetters,
    ContainingDigits,
    NotContainingDigits,
    ContainingAlphanumerics,
    NotContainingAlphanumerics,
    ContainingNonAlphanumerics,
    NotContainingNonAlphanumerics,
    ContainingTextAfter,
    NotContainingTextAfter,
    ContainingTextBefore,
    NotContainingTextBefore,
    ContainingNull,
    NotContainingNull,
    // Added after the first 22, so a chooser row stored by an earlier run keeps its meaning.
    MatchingPattern,
};

inline constexpr int kCriterionCount = 23;

// The display texts in chooser order (row i is criterion i + 1). The texts are the criteria's
// identity: the chooser shows them and the settings store keeps the chosen one.
const QStringList& criterionDisplayTexts();

// The display text of `criterion`; empty for a value outside the enumeration.
QStringView displayText(Criterion criterion);

// The criterion whose display text equals `chooserText` exactly (whole text, case-sensitive).
// Allocation-free, so it can run once per record.
std::optional<Criterion> criterionFromText(QStringView chooserText);

// Whether a run must ask for the user-specified characters. It looks at the chooser's text
// itself, not at the criterion that text selects.
bool needsUserText(QStringView chooserText);
// Whether `criterion` works with user-specified characters, by the same rule.
bool needsUserText(Criterion criterion);

// False for the text after/before criteria, whose hits show part of a value and so can only be
// shown cell by cell.
bool hasEntireRowTest(Criterion criterion);

// For a "not containing" criterion that has one, the matching "containing" criterion.
std::optional<Criterion> containingPartner(Criterion criterion);

}  // namespace fs::criteria
