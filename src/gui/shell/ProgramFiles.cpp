/*
 * Tells whether a path names a file whose modification time can be read.
 */
#include "gui/shell/ProgramFiles.h"

#include <QFileInfo>

namespace fs {

bool FileExists(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    const QFileInfo info(path);
    return info.exists() && info.lastModified().isValid();
}

}  // namespace fs
