#include "shell/WindowPointer.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

namespace fs {

namespace {
const char kHoverProperty[] = "fieldsifterHover";
}

WindowPointer::WindowPointer(QWidget& window) : QObject(&window), window_(window) {
    watch(&window, Hover::Arrow);
}

void WindowPointer::set(MousePointer pointer) {
    value_ = pointer;
    switch (pointer) {
        case MousePointer::Hourglass:
            window_.setCursor(Qt::WaitCursor);
            break;
        case MousePointer::Custom:
            if (hand_) {
                window_.setCursor(*hand_);
            } else {
                window_.unsetCursor();
            }
            break;
        case MousePointer::Arrow:
            window_.setCursor(Qt::ArrowCursor);
            break;
        case MousePointer::Default:
            window_.unsetCursor();
            break;
    }
}

bool WindowPointer::loadHandCursor(const QString& path) {
    QPixmap image;
    if (!image.load(path)) {
        hand_.reset();
        return false;
    }
    hand_ = QCursor(image, 0, 0);
    return true;
}

void WindowPointer::watch(QWidget* widget, Hover hover) {
    widget->setProperty(kHoverProperty, int(hover));
    widget->installEventFilter(this);
    // Every move applies the rule, not only entering: leaving a button for the frame or window
    // around it enters nothing, and an operation may end while the mouse rests on a button.
    widget->setMouseTracking(true);
}

bool WindowPointer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        // A move that a child left unhandled travels on to its parent; only a move over the
        // watched widget itself counts, so labels, options and buttons keep the pointer as it is.
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->childAt(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            return QObject::eventFilter(watched, event);
        }
    }
    if ((event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) &&
        value_ != MousePointer::Hourglass) {
        const auto hover = Hover(watched->property(kHoverProperty).toInt());
        const MousePointer wanted =
            hover == Hover::Hand ? MousePointer::Custom : MousePointer::Default;
        if (wanted != value_) {
            set(wanted);
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace fs
