// Scans a generated collection of 100,000 tracks in 2,000 folders (plus 50,000
// other files) with the real main window and prints the figures of the scan,
// the final sort, the filter, the selection and a 50,000-path queue append.
//
//   QT_QPA_PLATFORM=offscreen build/bench/library/bench_library [--tracks-only] [ROOT]
//
// Without ROOT the collection is generated in a temporary folder;
// --tracks-only leaves the other files out of it (100,000 files in all).

#include "bench/benchstartup.h"
#include "bench/generatedcollection.h"
#include "library/core/librarywalk.h"
#include "library/core/readablefilecheck.h"
#include "library/core/supportedtrack.h"
#include "tests/library/librarytestaccess.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

constexpr int otherFilesPerAlbum = 25; // 50,000 other files

// Runs find through a shell and waits without a time limit, so the figure includes starting the
// processes. The root is passed as $0 instead of being pasted into the command, which keeps spaces
// and quotes in it intact. count may be null when only the run matters.
double findMilliseconds(const QString& root, QString* count) {
    QElapsedTimer timer;
    timer.start();
    QProcess find;
    find.start(QStringLiteral("sh"),
               {QStringLiteral("-c"), QStringLiteral("find \"$0\" -type f | wc -l"), root});
    find.waitForFinished(-1);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (count)
        *count = QString::fromLocal8Bit(find.readAllStandardOutput()).trimmed();
    return ms;
}

long peakResidentKiB() {
#ifdef Q_OS_UNIX
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives this in KiB. It is the highest value since the process started, not the present
    // one.
    return usage.ru_maxrss;
#else
    return -1;
#endif
}

double msSince(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

// Times every scan step: the filter sees the timer event before the step, the
// lambda connected after the window's own runs after it.
class StepTimer : public QObject {
public:
    // Slots of one signal run in the order they were connected, so this must be built after the
    // window has connected its own. Built earlier, it would stop the clock before the step's work
    // was done.
    explicit StepTimer(QTimer* scanTimer) {
        scanTimer->installEventFilter(this);
        connect(scanTimer, &QTimer::timeout, this, [this] {
            // Records a step only if the filter saw its timer event, so a timeout without a
            // started clock adds no figure.
            if (running) {
                steps.append(msSince(clock));
                running = false;
            }
        });
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Timer) {
            // QTimer emits timeout while it handles this event, so the clock starts just ahead of
            // the slots.
            clock.start();
            running = true;
        }
        // Passes the event on; returning true would keep it from the timer and the scan would
        // never advance.
        return false;
    }
    QVector<double> steps;

private:
    QElapsedTimer clock;
    bool running = false;
};

} // namespace

