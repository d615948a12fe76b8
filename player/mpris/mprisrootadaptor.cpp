#include "player/mpris/mprisrootadaptor.h"

#include "player/mpris/mprisnames.h"
#include "player/mpris/mprisservice.h"

#include <QTimer>

MprisRootAdaptor::MprisRootAdaptor(MprisService* owner)
    : QDBusAbstractAdaptor(owner), service(*owner) {}

QString MprisRootAdaptor::identity() const {
    return QStringLiteral("Ondavox");
}

QString MprisRootAdaptor::desktopEntry() const {
    return mpris::DesktopEntry;
}

QStringList MprisRootAdaptor::supportedUriSchemes() const {
    return {QStringLiteral("file")};
}

QStringList MprisRootAdaptor::supportedMimeTypes() const {
    // The types of the desktop entry: MP3, WAV and M3U/M3U8 playlists.
    return {QStringLiteral("audio/mpeg"), QStringLiteral("audio/x-wav"),
            QStringLiteral("audio/wav"), QStringLiteral("audio/x-mpegurl"),
            QStringLiteral("application/vnd.apple.mpegurl")};
}

void MprisRootAdaptor::Raise() {
    service.controls().raiseWindow();
}

void MprisRootAdaptor::Quit() {
    // Closed once the reply has gone out: the close sequence ends the program.
    QTimer::singleShot(0, &service, [this] { service.controls().quit(); });
}
