#include "library/core/librarywalk.h"

#include <QFile>

#include <climits>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QDir>
#include <QDirIterator>
#endif

#ifdef Q_OS_UNIX

// One open folder of the walk, read entry by entry.
struct LibraryWalk::Folder {
    DIR* stream = nullptr;
    QString path; // absolute, without a trailing "/" ("" for "/")
    bool named = true; // whether the names from the root down to it all decode
};

namespace {

int openFolderHandle(int parentHandle, const char* name, int linkFlag) {
    int handle;
    do {
        handle = ::openat(parentHandle, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | linkFlag);
    } while (handle < 0 && errno == EINTR);
    return handle;
}

// Whether the file name encoding gives the name back as the same bytes. Most
// names are ASCII, which every file name encoding keeps: they are not converted.
bool decodes(const char* name) {
    const char* end = name;
    while (*end && static_cast<unsigned char>(*end) < 0x80)
        ++end;
    if (!*end)
        return true;
    const QByteArray bytes = QByteArray::fromRawData(name, int(qstrlen(name)));
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

enum class EntryKind { RegularFile, Folder, Other };

// The entry's own type (a link is a link, not what it points at).
EntryKind kindOf(int folderHandle, const dirent* entry) {
#ifdef DT_UNKNOWN
    switch (entry->d_type) {
    case DT_REG:
        return EntryKind::RegularFile;
    case DT_DIR:
        return EntryKind::Folder;
    case DT_UNKNOWN:
        break; // the file system does not say: ask stat
    default:
        return EntryKind::Other; // links, FIFOs, sockets, devices
    }
#endif
    struct stat status {};
    if (::fstatat(folderHandle, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return EntryKind::Other;
    if (S_ISREG(status.st_mode))
        return EntryKind::RegularFile;
    if (S_ISDIR(status.st_mode))
        return EntryKind::Folder;
    return EntryKind::Other;
}

} // namespace

LibraryWalk::LibraryWalk(const QString& root, RootLink rootLink) {
    openFolder(AT_FDCWD, QFile::encodeName(root), root, true,
               rootLink == RootLink::Followed ? 0 : O_NOFOLLOW);
}

LibraryWalk::~LibraryWalk() {
    for (Folder* folder : folders) {
        ::closedir(folder->stream);
        delete folder;
    }
}

void LibraryWalk::openFolder(int parentHandle, const QByteArray& name, const QString& path,
                             bool named, int linkFlag) {
    const int handle = openFolderHandle(parentHandle, name.constData(), linkFlag);
    if (handle < 0)
        return; // an unreadable folder is left out, as it cannot be listed
    DIR* stream = ::fdopendir(handle);
    if (!stream) {
        ::close(handle);
        return;
    }
    auto* folder = new Folder;
    folder->stream = stream;
    folder->path = path.endsWith(QLatin1Char('/')) ? path.left(path.size() - 1) : path;
    folder->named = named;
    folders.append(folder);
}

LibraryWalk::Search LibraryWalk::advance(int& entryBudget) {
    while (!folders.isEmpty()) {
        if (entryBudget <= 0)
            return Search::Unfinished;
        --entryBudget;
        Folder* folder = folders.last();
        errno = 0;
        const dirent* entry = ::readdir(folder->stream);
        if (!entry) {
            // The folder is done (or can be read no further): back to its parent.
            if (::dirfd(folder->stream) == lastFolderHandle)
                lastFolderHandle = -1;
            ::closedir(folder->stream);
            delete folder;
            folders.removeLast();
            continue;
        }
        // Hidden entries, "." and "..": all start with a dot.
        if (entry->d_name[0] == '.')
            continue;
        const int handle = ::dirfd(folder->stream);
        switch (kindOf(handle, entry)) {
        case EntryKind::RegularFile:
            pending = folder->path + QLatin1Char('/') + QFile::decodeName(entry->d_name);
            lastFolderHandle = handle;
            lastName = entry->d_name;
            lastFolderNamed = folder->named;
            return Search::Found;
        case EntryKind::Folder:
            // Depth first, as the folder is met: its files come next. O_NOFOLLOW:
            // a folder that became a link since it was listed is not followed either.
            openFolder(handle, QByteArray(entry->d_name),
                       folder->path + QLatin1Char('/') + QFile::decodeName(entry->d_name),
                       folder->named && decodes(entry->d_name), O_NOFOLLOW);
            break;
        case EntryKind::Other:
            break;
        }
    }
    return Search::Done;
}

bool LibraryWalk::hasNext() {
    int unbounded = INT_MAX;
    if (!havePending)
        havePending = advance(unbounded) == Search::Found;
    return havePending;
}

LibraryWalk::Search LibraryWalk::seekNext(int& entryBudget) {
    if (havePending)
        return Search::Found;
    const Search search = advance(entryBudget);
    havePending = search == Search::Found;
    return search;
}

QString LibraryWalk::next() {
    hasNext();
    havePending = false;
    return pending;
}

bool LibraryWalk::lastIsReadable() {
    // Asked relative to the open folder: one name to resolve, not the path.
    if (lastFolderHandle < 0 || lastName.isEmpty())
        return false;
    return ::faccessat(lastFolderHandle, lastName.constData(), R_OK, 0) == 0;
}

bool LibraryWalk::lastIsNamed() const {
    // Asked of the file only when wanted: the scanner does not ask it.
    return lastFolderNamed && decodes(lastName.constData());
}

#else

// The root is taken as QDirIterator takes it, link or not, as it always was.
LibraryWalk::LibraryWalk(const QString& root, RootLink)
    : iterator(std::make_unique<QDirIterator>(root, QDir::Files | QDir::NoSymLinks,
                                              QDirIterator::Subdirectories)) {}

LibraryWalk::~LibraryWalk() = default;

bool LibraryWalk::hasNext() {
    return iterator->hasNext();
}

LibraryWalk::Search LibraryWalk::seekNext(int& entryBudget) {
    --entryBudget;
    return iterator->hasNext() ? Search::Found : Search::Done;
}

QString LibraryWalk::next() {
    last = iterator->next();
    return last;
}

bool LibraryWalk::lastIsReadable() {
    return readable.isReadable(last);
}

bool LibraryWalk::lastIsNamed() const {
    return true;
}

#endif
