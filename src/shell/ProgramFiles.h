#pragma once

#include <QMargins>
#include <QRect>
#include <QString>

class QWidget;

namespace fs {

// The optional files next to the program.
inline constexpr char kHandCursorTail[] = "/HAND-M.CUR";
inline constexpr char kSkinFileTail[] = "/x/o.cjs";
inline constexpr char kSplashFolderTail[] = "/Splash/";

// True when the modification time of `path` can be read; never reports anything.
bool FileExists(const QString& path);

// Centres a window, frame included, on its screen; a frame the window system adds later is
// accounted for once it is known.
void CenterWindow(QWidget& window);

// Where the frame of a window with `client` size and `frame` margins goes to stand in the middle
// of `area`.
QPoint centredFramePosition(const QRect& area, const QSize& client, const QMargins& frame);

// 15 twips to a pixel at the usual resolution.
inline constexpr int kTwipsPerPixel = 15;

// Pixels for a length in twips.
constexpr int twips(int value) {
    return value / kTwipsPerPixel;
}

}  // namespace fs
