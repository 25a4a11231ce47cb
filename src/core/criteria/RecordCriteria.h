#pragma once

#include <QString>
#include <QStringView>

class QRegularExpression;

#include "core/criteria/CharacterFilter.h"
#include "core/criteria/Criterion.h"

namespace fs::criteria {

// Fixed for a whole run by the "Match case" box. It governs only the substring searches; the
// character-class criteria always compare exactly.
enum class CompareMode { CaseSensitive, CaseInsensitive };

// The 1-based position, in UTF-16 code units, of the first occurrence of `needle` in `value`;
// 0 when it does not occur, when `value` is empty or when `needle` is empty.
qsizetype substringPosition(QStringView value, QStringView needle, CompareMode mode);

// One field value as the criteria see it. A null value has the empty text; only the two null
// criteria look at isNull (a null value's text is ignored even if the caller passes one).
struct FieldText {
    bool isNull = false;
    QStringView text;
};

// Judges one value. Returns true for a hit; on a hit, and only then, *resultText (when given)
// receives the text the results list shows. `userText` is the user-specified characters, empty
// when the run did not ask for them. A miss never allocates, so this can run on every value.
// The pattern criterion matches `pattern`, the user text compiled once for the run (see
// compilePattern); without it the user text is compiled for this one value.
bool testValue(Criterion criterion, FieldText value, CompareMode mode, QStringView userText,
               QString* resultText, const QRegularExpression* pattern = nullptr);

}  // namespace fs::criteria
