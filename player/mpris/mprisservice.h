#pragma once

#include "player/core/mediacontrols.h"
#include "player/mpris/tracktags.h"

#include <QDBusObjectPath>
#include <QFutureWatcher>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

class MprisPlayerAdaptor;

// The program on the session bus as an MPRIS 2 media player: the object that
// carries the root, player and open-files adaptors, announces every change of
// their properties and reads the current track's tags for the metadata.
//
// The window calls refresh() whenever the player, the queue or a control may
// have changed and announceSeek() after a seek; the service compares what the
// controls report with what it announced last, once the window is done (on
// the next turn of the event loop). A change of track is announced once, when
// it has settled: the player has left the loading of the new track and its
// tags are read, so the new metadata (with its tags and picture) and the new
// status arrive together, without the stop between two tracks.
class MprisService : public QObject {
public:
    explicit MprisService(MediaControls& controls, QObject* parent = nullptr);
    ~MprisService() override;

    // Whether the object and the bus name were registered.
    bool isRegistered() const { return registered; }

    void refresh();
    void announceSeek(qint64 positionMs);

    MediaControls& controls() const { return player; }
    // What was announced last, brought up to date first when a refresh is due:
    // what a client reads agrees with what it was told.
    const MediaControlsState& state();
    QVariantMap metadata();
    QDBusObjectPath trackId() const;
    static QDBusObjectPath trackIdOf(const QString& trackPath);
    static QString playbackStatusName(MediaControlsState::Status status);
    // A local file as a fully percent-encoded file: URL.
    static QString fileUrl(const QString& path);

private:
    bool registerOnSessionBus();
    void settle();
    bool hasSettled(const MediaControlsState& now);
    void readTagsOf(const QString& trackPath);
    void takeTags();
    QVariantMap announcedMetadata() const;
    QVariantMap changedPlayerProperties(const MediaControlsState& before) const;
    void announceChanges(const QString& interface, const QVariantMap& changed);

    MediaControls& player;
    MprisPlayerAdaptor* playerAdaptor = nullptr;
    MediaControlsState announced;
    TrackTags tags; // those of the announced track
    QFutureWatcher<TrackTags> tagReading;
    QString readingPath; // the track whose tags are read, or were read last
    TrackTags readTags;
    bool tagsRead = false; // readTags hold readingPath's tags
    QTimer* settleTimer = nullptr;
    bool registered = false;
};
