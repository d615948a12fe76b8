#include "player/queueaddition.h"

#include "library/core/supportedtrack.h"
#include "playlist/core/boundedfile.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent>

namespace {

// Below these the work is done in the step itself: it takes well under a step.
constexpr int SortInStepLimit = 5000;
constexpr qint64 PlaylistInStepBytes = 256 * 1024;

} // namespace

QueueAddition::QueueAddition(const QStringList& paths) : paths(paths) {}

QueueAddition::~QueueAddition() {
    // The worker touches only its own copies; it is let finish.
    if (workerBusy)
        working.waitForFinished();
}

int QueueAddition::foundCount() const {
    return result.tracks.size() + (walk ? walk->relativeTracks().size() : 0);
}

// Tracks named twice are left in: the queue takes each path once anyway, and
// a set of several 100,000 paths would cost the GUI thread more than a step.
void QueueAddition::take(const OpenedTracks& part) {
    result.tracks += part.tracks;
    result.oversizedPlaylists += part.oversizedPlaylists;
    result.unrepresentableTracks += part.unrepresentableTracks;
}

void QueueAddition::startPath(const QString& path) {
    if (isOpenedFolder(path)) {
        walkedFolder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        walk = std::make_unique<FolderTrackWalk>(walkedFolder);
        return;
    }
    // A track is taken as it is, and a playlist over the limit is refused
    // before it is read: both at once. Only reading a long playlist takes long.
    const qint64 size = QFileInfo(path).size();
    if (isSupportedTrack(path) || size <= PlaylistInStepBytes || size > ownFileByteLimit) {
        take(openedTracksOfFile(path));
        return;
    }
    working = QtConcurrent::run([path] { return openedTracksOfFile(path); });
    workerBusy = true;
}

bool QueueAddition::step(const QDeadlineTimer& deadline) {
    while (!deadline.hasExpired()) {
        if (workerBusy) {
            if (!working.isFinished())
                return false;
            workerBusy = false;
            take(working.result());
            continue;
        }
        if (walk) {
            if (!walk->step(deadline))
                return false;
            OpenedTracks part;
            part.unrepresentableTracks = walk->unrepresentableTracks();
            QStringList relative = walk->relativeTracks();
            walk.reset();
            if (relative.size() <= SortInStepLimit) {
                part.tracks = tracksInTreeOrder(walkedFolder, relative);
                take(part);
            } else {
                const QString folder = walkedFolder;
                working = QtConcurrent::run([folder, relative, part]() mutable {
                    part.tracks = tracksInTreeOrder(folder, relative);
                    return part;
                });
                workerBusy = true;
            }
            continue;
        }
        if (nextPath >= paths.size())
            return true;
        startPath(paths.at(nextPath++));
    }
    return !workerBusy && !walk && nextPath >= paths.size();
}
