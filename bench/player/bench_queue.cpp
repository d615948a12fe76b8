// Queue operations at playlist scale on the real main window (offscreen):
// appending 50,000 new paths, appending them again (all duplicates), finding
// the last entry, marking it current and shuffling; and peak resident memory.

#include "bench/benchstartup.h"
#include "tests/player/playertestaccess.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sys/resource.h>

namespace {

constexpr int QueueSize = 50000;
// An odd count, so that median() has a true middle sample.
constexpr int Runs = 5;

// Every path is distinct, which the duplicate pass and the row check in main rely on: 500 tracks
// per artist, 20 per album. For i = 49999 the path has Artist 99, Album 2499 and track 20.
QStringList playlistPaths() {
    QStringList paths;
    paths.reserve(QueueSize);
    for (int i = 0; i < QueueSize; ++i)
        paths << QStringLiteral("/music/Artist %1/Album %2/%3 Track number %3.mp3")
                     .arg(i / 500)
                     .arg(i / 20)
                     .arg(i % 20 + 1, 2, 10, QLatin1Char('0'));
    return paths;
}

double milliseconds(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// Sorts its own copy, so the caller's samples keep their run order. Five values give index 2; the
// list must not be empty.
double median(QVector<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Linux reports ru_maxrss in KiB, hence the division by 1024. It is a high-water mark that never
// falls, so a baseline has to be read before the first window exists.
double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when the application object is made, so this comes first; a
    // platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Keeps the user's settings and saved queue out of the measurement.
    BenchStartup startup(argc, argv);

    const QStringList paths = playlistPaths();
    // The path list is already built, so its memory counts towards the start figure.
    const double startMiB = peakResidentMiB();
    QVector<double> append, again, find, mark, shuffle, clear;
    // A new window per run lets the first append meet an empty queue.
    for (int run = 0; run < Runs; ++run) {
        MainWindow window;
        window.show();
        QApplication::processEvents();
        PlayerTestAccess w(window);
        // A list this long is appended in slices: the time is until the last one.
        const auto appendAll = [&] {
            w.appendToQueue(paths);
            while (w.isAddingToQueue())
                QApplication::processEvents();
        };
        append << milliseconds(appendAll);
        // Handles events left over from the first append, so that they are not charged to the
        // second.
        QApplication::processEvents();
        again << milliseconds(appendAll);
        int row = -1;
        find << milliseconds([&] { row = w.queueIndexOf(paths.last()); });
        // The second append must add nothing: 50,000 rows, not 100,000, with the last path at row
        // 49,999.
        if (row != QueueSize - 1 || w.queueList()->count() != QueueSize) {
            std::fprintf(stderr, "unexpected queue state\n");
            return 1;
        }
        mark << milliseconds([&] { w.markCurrentTrack(paths.at(QueueSize / 2)); });
        w.markCurrentTrack(QString());
        shuffle << milliseconds([&] { w.shuffleButton()->click(); });
        QApplication::processEvents();
        // Timed last, since the other steps need the full queue.
        clear << milliseconds([&] { w.clearButton()->click(); });
    }

    std::printf("Queue of %d paths, median of %d runs (ms)\n", QueueSize, Runs);
    std::printf("  appendToQueue, all new          %8.1f   (target < 500)\n", median(append));
    std::printf("  appendToQueue, all present      %8.1f\n", median(again));
    std::printf("  queueIndexOf of the last entry  %8.2f\n", median(find));
    std::printf("  markCurrentTrack                %8.2f\n", median(mark));
    std::printf("  shuffle of all entries          %8.1f\n", median(shuffle));
    std::printf("  clear                           %8.1f\n", median(clear));
    std::printf("Peak resident memory: %.1f MiB at start, %.1f MiB with the queue\n", startMiB,
                peakResidentMiB());
    return 0;
}
