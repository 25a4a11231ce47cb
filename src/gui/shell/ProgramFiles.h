#pragma once

#include <QString>

namespace fs {

// The optional files next to the program.
inline constexpr char kHandCursorTail[] = "/HAND-M.CUR";
inline constexpr char kSkinFileTail[] = "/x/o.cjs";
inline constexpr char kSplashFolderTail[] = "/Splash/";

// True when the modification time of `path` can be read; never reports anything.
bool FileExists(const QString& path);

// 15 twips to a pixel at the usual resolution.
inline constexpr int kTwipsPerPixel = 15;

// Pixels for a length in twips.
constexpr int twips(int value) {
    return value / kTwipsPerPixel;
}

}  // namespace fs
