/*
 * Keeps a snapshot of the player's state and sends its changes to the session bus. refresh() only
 * starts a zero timer; when that fires, or a client reads the state earlier, settle() takes over
 * the new state. While a track is loading or its tags are being read, the old snapshot stays, and
 * takeTags() calls settle() again once the tags are there. Metadata and change messages are built
 * from this one snapshot.
 */
#include "player/mpris/mprisservice.h"

#include "player/mpris/mprisnames.h"
#include "player/mpris/mprisplayeradaptor.h"
#include "player/mpris/mprisrootadaptor.h"
#include "app/sessionbus/openfilesadaptor.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QtConcurrent>
#include <QUrl>

namespace {

// Asked for with QT_LOGGING_RULES="ondavox.mediacontrols.info=true"; failures are told.
Q_LOGGING_CATEGORY(mediaControlsLog, "ondavox.mediacontrols", QtWarningMsg)

} // namespace

MprisService::MprisService(MediaControls& controls, QObject* parent)
    : QObject(parent), player(controls) {
    // The adaptors must be attached before registerOnSessionBus(), whose ExportAdaptors exposes
    // them. Qt deletes them with their parent; only the player adaptor is kept by pointer, because
    // Seeked is emitted through it.
    new MprisRootAdaptor(this);
    playerAdaptor = new MprisPlayerAdaptor(this);
    new OpenFilesAdaptor(this);
    connect(&tagReading, &QFutureWatcher<TrackTags>::finished, this, [this] { takeTags(); });
    settleTimer = new QTimer(this);
    settleTimer->setSingleShot(true);
    settleTimer->setInterval(0);
    connect(settleTimer, &QTimer::timeout, this, [this] { settle(); });
    // Taken before the object goes on the bus, so that the first client reads a real state and the
    // first settle() has something to compare with.
    announced = player.mediaState();
    registered = registerOnSessionBus();
}

MprisService::~MprisService() {
    if (!registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(mpris::ObjectPath);
    bus.unregisterService(mpris::ServiceName);
}

bool MprisService::registerOnSessionBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(mediaControlsLog,
               "No D-Bus session bus: the desktop's media controls cannot reach Ondavox.");
        return false;
    }
    // The object goes up before the name is taken, so a client that sees the name appear finds the
    // object there. If the name is refused, for instance because another process owns it, the
    // object is withdrawn again.
    if (!bus.registerObject(mpris::ObjectPath, this, QDBusConnection::ExportAdaptors)) {
        qCWarning(mediaControlsLog, "Cannot register %s on the session bus.",
                  mpris::ObjectPath.data());
        return false;
    }
    if (!bus.registerService(mpris::ServiceName)) {
        qCWarning(mediaControlsLog, "Cannot own %s on the session bus: %s",
                  mpris::ServiceName.data(), qPrintable(bus.lastError().message()));
        bus.unregisterObject(mpris::ObjectPath);
        return false;
    }
    return true;
}

void MprisService::refresh() {
    // Nobody can ask: no tags are read and nothing is compared.
    if (!registered)
        return;
    // The window calls this several times within one of its operations, with
    // its state half changed in between (the old player released, the new
    // track not yet loaded): what it shows when it is done counts.
    settleTimer->start();
}

const MediaControlsState& MprisService::state() {
    if (settleTimer->isActive()) {
        // Stopped first, so that the same refresh is not settled a second time by the timer. If
        // the new track has not settled yet, the previous snapshot is returned.
        settleTimer->stop();
        settle();
    }
    return announced;
}

QVariantMap MprisService::metadata() {
    state();
    return announcedMetadata();
}

void MprisService::settle() {
    const MediaControlsState now = player.mediaState();
    if (!hasSettled(now))
        return; // the player or the tag reader reports again when it is done
    // The old snapshot is copied because the member is overwritten before the two are compared.
    // The tags must be switched before the announcement, as the metadata is built from them.
    const MediaControlsState before = announced;
    announced = now;
    if (announced.trackPath != before.trackPath)
        tags = announced.trackPath.isEmpty() ? TrackTags() : readTags;
    announceChanges(mpris::PlayerInterface, changedPlayerProperties(before));
}

// Also starts the tag reading of a new track, once its loading is over. An unchanged or empty path
// settles without waiting for tags. A path already in readingPath is not read again, so later
// calls just wait for the reading under way or use its result.
bool MprisService::hasSettled(const MediaControlsState& now) {
    if (now.loading)
        return false;
    if (now.trackPath == announced.trackPath || now.trackPath.isEmpty())
        return true;
    if (readingPath != now.trackPath)
        readTagsOf(now.trackPath);
    return tagsRead;
}

void MprisService::announceSeek(qint64 positionMs) {
    if (!registered)
        return;
    emit playerAdaptor->Seeked(qlonglong(qMax<qint64>(0, positionMs)) * 1000);
}

// Lists only what differs: a volume moved from 40 to 55 gives just Volume = 0.55. Metadata is one
// property, so a new duration or picture alone sends the whole map again.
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
    if (now.trackPath != before.trackPath || now.durationMs != before.durationMs ||
        now.picturePath != before.picturePath)
        changed.insert(QStringLiteral("Metadata"), announcedMetadata());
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
    // The last argument names properties that changed without their value being sent; it is empty,
    // as the new values are in the map.
    signal << interface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

QString MprisService::fileUrl(const QString& path) {
    // Spaces, "%", "#" and non-ASCII letters encoded: a URL clients can parse.
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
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

// The hash covers the path's text, not the file's contents, so SetPosition can work the id out
// again without a table of tracks.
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

// With no track, the map holds the id alone. Fields without a value are left out, but the title
// falls back on the file name: an untagged "/m/01. Intro.mp3" gives "01. Intro".
QVariantMap MprisService::announcedMetadata() const {
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId()));
    if (announced.trackPath.isEmpty())
        return map;
    const QString& path = announced.trackPath;
    map.insert(QStringLiteral("xesam:url"), fileUrl(path));
    const QString title = !tags.title.isEmpty() ? tags.title : QFileInfo(path).completeBaseName();
    map.insert(QStringLiteral("xesam:title"), title);
    if (announced.durationMs > 0)
        map.insert(QStringLiteral("mpris:length"), qlonglong(announced.durationMs) * 1000);
    if (!tags.artist.isEmpty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{tags.artist});
    if (!tags.album.isEmpty())
        map.insert(QStringLiteral("xesam:album"), tags.album);
    if (tags.trackNumber > 0)
        map.insert(QStringLiteral("xesam:trackNumber"), tags.trackNumber);
    if (!announced.picturePath.isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), fileUrl(announced.picturePath));
    return map;
}

void MprisService::readTagsOf(const QString& trackPath) {
    readingPath = trackPath;
    readTags = TrackTags();
    tagsRead = false;
    // The watcher lets go of a reading still under way for an earlier track, so that one's result
    // cannot be taken for this track's tags.
    tagReading.setFuture(QtConcurrent::run(readTrackTags, trackPath));
}

void MprisService::takeTags() {
    const QFuture<TrackTags> reading = tagReading.future();
    if (reading.isCanceled() || !reading.isResultReadyAt(0))
        return;
    readTags = reading.result();
    tagsRead = true;
    // Completes the track change that hasSettled() held back. If the player has meanwhile returned
    // to the announced track, these tags stay unused in readTags.
    settle();
}
