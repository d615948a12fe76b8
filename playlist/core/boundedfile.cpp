#include "playlist/core/boundedfile.h"

#include "player/core/regularfile.h"

#include <QFile>
#include <QSaveFile>

BoundedFileRead readBoundedFile(const QString& path) {
    BoundedFileRead result;
    // A FIFO or a device named like a playlist would block the GUI thread.
    const RegularFile file(path);
    if (!file.isOpen() || file.size() > ownFileByteLimit)
        return result;
    // Read in chunks up to one byte past the limit rather than trusting size():
    // the file may grow meanwhile, or report no size at all.
    constexpr qint64 chunk = 1 << 20;
    result.bytes.reserve(int(file.size()));
    for (;;) {
        const qint64 room = ownFileByteLimit + 1 - result.bytes.size();
        if (room <= 0)
            break;
        QString readError;
        const QByteArray got = file.read(result.bytes.size(), qMin(chunk, room), &readError);
        if (!readError.isEmpty()) {
            result.status = BoundedFileRead::Status::ReadError;
            result.errorString = readError;
            result.bytes.clear();
            return result;
        }
        if (got.isEmpty())
            break;
        result.bytes.append(got);
    }
    if (result.bytes.size() > ownFileByteLimit) {
        result.bytes.clear();
        return result;
    }
    result.status = BoundedFileRead::Status::Ok;
    return result;
}

namespace {

// QFile reports a short write (a disk that filled up) without an error; the
// next write then fails with the system's reason, which becomes the error string.
bool writeAll(QSaveFile& file, const QByteArray& content) {
    qint64 done = 0;
    while (done < content.size()) {
        const qint64 written = file.write(content.constData() + done, content.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

bool writeWholeFile(const QString& path, const QByteArray& content, QString* errorString) {
    QSaveFile file(path);
    // Unbuffered: the content is written in one piece, and a failure shows at write().
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                         writeAll(file, content) && file.commit();
    if (!written) {
        if (errorString)
            *errorString = file.errorString();
        file.cancelWriting();
    }
    return written;
}
