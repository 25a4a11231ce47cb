#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace fs {

// Centres a window, frame included, on its screen; a frame the window system adds later is
// accounted for once it is known.
void CenterWindow(QWidget& window);

// Where the frame of a window with `client` size and `frame` margins goes to stand in the middle
// of `area`.
QPoint centredFramePosition(const QRect& area, const QSize& client, const QMargins& frame);

}  // namespace fs
