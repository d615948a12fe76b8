// CPU cost of the loopback capture path per second of 48 kHz stereo float,
// measured against parec recording the same monitor to /dev/null in the same
// run: the capture runs in the application the way main sets it up (its
// QApplication and event dispatcher), parec beside it, both measured over the
// same stretches; medians of several stretches. Also the wake-ups of the
// capturing thread and of parec, and the block sizes delivered. Needs the test
// harness's private audio server (it loads a sink and makes it the default):
//   bash -c 'source scripts/common.sh; source scripts/harness.sh; harness_start;
//            build/bench/audio/bench_capturecpu [seconds per stretch] [stretches]'

#include "audio/audiocapture.h"
#include "bench/benchstartup.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Loads a null sink, plays a sine into it and lets this process and two parec children record the
// sink's monitor side by side, so that all three share one measuring window. The capture's cost
// comes from getrusage of this process, the children's from /proc while they still run. Each
// figure is the difference between a reading before and one after the window, divided by the
// measured length. An event loop with just a 10 ms timer is timed afterwards as a reference,
// before the children are ended and the previous default sink is put back.
extern char** environ;

namespace {

const char* const sink = "ondavox_bench";

// Runs a tool to completion; false when it fails.
bool runTool(const QString& program, const QStringList& arguments, QString* output = nullptr) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(15000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     p.readAllStandardError().constData());
        return false;
    }
    // Trimming drops the newline that pactl prints, so main can pass the sink name and the module
    // index back as arguments.
    if (output)
        *output = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return true;
}

double voluntarySwitches(const QString& statusFile) {
    QFile f(statusFile);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toDouble();
    }
    return 0;
}

// The calling thread's wake-ups so far.
double ownWakeUps() {
    return voluntarySwitches(
        QString("/proc/self/task/%1/status").arg(static_cast<long>(syscall(SYS_gettid))));
}

