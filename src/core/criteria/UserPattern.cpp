#include "core/criteria/UserPattern.h"

namespace fs::criteria {

QRegularExpression compilePattern(const QString& pattern, CompareMode mode) {
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (mode == CompareMode::CaseInsensitive) {
        options |= QRegularExpression::CaseInsensitiveOption;
    }
    QRegularExpression expression(pattern, options);
    // Compiles now, so neither the first value nor a worker thread pays for it.
    expression.optimize();
    return expression;
}

std::optional<QString> patternProblem(const QRegularExpression& pattern) {
    if (pattern.isValid()) {
        return std::nullopt;
    }
    return QStringLiteral("The regular expression is not valid at character %1: %2.")
        .arg(pattern.patternErrorOffset() + 1)
        .arg(pattern.errorString());
}

}  // namespace fs::criteria
