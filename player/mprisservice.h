#pragma once

#include "player/mediacontrols.h"
#include "player/tracktags.h"

#include <QDBusObjectPath>
#include <QFutureWatcher>
#include <QObject>
#include <QVariantMap>

class MprisPlayerAdaptor;

// The program on the session bus as an MPRIS 2 media player: the object that
// carries the root, player and open-files adaptors, announces every change of
// their properties and reads the current track's tags for the metadata.
//
// The window calls refresh() whenever the player, the queue or a control may
// have changed and announceSeek() after a seek; the service compares what the
// controls report now with what it announced last.
class MprisService : public QObject {
public:
    explicit MprisService(MediaControls& controls, QObject* parent = nullptr);
    ~MprisService() override;

    // Whether the object and the bus name were registered.
    bool isRegistered() const { return registered; }

    void refresh();
    void announceSeek(qint64 positionMs);

    MediaControls& controls() const { return player; }
    const MediaControlsState& state() const { return announced; }
    QVariantMap metadata() const;
    QDBusObjectPath trackId() const;
    static QDBusObjectPath trackIdOf(const QString& trackPath);
    static QString playbackStatusName(MediaControlsState::Status status);

private:
    bool registerOnSessionBus();
    void readTagsOf(const QString& trackPath);
    void takeTags();
    QVariantMap changedPlayerProperties(const MediaControlsState& before) const;
    void announceChanges(const QString& interface, const QVariantMap& changed);

    MediaControls& player;
    MprisPlayerAdaptor* playerAdaptor = nullptr;
    MediaControlsState announced;
    TrackTags tags;
    QString taggedPath; // the track `tags` belong to
    QFutureWatcher<TrackTags> tagReading;
    QString readingPath;
    bool registered = false;
};
