/*
 * Opens a file without blocking and reads it by position. The constructor calls open(), which
 * either stores a handle and the size or leaves the object closed with an error text; for things
 * that are neither file nor folder it also sets the special flag. read() then gathers as many
 * readAt() calls as it needs, and the destructor closes the handle. The Windows and Unix branches
 * supply the same three methods, so read() is shared.
 */
#include "player/core/regularfile.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <string>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A folder is refused before anything is read from it, so asking QFile for its
// message cannot block; it keeps the log's wording for folders as it was.
QString folderOpenError(const QString& path) {
    QFile folder(path);
    return folder.open(QIODevice::ReadOnly) ? QString() : folder.errorString();
}

} // namespace

QString notRegularFileError() {
    return QStringLiteral("Not a regular file (FIFO, device or socket); not opened");
}

RegularFile::RegularFile(const QString& path) {
    open(path);
}

RegularFile::~RegularFile() {
    close();
}

#ifdef Q_OS_WIN

void RegularFile::open(const QString& path) {
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    // Opening a pipe's client end or a device does not wait: a busy pipe fails
    // at once. Only what GetFileType() calls a disk file is kept.
    HANDLE h = CreateFileW(native.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Fetched first, because the attribute query below may overwrite the last error.
        const DWORD code = GetLastError();
        const DWORD attributes = GetFileAttributesW(native.c_str());
        // CreateFileW() opened this way fails for folders as well, so the attributes tell a folder
        // from a real failure.
        error = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                    ? folderOpenError(path)
                    : qt_error_string(int(code));
        return;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(h);
        special = true;
        error = notRegularFileError();
        return;
    }
    handle = h;
    handleOpen = true;
    // Windows gives the size in two 32-bit halves: high 1 and low 0 is 4 GiB.
    fileSize = (qint64(information.nFileSizeHigh) << 32) | qint64(information.nFileSizeLow);
}

void RegularFile::close() {
    if (handleOpen)
        CloseHandle(HANDLE(handle));
    handleOpen = false;
}

qint64 RegularFile::readAt(qint64 position, char* into, qint64 bytes, QString* readError) const {
    // The position travels with the call, so no seek is needed. For 5 GiB, OffsetHigh is 1 and
    // Offset is 0x40000000.
    OVERLAPPED at{};
    at.Offset = DWORD(position & 0xffffffff);
    at.OffsetHigh = DWORD(position >> 32);
    DWORD got = 0;
    if (!ReadFile(HANDLE(handle), into, DWORD(bytes), &got, &at)) {
        const DWORD code = GetLastError();
        // Reading at or past the end is reported as an error here, but it counts as 0 bytes.
        if (code == ERROR_HANDLE_EOF)
            return 0;
        if (readError)
            *readError = qt_error_string(int(code));
        return -1;
    }
    return qint64(got);
}

#else

void RegularFile::open(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // stat() first: a device is not even opened (opening one can have effects).
    struct stat status {};
    // A failed stat() is not reported here: the open below then fails too, or the handle is
    // checked. Folders pass as well and are refused further down with their own message.
    if (::stat(name.constData(), &status) == 0 && !S_ISREG(status.st_mode) &&
        !S_ISDIR(status.st_mode)) {
        special = true;
        error = notRegularFileError();
        return;
    }
    int fd;
    do {
        // With O_NONBLOCK, opening a FIFO for reading returns at once. O_NOCTTY keeps a terminal
        // from becoming the controlling one, and O_CLOEXEC keeps the handle out of started
        // programs.
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = qt_error_string(errno);
        return;
    }
    // The name may have been swapped after stat(): the handle decides.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const bool folder = S_ISDIR(status.st_mode);
        ::close(fd);
        special = !folder;
        error = folder ? folderOpenError(path) : notRegularFileError();
        return;
    }
    handle = fd;
    handleOpen = true;
    fileSize = qint64(status.st_size);
}

void RegularFile::close() {
    if (handleOpen)
        ::close(handle);
    handleOpen = false;
}

qint64 RegularFile::readAt(qint64 position, char* into, qint64 bytes, QString* readError) const {
    ssize_t got;
    do {
        // pread() leaves the file position alone, so calls do not depend on each other; one
        // interrupted by a signal is repeated.
        got = ::pread(handle, into, size_t(bytes), off_t(position));
    } while (got < 0 && errno == EINTR);
    if (got < 0 && readError)
        *readError = qt_error_string(errno);
    return qint64(got);
}

#endif

QByteArray RegularFile::read(qint64 offset, qint64 maxBytes, QString* readError) const {
    // These cases give an empty result and leave readError untouched.
    if (!handleOpen || offset < 0 || maxBytes <= 0)
        return {};
    // Capped at 1 GiB, so that the count fits an int; a caller wanting more has to ask again from
    // a later offset.
    QByteArray bytes(int(qMin<qint64>(maxBytes, 1 << 30)), Qt::Uninitialized);
    int done = 0;
    // One read may return less than asked for, so it goes on until the buffer is full, the file
    // ends or a read fails.
    while (done < bytes.size()) {
        const qint64 got =
            readAt(offset + done, bytes.data() + done, bytes.size() - done, readError);
        if (got <= 0)
            break;
        done += int(got);
    }
    // Cuts off the part that was never filled. After a failure the bytes read before it are still
    // returned, so only readError tells that case from the end of the file.
    bytes.truncate(done);
    return bytes;
}
