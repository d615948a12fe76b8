/*
 * Answers media clients' property reads and calls through the owning service. Most reads go
 * through service.state() or metadata(), which settle a due refresh first, while the position and
 * the calls go straight to the controls. The bus counts time in microseconds and the player in
 * milliseconds, so times are converted here in both directions.
 */
#include "player/mpris/mprisplayeradaptor.h"

#include "player/mpris/mprisservice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QUrl>

#include <cmath>

namespace {

constexpr qlonglong MicrosecondsPerMs = 1000;

} // namespace

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* owner)
    : QDBusAbstractAdaptor(owner), service(*owner) {}

QString MprisPlayerAdaptor::playbackStatus() const {
    return MprisService::playbackStatusName(service.state().status);
}

QString MprisPlayerAdaptor::loopStatus() const {
    return service.state().repeat ? QStringLiteral("Playlist") : QStringLiteral("None");
}

void MprisPlayerAdaptor::setLoopStatus(const QString& status) {
    // "Track" (repeat one track) is not something the player does.
    if (status == QLatin1String("None"))
        service.controls().setRepeat(false);
    else if (status == QLatin1String("Playlist"))
        service.controls().setRepeat(true);
}

QVariantMap MprisPlayerAdaptor::metadata() const {
    return service.metadata();
}

double MprisPlayerAdaptor::volume() const {
    return service.state().volumePercent / 100.0;
}

void MprisPlayerAdaptor::setVolume(double volume) {
    // NaN would pass through the clamp and has no integer to round to. Other values are clipped,
    // then rounded to a whole percent: 0.256 gives 26, 1.7 gives 100.
    if (std::isnan(volume))
        return;
    service.controls().setVolumePercent(int(std::lround(qBound(0.0, volume, 1.0) * 100.0)));
}

qlonglong MprisPlayerAdaptor::position() const {
    // Asked of the controls at each read, since the position is never among the changes the
    // service announces.
    return qlonglong(service.controls().positionMs()) * MicrosecondsPerMs;
}

bool MprisPlayerAdaptor::canGoNext() const {
    return service.state().canGoNext;
}

bool MprisPlayerAdaptor::canGoPrevious() const {
    return service.state().canGoPrevious;
}

bool MprisPlayerAdaptor::canPlay() const {
    return service.state().canPlay;
}

bool MprisPlayerAdaptor::canPause() const {
    return service.state().canPause;
}

bool MprisPlayerAdaptor::canSeek() const {
    return service.state().canSeek;
}

void MprisPlayerAdaptor::Next() {
    service.controls().next();
}

void MprisPlayerAdaptor::Previous() {
    service.controls().previous();
}

void MprisPlayerAdaptor::Pause() {
    service.controls().pause();
}

void MprisPlayerAdaptor::PlayPause() {
    service.controls().playPause();
}

void MprisPlayerAdaptor::Stop() {
    service.controls().stop();
}

void MprisPlayerAdaptor::Play() {
    service.controls().play();
}

void MprisPlayerAdaptor::Seek(qlonglong offset) {
    MediaControls& controls = service.controls();
    if (!controls.mediaState().canSeek)
        return;
    // At 10000 ms, an offset of -15000000 gives -5000 and seeks to 0. In a track of 12000 ms,
    // +5000000 gives 15000 and moves on to the next track; a target exactly at the end still
    // seeks.
    const qint64 target = controls.positionMs() + offset / MicrosecondsPerMs;
    // Past the end the interface asks for the next track; before the start, the start.
    if (target > controls.mediaState().durationMs)
        controls.next();
    else
        controls.seekTo(qMax<qint64>(0, target));
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position) {
    // A stale track id (the track changed meanwhile) or a position outside the
    // track is ignored, as the interface asks.
    const MediaControlsState state = service.controls().mediaState();
    // The id is worked out anew from the current path, which trackIdOf() maps to the same id every
    // time. In a track of 180000 ms, position 180000000 is accepted and 180001000 ignored.
    if (trackId != MprisService::trackIdOf(state.trackPath) || position < 0 ||
        position / MicrosecondsPerMs > state.durationMs)
        return;
    service.controls().seekTo(position / MicrosecondsPerMs);
}

void MprisPlayerAdaptor::OpenUri(const QString& uri, const QDBusMessage& call) {
    const QUrl url(uri, QUrl::StrictMode);
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        // Marking the reply as delayed keeps Qt from sending its own empty reply when the slot
        // returns, so the caller gets only the error.
        call.setDelayedReply(true);
        QDBusConnection::sessionBus().send(call.createErrorReply(
            QDBusError::NotSupported, QStringLiteral("Only local file: URIs can be opened.")));
        return;
    }
    service.controls().openPaths({QDir::cleanPath(path)});
}
