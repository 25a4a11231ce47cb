#pragma once

#include <QColor>

class QGroupBox;

namespace fs {

// Draws a frame as a line box on the given background, with its caption sitting on the top line,
// so controls placed a little below the frame's top edge stay inside the box.
void styleFrame(QGroupBox& frame, const QColor& background);

}  // namespace fs
