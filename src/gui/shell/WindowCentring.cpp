#include "gui/shell/WindowCentring.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace fs {

QPoint centredFramePosition(const QRect& area, const QSize& client, const QMargins& frame) {
    const QSize outer = client.grownBy(frame);
    return {area.x() + (area.width() - outer.width()) / 2,
            area.y() + (area.height() - outer.height()) / 2};
}

namespace {

QMargins frameMargins(const QWidget& window) {
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// Moves the window so that it stands, frame included, in the middle of its screen; false when
// there is no screen.
bool centre(QWidget& window, const QMargins& frame) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return false;
    }
    // A window's position is that of its frame.
    window.move(centredFramePosition(screen->geometry(), window.size(), frame));
    return true;
}

// The window system adds the frame only once a window is on screen: centres the window again,
// once, when its frame turns out to differ from the one it was centred with.
class FrameWatch : public QObject {
public:
    static constexpr char kName[] = "frameWatch";

    FrameWatch(QWidget& window, const QMargins& assumed)
        : QObject(&window), window_(window), assumed_(assumed) {
        setObjectName(QLatin1String(kName));
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == &window_ &&
            (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize)) {
            const QMargins frame = frameMargins(window_);
            if (window_.isVisible() && frame != assumed_) {
                window_.removeEventFilter(this);
                centre(window_, frame);
                deleteLater();
            }
        }
        return false;
    }

private:
    QWidget& window_;
    QMargins assumed_;
};

}  // namespace

void CenterWindow(QWidget& window) {
    const QMargins frame = frameMargins(window);
    if (!centre(window, frame)) {
        return;
    }
    if (frame.isNull() &&
        !window.findChild<QObject*>(QLatin1String(FrameWatch::kName), Qt::FindDirectChildrenOnly)) {
        new FrameWatch(window, frame);
    }
}

}  // namespace fs
