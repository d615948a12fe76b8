#include "playlist/boundedfile.h"

#include <QFile>
#include <QSaveFile>

BoundedFileRead readBoundedFile(const QString& path) {
    BoundedFileRead result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > ownFileByteLimit)
        return result;
    // Read in chunks up to one byte past the limit rather than trusting size():
    // the file may grow meanwhile, or report no size at all.
    constexpr qint64 chunk = 1 << 20;
    result.bytes.reserve(int(file.size()));
    for (;;) {
        const qint64 room = ownFileByteLimit + 1 - result.bytes.size();
        if (room <= 0)
            break;
        const int old = result.bytes.size();
        const qint64 want = qMin(chunk, room);
        result.bytes.resize(old + int(want));
        const qint64 got = file.read(result.bytes.data() + old, want);
        if (got < 0) {
            result.status = BoundedFileRead::Status::ReadError;
            result.errorString = file.errorString();
            result.bytes.clear();
            return result;
        }
        result.bytes.resize(old + int(got));
        if (got == 0)
            break;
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
