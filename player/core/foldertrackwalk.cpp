/*
 * Collects the supported tracks below a folder in slices: the caller repeats step() until it
 * returns true. Each file found passes through take(), which lists it as a track or as
 * unrepresentable, or drops it. Releasing the walk marks the end.
 */
#include "player/core/foldertrackwalk.h"

#include "library/core/librarywalk.h"
#include "library/core/supportedtrack.h"

#include <QFile>

namespace {

// Entries read between two looks at the clock: reading it costs as much as an entry.
constexpr int EntriesPerClockReading = 64;

} // namespace

FolderTrackWalk::FolderTrackWalk(const QString& folder)
    : walk(std::make_unique<LibraryWalk>(folder, LibraryWalk::RootLink::Followed)),
      root(QFile::decodeName(QFile::encodeName(folder))),
      prefix(folder.size() + (folder.endsWith(QLatin1Char('/')) ? 0 : 1)) {}

FolderTrackWalk::~FolderTrackWalk() = default;

void FolderTrackWalk::take(const QString& path) {
    if (!isSupportedTrack(path))
        return;
    // For folder "/m" prefix is 3, so "/m/a/b.mp3" gives "a/b.mp3"; for "/" it is 1.
    const QString relative = path.mid(prefix);
    // Comes before the readability test, so such a file is listed even when unreadable.
    if (!walk->lastIsNamed()) {
        unrepresentable.append(root + QLatin1Char('/') + relative);
        return;
    }
    if (walk->lastIsReadable())
        tracks.append(relative);
}

bool FolderTrackWalk::step(const QDeadlineTimer& deadline) {
    if (!walk)
        return true;
    for (;;) {
        int entryBudget = EntriesPerClockReading;
        while (entryBudget > 0) {
            switch (walk->seekNext(entryBudget)) {
            case LibraryWalk::Search::Found:
                take(walk->next());
                break;
            case LibraryWalk::Search::Unfinished:
                break;
            case LibraryWalk::Search::Done:
                walk.reset();
                return true;
            }
        }
        // Tested only after a round, so even an expired deadline makes progress.
        if (deadline.hasExpired())
            return false;
    }
}

bool FolderTrackWalk::isDone() const {
    return !walk;
}
