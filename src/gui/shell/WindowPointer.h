#pragma once

#include <QByteArrayView>
#include <QCursor>
#include <QObject>
#include <QPoint>
#include <optional>

#include "core/feedback/MousePointer.h"

class QWidget;

namespace fs {

// The hot spot a cursor file (.CUR) names for its first image; (0, 0) for any other file.
QPoint cursorHotSpot(QByteArrayView header);

// A window's mouse pointer and the hover rule: over a push button the pointer becomes the custom
// hand, over the window's background, frames, text boxes and lists the default arrow; neither
// replaces the hourglass of a running operation.
class WindowPointer : public QObject {
    Q_OBJECT

public:
    enum class Hover { Hand, Arrow };

    explicit WindowPointer(QWidget& window);

    MousePointer value() const { return value_; }
    void set(MousePointer pointer);

    // The custom hand image; without one the custom pointer shows the default arrow.
    bool loadHandCursor(const QString& path);
    bool hasHandCursor() const { return hand_.has_value(); }
    std::optional<QCursor> handCursor() const { return hand_; }

    // Makes the mouse entering `widget` apply the hover rule.
    void watch(QWidget* widget, Hover hover);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    MousePointer value_ = MousePointer::Default;
    std::optional<QCursor> hand_;
};

}  // namespace fs