double median(QVector<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// User and system time together: 1 s and 300,000 us of user time plus 200,000 us of system time
// give 1.5 s.
double cpuSeconds(const rusage& r) {
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// A child process whose CPU time is collected when it is ended.
struct Child {
    pid_t pid = -1;
    bool start(const QStringList& arguments) {
        QList<QByteArray> storage;
        std::vector<char*> argv;
        for (const QString& a : arguments)
            storage << a.toLocal8Bit();
        for (QByteArray& a : storage)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0;
    }
    // CPU time so far (parec is single-threaded), in seconds.
    double cpuSecondsNow() const {
        QFile f(QString("/proc/%1/schedstat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        return f.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    // Voluntary context switches so far: how often it went to sleep and woke.
    double wakeUpsNow() const { return voluntarySwitches(QString("/proc/%1/status").arg(pid)); }
    void stop() {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
};

} // namespace

int main(int argc, char** argv) {
    BenchStartup startup(argc, argv);
    QApplication& app = startup.application();
    if (qEnvironmentVariableIsEmpty("ONDAVOX_HARNESS_DIR")) {
        std::fprintf(stderr, "run inside the test harness (see the comment at the top)\n");
        return 2;
    }
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int stretches = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    qputenv("QT_LOGGING_RULES", "*.info=false");

    QString module, previousDefault;
    if (!runTool("pactl", {"get-default-sink"}, &previousDefault) ||
        !runTool("pactl",
                 {"load-module", "module-null-sink", QString("sink_name=") + sink,
                  "format=float32le", "rate=48000", "channels=2"},
                 &module) ||
        !runTool("pactl", {"set-default-sink", sink}))
        return 1;

    QTemporaryDir dir;
    const QString sine = dir.filePath("sine.wav");
    runTool("sox", {"-n", "-r", "48000", "-c", "2", "-b", "32", "-e", "floating-point", sine,
                    "synth", QString::number(seconds * stretches + 10), "sine", "997", "vol",
                    "-6dB"});
    Child player, parec;
    player.start({"paplay", QString("--device=") + sink, sine});
    parec.start({"parec", QString("--device=") + sink + ".monitor", "--format=float32le",
                 "--rate=48000", "--channels=2"});

    AudioCapture capture;
    qint64 frames = 0;
    qint64 blocks = 0;
    // Counted in a table indexed by size: the receiver's own cost stays
    // negligible beside the capture's.
    QVector<qint64> blockSizes(1 << 16, 0);
    QObject::connect(&capture, &AudioCapture::audioFrame, [&](const QVector<float>&, int n) {
        frames += n;
        ++blocks;
        ++blockSizes[qMin(n, blockSizes.size() - 1)];
    });
    if (!capture.startSystemLoopback()) {
        std::fprintf(stderr, "the capture did not start\n");
        return 1;
    }
    // An idle null sink may sleep through its long default block before the
    // monitor delivers; measure the steady state only, once data flows.
    QElapsedTimer wall;
    wall.start();
    while (frames < 4800 && wall.elapsed() < 10000)
        app.processEvents(QEventLoop::WaitForMoreEvents);
    QTimer::singleShot(1000, &app, &QCoreApplication::quit); // past the first block for all
    app.exec();
    blockSizes.fill(0);

    QVector<double> ours, theirs, ourWakes, theirWakes;
    qint64 measuredFrames = 0, measuredBlocks = 0;
    double measuredSeconds = 0;
    for (int i = 0; i < stretches; ++i) {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const double parecBefore = parec.cpuSecondsNow();
        const double parecWakesBefore = parec.wakeUpsNow();
        const double wakesBefore = ownWakeUps();
        const qint64 framesBefore = frames, blocksBefore = blocks;
        wall.restart();
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
        app.exec();
        getrusage(RUSAGE_SELF, &after);
        const double elapsed = wall.elapsed() / 1000.0;
        ours << (cpuSeconds(after) - cpuSeconds(before)) * 1000.0 / elapsed;
        theirs << (parec.cpuSecondsNow() - parecBefore) * 1000.0 / elapsed;
        ourWakes << (ownWakeUps() - wakesBefore) / elapsed;
        theirWakes << (parec.wakeUpsNow() - parecWakesBefore) / elapsed;
        measuredFrames += frames - framesBefore;
        measuredBlocks += blocks - blocksBefore;
        measuredSeconds += elapsed;
    }
    capture.stop();

    // Reference: the bare 10 ms precise timer of an otherwise idle event loop.
    QTimer idleTimer;
    idleTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&idleTimer, &QTimer::timeout, [] {});
    rusage idleBefore{}, idleAfter{};
    getrusage(RUSAGE_SELF, &idleBefore);
    QElapsedTimer idleWall;
    idleWall.start();
    idleTimer.start(10);
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    idleTimer.stop();
    getrusage(RUSAGE_SELF, &idleAfter);
    const double idle =
        (cpuSeconds(idleAfter) - cpuSeconds(idleBefore)) * 1000.0 / (idleWall.elapsed() / 1000.0);
    parec.stop();
    player.stop();
    runTool("pactl", {"set-default-sink", previousDefault});
    runTool("pactl", {"unload-module", module});

    std::printf("48 kHz stereo float monitor, %d stretches of %d s, %lld frames captured "
                "(%.0f frames/s) in %lld blocks\n",
                stretches, seconds, static_cast<long long>(measuredFrames),
                measuredFrames / measuredSeconds, static_cast<long long>(measuredBlocks));
    std::printf("block sizes (frames: count):");
    for (int size = 0; size < blockSizes.size(); ++size) {
        if (blockSizes[size] > 0)
            std::printf(" %d: %lld", size, static_cast<long long>(blockSizes[size]));
    }
    std::printf("\n");
    std::printf("AudioCapture, blocks emitted : %7.2f ms CPU per s of audio, %6.1f wake-ups/s "
                "(median)\n",
                median(ours), median(ourWakes));
    std::printf("parec to /dev/null, same run : %7.2f ms CPU per s of audio, %6.1f wake-ups/s "
                "(median)\n",
                median(theirs), median(theirWakes));
    QVector<double> ratios;
    for (int i = 0; i < stretches; ++i)
        ratios << (theirs[i] > 0 ? ours[i] / theirs[i] : 0.0);
    std::printf("ratio AudioCapture / parec   : %7.2f (median of the stretches' ratios; "
                "ratio of medians %.2f)\n",
                median(ratios), median(theirs) > 0 ? median(ours) / median(theirs) : 0.0);
    std::printf("an idle 10 ms Qt timer alone : %7.2f ms CPU per s\n", idle);
    return 0;
}
