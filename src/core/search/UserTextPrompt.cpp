/*
 * Loops on the caller's `ask` with a prompt picked by the criterion until it gets an answer that
 * can be searched for. Only the pattern criterion compiles the answer, under the given compare
 * mode, and passes any compile problem to `refuse` before asking again.
 */
#include "core/search/UserTextPrompt.h"

#include "core/criteria/UserPattern.h"

namespace fs {

std::optional<QString> askForUserText(
    criteria::Criterion criterion, criteria::CompareMode mode,
    const std::function<std::optional<QString>(const QString& prompt)>& ask,
    const std::function<void(const QString& problem)>& refuse) {
    const bool wantsPattern = criterion == criteria::Criterion::MatchingPattern;
    const QString prompt = wantsPattern
                               ? QStringLiteral("Enter user-specified regular expression: ")
                               : QStringLiteral("Enter user-specified character(s): ");
    for (;;) {
        std::optional<QString> answer = ask(prompt);
        // A null answer ends the loop at once, so cancelling never reaches `refuse`.
        if (!answer) {
            return std::nullopt;
        }
        if (answer->isEmpty()) {
            continue;
        }
        if (wantsPattern) {
            // The pattern is compiled only to check it and is dropped; the raw text is what gets
            // returned.
            const QRegularExpression pattern = criteria::compilePattern(*answer, mode);
            if (const std::optional<QString> problem = criteria::patternProblem(pattern)) {
                refuse(*problem);
                continue;
            }
        }
        return answer;
    }
}

}  // namespace fs
