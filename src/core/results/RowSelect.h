#pragma once

#include <QString>
#include <vector>

#include "core/VisibleText.h"

namespace fs {

class HitStore;

// SELECT statements that return the rows the hits at `rows` (of `hits`) were found in: one per
// table, in the order the tables first come among them, each row once. A table whose rows are
// not named by a key matches every named column's value (NULL matching NULL) and says so in a
// comment line before its statement; hits whose rows cannot be named are counted in a comment.
// Whatever the names and values hold, the text means only these statements: literals are
// printable ASCII (see appendLiteral), names are between backquotes, and a name in a comment is
// written escaped (see visibleText), so no line end or control character of it reaches the
// comment. With Controls::Shown the names in the statements show their control characters as
// escapes too, for a terminal. Empty when no row is selected. It runs without yielding: the hits
// must not change meanwhile.
QString selectStatements(const HitStore& hits, const std::vector<qsizetype>& rows,
                         Controls controls = Controls::Kept);

}  // namespace fs
