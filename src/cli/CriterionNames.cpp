/*
 * Maps each criterion to a short command-line name and back. The names sit in one table indexed by
 * criterion number minus one. criterionName reads that table. parseCriterion tries a number, then
 * a short name, then the display text. criterionList builds the help lines from the number, the
 * short name and the display text.
 */
#include "cli/CriterionNames.h"

#include <array>

namespace fs::cli {
namespace {

// In chooser order: entry i names criterion i + 1.
constexpr std::array<QStringView, criteria::kCriterionCount> kNames = {
    u"text",
    u"no-text",
    u"spaces",
    u"no-spaces",
    u"enters",
    u"no-enters",
    u"tabs",
    u"no-tabs",
    u"letters",
    u"no-letters",
    u"digits",
    u"no-digits",
    u"alphanumerics",
    u"no-alphanumerics",
    u"non-alphanumerics",
    u"no-non-alphanumerics",
    u"text-after",
    u"no-text-after",
    u"text-before",
    u"no-text-before",
    u"null",
    u"no-null",
    u"regex",
};

}  // namespace

// Any number outside 1 to kCriterionCount gives an empty view, so a stray value never indexes past
// the table.
QStringView criterionName(criteria::Criterion criterion) {
    const int number = int(criterion);
    return number >= 1 && number <= criteria::kCriterionCount ? kNames[size_t(number - 1)]
                                                              : QStringView();
}

std::optional<criteria::Criterion> parseCriterion(QStringView text) {
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    // Text that reads as a whole number is taken only as a number, with no name lookup: "3" gives
    // criterion 3, and "0" gives nothing.
    if (isNumber) {
        if (number < 1 || number > criteria::kCriterionCount) {
            return std::nullopt;
        }
        return criteria::Criterion(number);
    }
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == text) {
            return criteria::Criterion(int(i) + 1);
        }
    }
    // Last comes the whole display text, as criteria::criterionFromText reads it.
    return criteria::criterionFromText(text);
}

QString criterionList() {
    QString list;
    for (int number = 1; number <= criteria::kCriterionCount; ++number) {
        const auto criterion = criteria::Criterion(number);
        // The number is right-aligned in two places and the name left-aligned in 22, so the
        // display texts line up: criterion 3 starts "   3  spaces".
        list += QStringLiteral("  %1  %2%3\n")
                    .arg(number, 2)
                    .arg(criterionName(criterion).toString(), -22)
                    .arg(criteria::displayText(criterion).toString());
    }
    return list;
}

}  // namespace fs::cli
