#pragma once

#include <QString>

namespace fs {

// The program's title: every window caption and every message box carries it.
inline const QString kAppTitle = QStringLiteral("Fieldsifter");

}  // namespace fs
