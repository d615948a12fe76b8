// The longest stall of the GUI thread while long additions to the queue run
// in slices on the real main window (offscreen): opening a folder of 300,000
// tracks, opening a playlist of 1,000,000 entries, and appending a list of
// 1,000,000 paths. A 1 ms heartbeat timer runs meanwhile; the longest gap
// between two of its beats is how long the window could not answer. The paths
// are dropped, not opened: opening also starts the first track, and creating
// its player is a stall of its own (that of any track's start), not of adding.
// Target: under 100 ms for every gap. Usage: bench_queueadding [folder tracks]

#include "bench/benchstartup.h"
#include "tests/player/playertestaccess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

struct Stall {
    double longestMs = 0;
    double totalMs = 0;
    int beats = 0;
};

// Runs `start` from the event loop and beats until the window is done adding.
Stall measure(PlayerTestAccess& w, const std::function<void()>& start) {
    Stall stall;
    QElapsedTimer total;
    QElapsedTimer sinceBeat;
    QTimer heartbeat;
    heartbeat.setInterval(1);
    QEventLoop loop;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        stall.longestMs = qMax(stall.longestMs, sinceBeat.nsecsElapsed() / 1e6);
        sinceBeat.restart();
        ++stall.beats;
        if (!w.isAddingToQueue())
            loop.quit();
    });
    QTimer::singleShot(0, [&] {
        total.start();
        sinceBeat.start();
        start();
        heartbeat.start();
    });
    loop.exec();
    stall.totalMs = total.nsecsElapsed() / 1e6;
    return stall;
}

void print(const char* what, const Stall& stall, int queued) {
    std::printf("  %-44s longest stall %7.1f ms  total %8.0f ms  queue %d\n", what,
                stall.longestMs, stall.totalMs, queued);
}

bool makeFolder(const QString& root, int tracks) {
    for (int i = 0; i < tracks; ++i) {
        const QString folder = root + QStringLiteral("/Artist %1/Album %2").arg(i / 10000).arg(i / 1000);
        if (i % 1000 == 0 && !QDir().mkpath(folder))
            return false;
        const QByteArray name =
            QFile::encodeName(folder + QStringLiteral("/%1 Track %1.mp3").arg(i % 1000 + 1));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own start-up (its allocator settings among them).
    BenchStartup startup(argc, argv);
    const int folderTracks = argc > 1 ? QByteArray(argv[1]).toInt() : 300000;
    constexpr int PlaylistEntries = 1000000;

    QTemporaryDir media;
    const QString folder = media.filePath(QStringLiteral("Music"));
    if (!makeFolder(folder, folderTracks)) {
        std::fprintf(stderr, "cannot make the folder\n");
        return 1;
    }
    QStringList paths;
    paths.reserve(PlaylistEntries);
    QByteArray playlist;
    for (int i = 0; i < PlaylistEntries; ++i) {
        // About 22 bytes a line: the playlist stays below its 32 MiB limit.
        const QString path = QStringLiteral("/music/a%1/%2.mp3").arg(i / 1000).arg(i);
        paths << path;
        playlist += path.toUtf8() + '\n';
    }
    const QString playlistName = media.filePath(QStringLiteral("big.m3u8"));
    QFile file(playlistName);
    if (!file.open(QIODevice::WriteOnly) || file.write(playlist) != playlist.size())
        return 1;
    file.close();

    std::printf("GUI stalls while adding to the queue (target: every stall under 100 ms)\n");
    {
        MainWindow window;
        window.show();
        PlayerTestAccess w(window);
        QSettings().setValue(QStringLiteral("queue/restore"), false);
        const Stall stall = measure(w, [&] { w.dropUrls({QUrl::fromLocalFile(folder)}); });
        print(qPrintable(QStringLiteral("drop a folder of %1 tracks").arg(folderTracks)), stall,
              w.queuePaths().size());
    }
    {
        MainWindow window;
        window.show();
        PlayerTestAccess w(window);
        const Stall stall = measure(w, [&] { w.dropUrls({QUrl::fromLocalFile(playlistName)}); });
        print("drop a playlist of 1,000,000 entries", stall, w.queuePaths().size());
    }
    {
        MainWindow window;
        window.show();
        PlayerTestAccess w(window);
        const Stall stall = measure(w, [&] { w.appendToQueue(paths); });
        print("append a list of 1,000,000 paths", stall, w.queuePaths().size());
    }
    return 0;
}
