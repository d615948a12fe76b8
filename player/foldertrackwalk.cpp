/*
 * Walks a folder tree one entry at a time and collects the supported tracks. step() calls
 * Walker::next() until it reports the end or the deadline has passed; the Walker keeps the place
 * in the tree between steps, and the found tracks add up in the lists it is handed. On Unix the
 * walk runs depth first over a stack of open folders, elsewhere over a QDirIterator. A finished
 * walk destroys its Walker, and the null pointer is what marks it as done.
 */
#include "player/foldertrackwalk.h"

#include "library/readablefilecheck.h"
#include "library/supportedtrack.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_UNIX

namespace {

// One open folder of the walk, with its path relative to the root in the
// file system's own bytes.
struct OpenFolder {
    // Closed by the Walker, when the folder is finished or when the walk is dropped; copies of
    // this struct share it and must not close it.
    DIR* dir = nullptr;
    QByteArray relative; // "" for the root, else "a/b/"
};

} // namespace

struct FolderTrackWalk::Walker {
    QByteArray root;
    std::vector<OpenFolder> stack;

    explicit Walker(const QString& folder) : root(QFile::encodeName(folder)) {
        // opendir() follows a link, so the root may be one. If it fails, the stack stays empty and
        // the walk ends at once without tracks.
        if (DIR* dir = ::opendir(root.constData()))
            stack.push_back({dir, QByteArray()});
    }
    ~Walker() {
        for (OpenFolder& open : stack)
            ::closedir(open.dir);
    }

    void enter(const OpenFolder& parent, const char* name) {
        // Opened relative to the parent's handle, and O_NOFOLLOW refuses a link even if the entry
        // was replaced by one after it was read. A folder that cannot be opened is skipped.
        const int fd = ::openat(::dirfd(parent.dir), name,
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        // On success the stream owns fd and closes it; only on failure must it be closed here.
        if (DIR* dir = ::fdopendir(fd))
            stack.push_back({dir, parent.relative + name + '/'});
        else
            ::close(fd);
    }

    // Reads one entry of the innermost folder; false once the walk is over.
    bool next(QStringList& tracks, QStringList& unrepresentable) {
        if (stack.empty())
            return false;
        OpenFolder& top = stack.back();
        errno = 0;
        const dirent* entry = ::readdir(top.dir);
        if (!entry) {
            ::closedir(top.dir);
            // The parent's stream has kept its position, so the walk goes on right after this
            // folder's entry. Once the root is popped, the walk is over.
            stack.pop_back();
            return !stack.empty();
        }
        const char* name = entry->d_name;
        if (name[0] == '.') // hidden, "." and ".."
            return true;
        unsigned char type = entry->d_type;
        // Some file systems do not tell the type, so it is asked for without following links.
        // DT_LNK then stands for anything that is neither folder nor regular file, all of which is
        // skipped below.
        if (type == DT_UNKNOWN) {
            struct stat status {};
            if (::fstatat(::dirfd(top.dir), name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                return true;
            type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_LNK;
        }
        if (type == DT_DIR) {
            const OpenFolder parent = top; // enter() may move the stack
            enter(parent, name);
            return true;
        }
        if (type != DT_REG)
            return true;
        const QByteArray relative = top.relative + name;
        const QString decoded = QFile::decodeName(relative);
        if (!isSupportedTrack(decoded))
            return true;
        // Bytes that do not survive decoding and encoding again cannot be reached through a
        // QString path, so such a track is only reported.
        if (QFile::encodeName(decoded) != relative) {
            unrepresentable.append(QFile::decodeName(root) + QLatin1Char('/') + decoded);
            return true;
        }
        if (::faccessat(::dirfd(top.dir), name, R_OK, 0) == 0)
            tracks.append(decoded);
        return true;
    }
};

#else

struct FolderTrackWalk::Walker {
    QString root;
    int prefix;
    QDirIterator walk;
    ReadableFileCheck readable;

    // The prefix includes the separator: "/music" gives 7, so "/music/a/b.mp3" becomes "a/b.mp3";
    // "/" already ends in one and gives 1.
    explicit Walker(const QString& folder)
        : root(folder), prefix(folder.size() + (folder.endsWith(QLatin1Char('/')) ? 0 : 1)),
          walk(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories) {}

    bool next(QStringList& tracks, QStringList&) {
        if (!walk.hasNext())
            return false;
        const QString path = walk.next();
        if (isSupportedTrack(path) && readable.isReadable(path))
            tracks.append(path.mid(prefix));
        return true;
    }
};

#endif

FolderTrackWalk::FolderTrackWalk(const QString& folder)
    : walker(std::make_unique<Walker>(folder)) {}

FolderTrackWalk::~FolderTrackWalk() = default;

bool FolderTrackWalk::step(const QDeadlineTimer& deadline) {
    if (!walker)
        return true;
    // The clock is read every few entries only: reading it costs as much as an entry.
    for (int count = 1;; ++count) {
        if (!walker->next(tracks, unrepresentable)) {
            // Releases the folders still held, and makes later calls return true at once.
            walker.reset();
            return true;
        }
        // Even with an expired deadline a step handles 64 entries, so repeated steps always get
        // further.
        if (count % 64 == 0 && deadline.hasExpired())
            return false;
    }
}

bool FolderTrackWalk::isDone() const {
    return !walker;
}
