// Process CPU while a track plays with no view shown (the Album tab), the
// program started as main starts it, in a 1920 x 1080 window, the real player
// into the harness's null sink. Median of several stretches, as a % of one
// core (getrusage, all threads). In the same run, paplay playing the same
// file into the same sink is measured as the floor any player pays for its
// audio output. Then a census of what wakes the GUI thread on that tab: timer
// events per second by receiver and paints per second by widget.
//   bash -c 'source scripts/common.sh; source scripts/harness.sh; harness_start;
//            QT_QPA_PLATFORM=xcb build/bench/app/bench_albumtabcpu [seconds] [stretches]'

#include "bench/benchstartup.h"
#include "tests/support/chordtrack.h"
#include "tests/player/playertestaccess.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <sys/resource.h>

namespace {

double cpuSeconds() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// CPU seconds of another process so far (all its threads), from the
// scheduler's nanosecond counts.
double processCpuSeconds(qint64 pid) {
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        total += readAll(tasks.filePath(task) + "/schedstat").split(' ').value(0).toDouble() / 1e9;
    return total;
}

// Per thread of this process: name -> {CPU seconds, voluntary wake-ups}.
QMap<QString, QPair<double, double>> threadFigures() {
    QMap<QString, QPair<double, double>> figures;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString name =
            QString::fromLocal8Bit(readAll(tasks.filePath(task) + "/comm").trimmed()) + " " +
            task;
        double wakes = 0;
        for (const QByteArray& line : readAll(tasks.filePath(task) + "/status").split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                wakes = line.mid(line.indexOf(':') + 1).trimmed().toDouble();
        }
        figures[name] = {
            readAll(tasks.filePath(task) + "/schedstat").split(' ').value(0).toDouble() / 1e9,
            wakes};
    }
    return figures;
}

// Runs the event loop for the given time; the CPU used, as a % of one core.
double measure(double seconds, qint64 otherPid = 0, double* otherPercent = nullptr) {
    QElapsedTimer wall;
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    const double cpuStart = cpuSeconds();
    const double otherStart = otherPid ? processCpuSeconds(otherPid) : 0;
    wall.start();
    loop.exec();
    const double elapsed = wall.elapsed() / 1000.0;
    if (otherPercent)
        *otherPercent = 100.0 * (processCpuSeconds(otherPid) - otherStart) / elapsed;
    return 100.0 * (cpuSeconds() - cpuStart) / elapsed;
}

double median(QVector<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// Counts timer events by receiver and paint events by widget.
class WakeCensus : public QObject {
public:
    QMap<QString, int> timers, paints;
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::Timer)
            ++timers[describe(receiver)];
        else if (event->type() == QEvent::Paint)
            ++paints[describe(receiver)];
        return false;
    }

private:
    static QString describe(QObject* o) {
        QString name = QString::fromLatin1(o->metaObject()->className());
        if (!o->objectName().isEmpty())
            name += QStringLiteral(" \"%1\"").arg(o->objectName());
        if (o->parent())
            name += QStringLiteral(" in %1").arg(QLatin1String(o->parent()->metaObject()->className()));
        return name;
    }
};

void printCensus(const char* what, const QMap<QString, int>& counts, double seconds) {
    std::printf("%s per second:\n", what);
    for (auto it = counts.begin(); it != counts.end(); ++it)
        std::printf("  %7.1f  %s\n", it.value() / seconds, qPrintable(it.key()));
}

} // namespace

int main(int argc, char** argv) {
    BenchStartup startup(argc, argv);
    QApplication& app = startup.application();
    const double seconds = argc > 1 ? std::max(1.0, QString(argv[1]).toDouble()) : 5.0;
    const int stretches = argc > 2 ? std::max(1, QString(argv[2]).toInt()) : 5;

    const QString track = startup.homePath() + "/music.wav";
    if (!makeChordTrack(track, 44100, 90))
        return 1;

    MainWindow window;
    PlayerTestAccess player(window);
    window.setGeometry(0, 0, 1920, 1080);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QTabWidget* tabs = nullptr;
    for (QTabWidget* candidate : window.findChildren<QTabWidget*>()) {
        if (candidate->count() >= 2)
            tabs = candidate;
    }
    if (!tabs)
        return 1;
    tabs->setCurrentIndex(0); // the Album tab
    player.appendToQueue({track});
    player.playTrack(track);
    if (!QTest::qWaitFor([&] { return player.player() != nullptr; }, 10000))
        return 1;
    QTest::qWait(2000);

    // The floor: paplay plays the same file into the same sink meanwhile.
    QProcess paplay;
    paplay.start(QStringLiteral("paplay"), {track});
    if (!paplay.waitForStarted())
        return 1;
    QTest::qWait(1000);
    QVector<double> ours, theirs;
    for (int i = 0; i < stretches; ++i) {
        double other = 0;
        ours << measure(seconds, paplay.processId(), &other);
        theirs << other;
    }
    paplay.kill();
    paplay.waitForFinished();

    std::printf("Playing, Album tab shown, 1920 x 1080, %d stretches of %.0f s\n", stretches,
                seconds);
    std::printf("  Ondavox     : %6.2f %% of a core (median; stretches", median(ours));
    for (double v : ours)
        std::printf(" %.2f", v);
    std::printf(")\n  paplay      : %6.2f %% of a core (median, same run)\n", median(theirs));

    const auto threadsBefore = threadFigures();
    measure(seconds);
    const auto threadsAfter = threadFigures();
    std::printf("Threads: %% of a core, wake-ups per second\n");
    for (auto it = threadsAfter.begin(); it != threadsAfter.end(); ++it) {
        const auto before = threadsBefore.value(it.key());
        std::printf("  %6.2f %%  %7.1f/s  %s\n", 100.0 * (it.value().first - before.first) / seconds,
                    (it.value().second - before.second) / seconds, qPrintable(it.key()));
    }
    WakeCensus census;
    app.installEventFilter(&census);
    measure(seconds);
    app.removeEventFilter(&census);
    printCensus("Timer events", census.timers, seconds);
    printCensus("Paint events", census.paints, seconds);
    return 0;
}
