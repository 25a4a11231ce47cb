#include "gui/shell/FaceColors.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

#include "gui/shell/FrameStyle.h"

namespace fs {

void setBackground(QWidget& widget, const QColor& color) {
    if (auto* frame = qobject_cast<QGroupBox*>(&widget)) {
        styleFrame(*frame, color);  // a styled frame paints its own background
    }
    QPalette palette = widget.palette();
    // A button-like widget (a check box) fills with its own role, not the window's.
    palette.setColor(QPalette::Window, color);
    palette.setColor(widget.backgroundRole(), color);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

void ApplyFaceColors(QWidget& window) {
    const QColor face = QApplication::palette().color(QPalette::Button);
    setBackground(window, face);
    const QList<QWidget*> children = window.findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (qobject_cast<QGroupBox*>(child) || qobject_cast<QLabel*>(child)) {
            setBackground(*child, face);
        } else if (qobject_cast<QRadioButton*>(child) || qobject_cast<QCheckBox*>(child)) {
            // Option buttons and check boxes show their parent's face through; a filled box of
            // their own would cover the frame's border line.
            QPalette palette = child->palette();
            palette.setColor(QPalette::Window, face);
            child->setPalette(palette);
            child->setAutoFillBackground(false);
        }
    }
}

}  // namespace fs
