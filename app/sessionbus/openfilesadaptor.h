#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>

class MprisService;

// com.studioarvenna.Ondavox: a second start of the program hands the files of
// its command line to the running one through Open, and is done.
class OpenFilesAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.studioarvenna.Ondavox")

public:
    explicit OpenFilesAdaptor(MprisService* service);

public slots:
    // Absolute local paths of tracks, folders and playlists; others are
    // skipped. The window is raised in any case.
    void Open(const QStringList& paths);

private:
    MprisService& service;
};
