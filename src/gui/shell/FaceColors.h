#pragma once

#include <QColor>

class QWidget;

namespace fs {

// Gives a window, and every option button, check box, frame and label on it, the system's
// button-face colour as background. Other controls keep theirs.
void ApplyFaceColors(QWidget& window);

// Fills a widget's background with a colour.
void setBackground(QWidget& widget, const QColor& color);

}  // namespace fs
