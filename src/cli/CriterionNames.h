#pragma once

#include <QString>
#include <QStringView>
#include <optional>

#include "core/criteria/Criterion.h"

namespace fs::cli {

// The short name of a criterion on the command line ("tabs", "no-null").
QStringView criterionName(criteria::Criterion criterion);

// The criterion `text` names: its number in the chooser (1 to 23), its short name, or its whole
// display text.
std::optional<criteria::Criterion> parseCriterion(QStringView text);

// One line per criterion: number, short name and display text, for --help.
QString criterionList();

}  // namespace fs::cli
