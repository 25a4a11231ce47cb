#include "gui/shell/WindowPointer.h"

#include <QEvent>
#include <QFile>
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

QPoint cursorHotSpot(QByteArrayView header) {
    // A cursor file is an icon directory of type 2 whose first entry keeps the hot spot where an
    // icon keeps its planes and bit count.
    const auto word = [&](qsizetype at) {
        return int(quint8(header[at])) | (int(quint8(header[at + 1])) << 8);
    };
    if (header.size() < 14 || word(0) != 0 || word(2) != 2 || word(4) < 1) {
        return QPoint(0, 0);
    }
    return QPoint(word(10), word(12));
}

bool WindowPointer::loadHandCursor(const QString& path) {
    QPixmap image;
    QFile file(path);
    if (!image.load(path) || !file.open(QIODevice::ReadOnly)) {
        hand_.reset();
        return false;
    }
    const QPoint hotSpot = cursorHotSpot(file.read(14));
    hand_ = QCursor(image, std::min(hotSpot.x(), image.width() - 1),
                    std::min(hotSpot.y(), image.height() - 1));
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
