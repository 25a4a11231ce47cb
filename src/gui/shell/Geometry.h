#pragma once

#include <QWidget>

#include "gui/shell/ProgramFiles.h"

namespace fs {

// Names a control and places it at a position and size given in twips.
template <class Widget>
Widget* place(Widget* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(twips(left), twips(top), twips(width), twips(height));
    return widget;
}

}  // namespace fs