int main(int argc, char** argv) {
    // The program's own start-up (its style, identity and high-DPI policy).
    BenchStartup startup(argc, argv);
    // Written once the start-up has set the identity and the temporary home, so it does not reach
    // the user's own settings.
    QSettings().setValue(QStringLiteral("queue/restore"), false);

    QStringList arguments = QCoreApplication::arguments().mid(1);
    // removeAll takes the flag out wherever it stands, which leaves ROOT, if given, as the first
    // argument.
    const bool tracksOnly = arguments.removeAll(QStringLiteral("--tracks-only")) > 0;
    // Lives until main returns, so a generated collection outlasts the window that scans it.
    QTemporaryDir generated;
    QString root = arguments.value(0);
    if (root.isEmpty()) {
        root = generated.path();
        QElapsedTimer timer;
        timer.start();
        generateCollection(root, tracksOnly ? 0 : otherFilesPerAlbum);
        std::printf("generated collection in %.0f ms\n", msSince(timer));
    }
    // An absolute path starts with a slash on Unix, so find cannot take the root for an option.
    root = QDir::cleanPath(QFileInfo(root).absoluteFilePath());

    QString files;
    findMilliseconds(root, nullptr); // warm the directory cache for both walks
    // This time is the yardstick for the walks and the scan below: a scan of 600 ms against a find
    // of 200 ms prints as 3.00 x find.
    const double findMs = findMilliseconds(root, &files);
    std::printf("find ROOT -type f | wc -l: %s files in %.1f ms\n", qPrintable(files), findMs);

    // The directory walk alone: with the filter QDir::Readable, which asks
    // access() of every file, and the way the scanner walks (readability asked
    // only of supported tracks, relative to their folder): the floor of the scan.
    {
        QElapsedTimer timer;
        timer.start();
        int listed = 0;
        QDirIterator walk(root, QDir::Files | QDir::NoSymLinks | QDir::Readable,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            walk.next();
            ++listed;
        }
        const double walkMs = msSince(timer);
        std::printf("QDirIterator walk with QDir::Readable: %d files in %.1f ms = %.2f x find\n",
                    listed, walkMs, walkMs / findMs);
        timer.start();
        int tracks = 0;
        ReadableFileCheck readable;
        QDirIterator scannerWalk(root, QDir::Files | QDir::NoSymLinks,
                                 QDirIterator::Subdirectories);
        while (scannerWalk.hasNext()) {
            const QString path = scannerWalk.next();
            // The name is tested first, so files that are not supported tracks cost no readability
            // check.
            if (isSupportedTrack(path) && readable.isReadable(path))
                ++tracks;
        }
        const double iteratorWalkMs = msSince(timer);
        std::printf("QDirIterator, readability of tracks only: %d readable tracks in %.1f ms = "
                    "%.2f x find\n",
                    tracks, iteratorWalkMs, iteratorWalkMs / findMs);
        timer.start();
        tracks = 0;
        LibraryWalk libraryWalk(root);
        while (libraryWalk.hasNext()) {
            const QString path = libraryWalk.next();
            // Asks about the path that next() has just returned, so it has to come before the
            // following next().
            if (isSupportedTrack(path) && libraryWalk.lastIsReadable())
                ++tracks;
        }
        const double scannerWalkMs = msSince(timer);
        std::printf("scanner's walk alone: %d readable tracks in %.1f ms = %.2f x find\n", tracks,
                    scannerWalkMs, scannerWalkMs / findMs);
    }

    MainWindow window;
    LibraryTestAccess probe(window);
    // Installed before the scan starts, so that the first step is timed too.
    StepTimer stepTimer(probe.scanTimer());
    QElapsedTimer sortClock;
    double sortMs = 0;
    QAbstractItemModel* model = probe.tree()->model();
    // The model announces a sort with this pair of signals. Every pair is added up, and the sum is
    // printed before the filter runs, so later layout changes do not count.
    QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged,
                     [&] { sortClock.start(); });
    QObject::connect(model, &QAbstractItemModel::layoutChanged,
                     [&] { sortMs += msSince(sortClock); });

    double longestIteration = 0;
    QElapsedTimer scanClock;
    scanClock.start();
    probe.startScan(root);
    // The scan advances on timer events, so this loop has to keep the event loop turning until it
    // ends.
    while (probe.scanning()) {
        QElapsedTimer iteration;
        iteration.start();
        QCoreApplication::processEvents();
        // The pass that finishes the scan is left out, as it contains the last step, which has its
        // own figure.
        if (probe.scanning())
            longestIteration = std::max(longestIteration, msSince(iteration));
    }
    const double scanMs = msSince(scanClock);
    // The last step ends the walk and sorts the tree: reported on its own.
    const double lastStep = stepTimer.steps.takeLast();
    const double longestStep = *std::max_element(stepTimer.steps.begin(), stepTimer.steps.end());
    std::printf("scan: %d tracks, %d folders in %.1f ms = %.2f x find (target < 4)\n",
                probe.trackCount(), probe.folderCount() - 1, scanMs, scanMs / findMs);
    const double stepSum = std::accumulate(stepTimer.steps.begin(), stepTimer.steps.end(), 0.0);
    // What remains is time outside the steps: a scan of 900 ms with 600 ms in the earlier steps
    // and 200 ms in the last leaves 100 ms.
    std::printf("  %.1f ms inside the steps before the last, %.1f ms between steps\n", stepSum,
                scanMs - stepSum - lastStep);
    // Adds back the last step, which was taken off the list.
    std::printf("  %d steps, longest %.2f ms (target < 20), longest event-loop pass %.2f ms\n",
                int(stepTimer.steps.size()) + 1, longestStep, longestIteration);
    std::printf("  final step %.1f ms, of which the sort %.1f ms (target < 300)\n", lastStep,
                sortMs);
    std::printf("  status: %s\n", qPrintable(probe.status()));

    double filterMs = 0;
    for (const QString& text : {QStringLiteral("track title 1"), QStringLiteral("Album 7 ("),
                                QStringLiteral("no such name"), QString()}) {
        probe.filter()->setText(text);
        // The filter is called directly under the clock; a timer left pending could run it a
        // second time when events are next processed.
        probe.filterTimer()->stop();
        QElapsedTimer timer;
        timer.start();
        probe.applyFilter();
        const double ms = msSince(timer);
        filterMs = std::max(filterMs, ms);
        std::printf("filter \"%s\": %.1f ms, %d items visible\n", qPrintable(text), ms,
                    int(probe.visiblePaths().size()));
    }
    std::printf("  slowest filter run %.1f ms (target < 150)\n", filterMs);

    // Selected before the clock starts, so that only the collecting of paths is timed.
    probe.root()->setSelected(true);
    QElapsedTimer selectionClock;
    selectionClock.start();
    const QStringList selected = probe.selectedTrackPaths();
    std::printf("selectedTrackPaths with the root selected: %d paths in %.1f ms (target < 100)\n",
                int(selected.size()), msSince(selectionClock));

    // mid stops at the end of the list, so a smaller collection queues what it has and the printed
    // count shows it.
    const QStringList toQueue = selected.mid(0, 50000);
    QElapsedTimer queueClock;
    queueClock.start();
    probe.appendToQueue(toQueue);
    std::printf("appendToQueue of %d new paths: %.1f ms (target < 500)\n", int(toQueue.size()),
                msSince(queueClock));
    // Lets work still waiting in the event loop run before the peak is read.
    QCoreApplication::processEvents();
    std::printf("peak resident memory: %.1f MiB\n", peakResidentKiB() / 1024.0);
    return 0;
}
