#pragma once

#include <QString>
#include <QStringList>

// What the desktop's media controls see of the player at one moment.
struct MediaControlsState {
    enum class Status { Stopped, Playing, Paused };
    Status status = Status::Stopped;
    // The player is loading the track (or moving on to the next one): its
    // status and length are not yet those it will report.
    bool loading = false;
    QString trackPath;   // the current track, empty when there is none
    qint64 durationMs = 0;
    QString picturePath; // the picture the album view shows, empty when none
    int volumePercent = 0;
    bool repeat = false;
    bool canPlay = false;
    bool canPause = false;
    bool canGoNext = false;
    bool canGoPrevious = false;
    bool canSeek = false;
};

// The player as the desktop's media controls drive it. Every operation acts
// as the matching button or control of the window does, and does nothing
// where that control is disabled; next() and previous() keep a paused or
// stopped player paused or stopped, and do nothing where the step would not
// change the track (canGoNext, canGoPrevious).
class MediaControls {
public:
    virtual ~MediaControls() = default;

    virtual MediaControlsState mediaState() const = 0;
    virtual qint64 positionMs() const = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void playPause() = 0;
    virtual void stop() = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    // Within the current track; callers keep the position inside it.
    virtual void seekTo(qint64 positionMs) = 0;
    virtual void setVolumePercent(int percent) = 0;
    virtual void setRepeat(bool repeat) = 0;

    virtual void raiseWindow() = 0;
    virtual void quit() = 0;
    // Tracks, folders and playlists (absolute local paths): appended to the
    // queue, and the first track they give is played.
    virtual void openPaths(const QStringList& paths) = 0;

protected:
    MediaControls() = default;
    MediaControls(const MediaControls&) = default;
    MediaControls& operator=(const MediaControls&) = default;
};
