#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "core/criteria/Criterion.h"
#include "core/criteria/RecordCriteria.h"

namespace fs {

// Asks for the user-specified characters `criterion` searches with until they can be searched
// for: an empty answer is asked for again, and a pattern that does not compile is refused with
// what is wrong and where (`refuse`), then asked for again. Nullopt when `ask` gives up (the user
// cancelled).
std::optional<QString> askForUserText(
    criteria::Criterion criterion, criteria::CompareMode mode,
    const std::function<std::optional<QString>(const QString& prompt)>& ask,
    const std::function<void(const QString& problem)>& refuse);

}  // namespace fs
