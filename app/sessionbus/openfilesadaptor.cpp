/*
 * Filters the paths received over D-Bus and passes the rest to the player's controls before
 * raising the window.
 */
#include "app/sessionbus/openfilesadaptor.h"

#include "player/mpris/mprisservice.h"

#include <QDir>

OpenFilesAdaptor::OpenFilesAdaptor(MprisService* owner)
    : QDBusAbstractAdaptor(owner), service(*owner) {}

void OpenFilesAdaptor::Open(const QStringList& paths) {
    QStringList absolute;
    for (const QString& path : paths) {
        // A relative path is dropped: the caller's working folder is not known here.
        if (!path.isEmpty() && QDir::isAbsolutePath(path))
            absolute.append(QDir::cleanPath(path));
    }
    if (!absolute.isEmpty())
        service.controls().openPaths(absolute);
    service.controls().raiseWindow();
}
