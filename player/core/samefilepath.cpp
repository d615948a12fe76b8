/*
 * Makes a key for comparing only: on Windows its letters may differ from the name on disk.
 */
#include "player/core/samefilepath.h"

QString sameFileKey(const QString& path) {
#ifdef Q_OS_WIN
    return path.toCaseFolded();
#else
    return path;
#endif
}
