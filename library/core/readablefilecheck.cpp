/*
 * Answers readability checks through one cached folder handle, which is replaced when a path's
 * parent differs from the last one.
 */
#include "library/core/readablefilecheck.h"

#include <QFile>
#include <QFileInfo>
#include <QStringRef>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

ReadableFileCheck::~ReadableFileCheck() {
    reset();
}

void ReadableFileCheck::reset() {
#ifdef Q_OS_UNIX
    if (folderHandle >= 0)
        ::close(folderHandle);
#endif
    // Marks the handle as closed, so a second reset() or the destructor cannot close a reused
    // descriptor number.
    folderHandle = -1;
    folder.clear();
}

bool ReadableFileCheck::isReadable(const QString& path) {
#ifdef Q_OS_UNIX
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // A file directly under "/" or a path ending in "/" goes to QFileInfo below.
    if (slash > 0 && slash + 1 < path.size()) {
        const QStringRef parent = path.leftRef(slash);
        if (folderHandle < 0 || parent != folder) {
            reset();
            folder = parent.toString();
#ifdef O_PATH
            // Only a handle to look names up in: it needs no read permission.
            constexpr int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
            constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
            int handle;
            do {
                handle = ::open(QFile::encodeName(folder).constData(), flags);
            } while (handle < 0 && errno == EINTR);
            folderHandle = handle;
        }
        // If the folder could not be opened, QFileInfo answers and the next call tries the open
        // again.
        if (folderHandle >= 0)
            return ::faccessat(folderHandle, QFile::encodeName(path.mid(slash + 1)).constData(),
                               R_OK, 0) == 0;
    }
#endif
    return QFileInfo(path).isReadable();
}
