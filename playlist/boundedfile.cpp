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

bool writeWholeFile(const QString& path, const QByteArray& content, QString* errorString) {
    QSaveFile file(path);
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
    if (!written) {
        if (errorString)
            *errorString = file.errorString();
        file.cancelWriting();
    }
    return written;
}
