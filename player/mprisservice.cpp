/*
 * Publishes the player on the D-Bus session bus and keeps desktop controls up to date. The
 * constructor takes a first snapshot of the player's state and tries to register; if that fails,
 * later refreshes and seek announcements do nothing. Each refresh replaces the snapshot
 * `announced`, compares it with the previous one and sends the properties that differ. Tags are
 * read on a worker thread, so a new track is usually announced first with its file name and again
 * once its tags arrive.
 */
#include "player/mprisservice.h"

#include "player/mprisnames.h"
#include "player/mprisplayeradaptor.h"
#include "player/mprisrootadaptor.h"
#include "player/openfilesadaptor.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>
#include <QtConcurrent>

MprisService::MprisService(MediaControls& controls, QObject* parent)
    : QObject(parent), player(controls) {
    // The adaptors are children of this object and must exist before registerObject() runs,
    // because ExportAdaptors publishes the adaptors attached to it. Only the player adaptor is
    // kept, since its Seeked signal is emitted from here.
    new MprisRootAdaptor(this);
    playerAdaptor = new MprisPlayerAdaptor(this);
    new OpenFilesAdaptor(this);
    connect(&tagReading, &QFutureWatcher<TrackTags>::finished, this, [this] { takeTags(); });
    announced = player.mediaState();
    registered = registerOnSessionBus();
}

MprisService::~MprisService() {
    // A failed registration has already cleaned up after itself, so there is nothing to withdraw.
    if (!registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(mpris::ObjectPath);
    bus.unregisterService(mpris::ServiceName);
}

bool MprisService::registerOnSessionBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qInfo("No D-Bus session bus: the desktop's media controls cannot reach Ondavox.");
        return false;
    }
    if (!bus.registerObject(mpris::ObjectPath, this, QDBusConnection::ExportAdaptors)) {
        qWarning("Cannot register %s on the session bus.", mpris::ObjectPath.data());
        return false;
    }
    // The object is in place before the name is claimed, so a client that reacts to the name finds
    // it there. If the name cannot be had, for instance because another process owns it, the
    // object is withdrawn again.
    if (!bus.registerService(mpris::ServiceName)) {
        qWarning("Cannot own %s on the session bus: %s", mpris::ServiceName.data(),
                 qPrintable(bus.lastError().message()));
        bus.unregisterObject(mpris::ObjectPath);
        return false;
    }
    return true;
}

void MprisService::refresh() {
    // Nobody can ask: no tags are read and nothing is compared.
    if (!registered)
        return;
    const MediaControlsState before = announced;
    // Replaced before the changes are collected: metadata() and takeTags() read `announced`, not a
    // copy passed to them.
    announced = player.mediaState();
    if (announced.trackPath != before.trackPath)
        readTagsOf(announced.trackPath);
    announceChanges(mpris::PlayerInterface, changedPlayerProperties(before));
}

void MprisService::announceSeek(qint64 positionMs) {
    if (!registered)
        return;
    // Milliseconds become microseconds, the unit of MPRIS: 1500 is sent as 1500000, and a negative
    // position as 0.
    emit playerAdaptor->Seeked(qlonglong(qMax<qint64>(0, positionMs)) * 1000);
}

QVariantMap MprisService::changedPlayerProperties(const MediaControlsState& before) const {
    const MediaControlsState& now = announced;
    QVariantMap changed;
    if (now.status != before.status)
        changed.insert(QStringLiteral("PlaybackStatus"), playbackStatusName(now.status));
    if (now.repeat != before.repeat)
        changed.insert(QStringLiteral("LoopStatus"),
                       now.repeat ? QStringLiteral("Playlist") : QStringLiteral("None"));
    if (now.volumePercent != before.volumePercent)
        changed.insert(QStringLiteral("Volume"), now.volumePercent / 100.0);
    // Metadata is one property, so a change in any of these three sends the whole map again; a
    // length that becomes known only after the track was announced arrives this way.
    if (now.trackPath != before.trackPath || now.durationMs != before.durationMs ||
        now.picturePath != before.picturePath)
        changed.insert(QStringLiteral("Metadata"), metadata());
    const auto flag = [&](const char* name, bool value, bool old) {
        if (value != old)
            changed.insert(QLatin1String(name), value);
    };
    flag("CanPlay", now.canPlay, before.canPlay);
    flag("CanPause", now.canPause, before.canPause);
    flag("CanGoNext", now.canGoNext, before.canGoNext);
    flag("CanGoPrevious", now.canGoPrevious, before.canGoPrevious);
    flag("CanSeek", now.canSeek, before.canSeek);
    return changed;
}

