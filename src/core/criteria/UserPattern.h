#pragma once

#include <QRegularExpression>
#include <QString>
#include <optional>

#include "core/criteria/RecordCriteria.h"

namespace fs::criteria {

// The regular expression of the pattern criterion: Perl-compatible, with Unicode character
// classes (\w, \d and \b see every script, as the other criteria do), case-insensitive unless
// "Match case" is ticked. Compiled once per run.
QRegularExpression compilePattern(const QString& pattern, CompareMode mode);

// Why `pattern` cannot be used, with the position of the fault (1-based, in characters of the
// pattern as typed); nothing when it compiles.
std::optional<QString> patternProblem(const QRegularExpression& pattern);

}  // namespace fs::criteria
