// Times reading and writing a 100,000-entry playlist and queue session, in
// memory, through the file helpers, and through the main window's own load and
// save (file dialog answered programmatically). Targets: a playlist loads into
// an empty queue in under 1 s and is saved in under 300 ms.

#include "bench/benchstartup.h"
#include "playlist/core/boundedfile.h"
#include "playlist/core/playlistreader.h"
#include "playlist/core/playlistwriter.h"
#include "playlist/core/queuesession.h"
#include "tests/playlist/dialogscript.h"
#include "tests/playlist/playlisttestaccess.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <vector>

namespace {

// Seven repeats put the median at index 3 of the sorted times.
constexpr int trackCount = 100000;
constexpr int repeats = 7;

// The running number i is part of the name, so every path is unique and an exact list comparison
// also catches reordered or lost entries. For i = 1234 the result is "Artist 0010/Album 2 (Deluxe
// Édition)/11 Track Name 1234.mp3"; every seventh entry ends in wav instead. The accented letter
// puts non-ASCII text on each line.
QStringList collection(const QString& root) {
    QStringList paths;
    paths.reserve(trackCount);
    for (int i = 0; i < trackCount; ++i) {
        paths << QStringLiteral("%1/Artist %2/Album %3 (Deluxe Édition)/%4 Track Name %5.%6")
                     .arg(root)
                     .arg(i / 120, 4, 10, QLatin1Char('0'))
                     .arg(i / 12 % 10)
                     .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                     .arg(i)
                     .arg(i % 7 == 0 ? "wav" : "mp3");
    }
    return paths;
}

// Runs the work several times and prints the median and best times in ms;
// prepare runs before each timed run, untimed.
void measure(const char* label, double targetMs, const std::function<void()>& work,
             const std::function<void()>& prepare = {}) {
    // Results reach the caller through variables captured by the work, so after the call they hold
    // what the last repeat produced, and the checks in main and measureWindow look at that one.
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        // Runs before the timer starts, so building a window or removing a file is not counted.
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("%-44s median %8.1f ms  best %8.1f ms", label, median, times.front());
    // A target of 0 means there is none. A missed target is only printed; it does not change the
    // exit code.
    if (targetMs > 0)
        std::printf("  (target < %.0f ms: %s)", targetMs, median < targetMs ? "met" : "MISSED");
    std::printf("\n");
}

} // namespace

// Loads and saves through MainWindow::loadPlaylist and savePlaylist, each run
// in a fresh window so every load goes into an empty queue.
int measureWindow(const QString& playlistPath, const QStringList& tracks) {
    std::unique_ptr<MainWindow> window;
    DialogScript script;
    measure(
        "window: file dialog alone (cancelled)", 0,
        [&] {
            script.cancelFile();
            PlaylistTestAccess(*window).loadPlaylist(false);
        },
        [&] { window = std::make_unique<MainWindow>(); });
    measure(
        "window: load playlist into empty queue", 1000,
        [&] {
            script.chooseFile(playlistPath);
            PlaylistTestAccess access(*window);
            access.loadPlaylist(false);
            // A playlist this long joins the queue in slices: until the last one.
            while (access.isAddingToQueue())
                QCoreApplication::processEvents();
        },
        [&] { window = std::make_unique<MainWindow>(); });
    if (PlaylistTestAccess(*window).queuePaths() != tracks || !script.boxes().isEmpty()) {
        std::printf("window load did not queue the playlist\n");
        return 1;
    }
    const QString savedPath =
        QFileInfo(playlistPath).absolutePath() + QStringLiteral("/Saved by window.m3u8");
    measure(
        "window: save queue as playlist", 300,
        [&] {
            script.chooseFile(savedPath);
            PlaylistTestAccess(*window).savePlaylist();
        },
        [&] { QFile::remove(savedPath); });
    if (readPlaylistFile(readBoundedFile(savedPath).bytes, savedPath).paths != tracks ||
        !script.boxes().isEmpty()) {
        std::printf("window save did not write the queue\n");
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window reads and writes settings and the queue session: the start-up
    // keeps them away from the user's own, as the tests do.
    BenchStartup startup(argc, argv);
    QTemporaryDir temp;
    const QString root = temp.path() + QStringLiteral("/Music");
    const QStringList tracks = collection(root);

    QByteArray relative;
    measure("write playlist, relative lines", 300, [&] { relative = writePlaylist(tracks, root); });
    QByteArray absolute;
    measure("write playlist, absolute lines", 300,
            [&] { absolute = writePlaylist(tracks, temp.path() + QStringLiteral("/Lists")); });
    std::printf("  %d entries, %.1f MiB relative, %.1f MiB absolute\n", trackCount,
                relative.size() / 1048576.0, absolute.size() / 1048576.0);

    PlaylistReadResult read;
    measure("read playlist, relative lines", 1000,
            [&] { read = readPlaylist(relative, root, QStringLiteral("m3u8")); });
    if (read.paths != tracks) {
        std::printf("relative playlist did not read back\n");
        return 1;
    }
    measure("read playlist, absolute lines", 1000,
            [&] { read = readPlaylist(absolute, root, QStringLiteral("m3u8")); });
    QByteArray crlf = relative;
    crlf.replace("\n", "\r\n");
    measure("read playlist, CRLF legacy .m3u", 1000,
            [&] { read = readPlaylist(crlf, root, QStringLiteral("m3u")); });

    const QString playlistPath = root + QStringLiteral("/Ondavox.m3u8");
    QDir().mkpath(root);
    QString error;
    measure("build + save playlist file (QSaveFile)", 300, [&] {
        if (!writeWholeFile(playlistPath, writePlaylist(tracks, root), &error))
            std::printf("save failed: %s\n", qPrintable(error));
    });
    measure("open + read playlist file", 1000,
            [&] { read = readPlaylistFile(readBoundedFile(playlistPath).bytes, playlistPath); });

    if (read.paths != tracks) {
        std::printf("saved playlist did not read back\n");
        return 1;
    }
    if (measureWindow(playlistPath, tracks) != 0)
        return 1;

    QByteArray session;
    measure("write queue session", 0, [&] { session = writeQueueSession(tracks, tracks.last()); });
    QueueSession restored;
    measure("read queue session", 0, [&] { restored = readQueueSession(session); });
    if (restored.tracks != tracks) {
        std::printf("session did not read back\n");
        return 1;
    }
    return 0;
}
