#pragma once

#include <QStringView>

namespace fs::criteria {

// The index of the first case-insensitive occurrence of `needle` in `haystack`, or -1: always
// the same answer as haystack.indexOf(needle, 0, Qt::CaseInsensitive). An ASCII needle is
// searched with a plain ASCII fold, falling back to Qt's full case folding only when the haystack
// holds one of the few non-ASCII characters whose folding is ASCII (KELVIN SIGN to 'k', LONG S
// to 's'), so the common search never calls the Unicode tables.
qsizetype findCaseInsensitive(QStringView haystack, QStringView needle);

}  // namespace fs::criteria
