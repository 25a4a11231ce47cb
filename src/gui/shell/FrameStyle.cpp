/*
 * Styles a group box with a style sheet that carries the given background colour.
 */
#include "gui/shell/FrameStyle.h"

#include <QGroupBox>

namespace fs {

void styleFrame(QGroupBox& frame, const QColor& background) {
    // The title lies in the 7-pixel top margin, on the colour, over the border line.
    frame.setStyleSheet(
        QStringLiteral("QGroupBox { background-color: %1; border: 1px solid palette(mid); "
                       "border-radius: 2px; margin-top: 7px; }"
                       "QGroupBox::title { subcontrol-origin: margin; left: 7px; padding: 0px 3px; "
                       "background-color: %1; }")
            .arg(background.name()));
}

}  // namespace fs