void MprisService::announceChanges(const QString& interface, const QVariantMap& changed) {
    if (!registered || changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        mpris::ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    // The third argument names properties that changed without giving a value; it stays empty
    // because the new values are sent along.
    signal << interface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

QString MprisService::playbackStatusName(MediaControlsState::Status status) {
    switch (status) {
    case MediaControlsState::Status::Playing:
        return QStringLiteral("Playing");
    case MediaControlsState::Status::Paused:
        return QStringLiteral("Paused");
    case MediaControlsState::Status::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

QDBusObjectPath MprisService::trackIdOf(const QString& trackPath) {
    if (trackPath.isEmpty())
        return QDBusObjectPath(mpris::NoTrack);
    // An object path allows only [A-Za-z0-9_] in its elements: the path's hash
    // names the track, the same for the same file every time.
    const QByteArray hash =
        QCryptographicHash::hash(trackPath.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDBusObjectPath(QStringLiteral("/com/studioarvenna/Ondavox/track/t") +
                           QString::fromLatin1(hash));
}

QDBusObjectPath MprisService::trackId() const {
    return trackIdOf(announced.trackPath);
}

QVariantMap MprisService::metadata() const {
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId()));
    if (announced.trackPath.isEmpty())
        return map;
    const QString& path = announced.trackPath;
    // `tags` may still belong to an earlier track. Until its own arrive, /m/01 Song.mp3 is titled
    // "01 Song" and has no artist, album or number.
    const bool tagged = taggedPath == path;
    map.insert(QStringLiteral("xesam:url"), QUrl::fromLocalFile(path).toString());
    const QString title = tagged && !tags.title.isEmpty() ? tags.title
                                                          : QFileInfo(path).completeBaseName();
    map.insert(QStringLiteral("xesam:title"), title);
    if (announced.durationMs > 0)
        map.insert(QStringLiteral("mpris:length"), qlonglong(announced.durationMs) * 1000);
    if (tagged && !tags.artist.isEmpty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{tags.artist});
    if (tagged && !tags.album.isEmpty())
        map.insert(QStringLiteral("xesam:album"), tags.album);
    if (tagged && tags.trackNumber > 0)
        map.insert(QStringLiteral("xesam:trackNumber"), tags.trackNumber);
    if (!announced.picturePath.isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"),
                   QUrl::fromLocalFile(announced.picturePath).toString());
    return map;
}

void MprisService::readTagsOf(const QString& trackPath) {
    readingPath = trackPath;
    if (trackPath.isEmpty()) {
        // An empty future replaces a reading still under way, so its result is no longer delivered
        // here.
        tagReading.setFuture(QFuture<TrackTags>());
        return;
    }
    tagReading.setFuture(QtConcurrent::run(readTrackTags, trackPath));
}

void MprisService::takeTags() {
    // A result counts only while its track is still the announced one. The empty future set for no
    // track holds no result and stops here too.
    if (readingPath != announced.trackPath || !tagReading.future().isResultReadyAt(0))
        return;
    tags = tagReading.result();
    taggedPath = readingPath;
    // Empty tags would only repeat the metadata already sent with the file name as title.
    if (!tags.isEmpty())
        announceChanges(mpris::PlayerInterface, {{QStringLiteral("Metadata"), metadata()}});
}
