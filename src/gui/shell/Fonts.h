#pragma once

#include <QFont>

namespace fs {

// The program's face: Arial at the given size.
inline QFont arialFont(qreal points, bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

}  // namespace fs
