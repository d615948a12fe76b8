// CPU cost of the loopback capture path per second of 48 kHz stereo float,
// measured against parec recording the same monitor to /dev/null in the same
// run. Needs the test harness's private audio server (it loads a sink and
// makes it the default):
//   bash -c 'source scripts/common.sh; source scripts/harness.sh; harness_start;
//            build/bench/audio/bench_capturecpu [seconds]'

#include "audio/audiocapture.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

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
        // argv holds bare pointers into storage, so they are taken only once the list is complete,
        // and storage has to live until posix_spawnp has returned.
        for (QByteArray& a : storage)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Opened in the child only, as its descriptor 1: the recorded samples vanish there while
        // this process keeps its own standard output.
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
        // The first field is the time spent on the CPU in nanoseconds: 250000000 becomes 0.25 s.
        return f.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    // Reaps the child after the signal. Its /proc entry is gone from then on and cpuSecondsNow
    // would return 0, so main takes its last readings before this.
    void stop() {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("ONDAVOX_HARNESS_DIR")) {
        std::fprintf(stderr, "run inside the test harness (see the comment at the top)\n");
        return 2;
    }
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    qputenv("QT_LOGGING_RULES", "*.info=false");

    QString module, previousDefault;
    // The old default is read first, because set-default-sink replaces it and the cleanup needs
    // the name.
    if (!runTool("pactl", {"get-default-sink"}, &previousDefault) ||
        !runTool("pactl",
                 {"load-module", "module-null-sink", QString("sink_name=") + sink,
                  "format=float32le", "rate=48000", "channels=2"},
                 &module) ||
        !runTool("pactl", {"set-default-sink", sink}))
        return 1;

    QTemporaryDir dir;
    const QString sine = dir.filePath("sine.wav");
    // The file is 5 s longer than the window, as headroom for the warm-up that runs before it: 15
    // s of sine for a 10 s run.
    runTool("sox", {"-n", "-r", "48000", "-c", "2", "-b", "32", "-e", "floating-point", sine,
                    "synth", QString::number(seconds + 5), "sine", "997", "vol", "-6dB"});
    Child player, parecDefault, parec10ms;
    player.start({"paplay", QString("--device=") + sink, sine});
    const QString monitor = QString("--device=") + sink + ".monitor";
    const QStringList parecArgs{"parec", monitor, "--format=float32le", "--rate=48000",
                                "--channels=2"};
    parecDefault.start(parecArgs);
    parec10ms.start(parecArgs + QStringList{"--latency-msec=10"});

    AudioCapture capture;
    qint64 frames = 0;
    QObject::connect(&capture, &AudioCapture::audioFrame,
                     [&](const QVector<float>&, int n) { frames += n; });
    if (!capture.startSystemLoopback()) {
        std::fprintf(stderr, "the capture did not start\n");
        return 1;
    }
    // An idle null sink may sleep through its long default block before the
    // monitor delivers; measure the steady state only, once data flows.
    QElapsedTimer wall;
    wall.start();
    // 4800 frames are 0.1 s of audio. Each pass sleeps until an event arrives, so the 10 s limit
    // is checked only between events.
    while (frames < 4800 && wall.elapsed() < 10000)
        app.processEvents(QEventLoop::WaitForMoreEvents);
    QTimer::singleShot(1000, &app, &QCoreApplication::quit); // past the first block for all
    app.exec();

    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const double parecDefaultBefore = parecDefault.cpuSecondsNow();
    const double parec10msBefore = parec10ms.cpuSecondsNow();
    // Frames have been counted since the capture started; the share of the warm-up is subtracted
    // after the window.
    const qint64 framesBefore = frames;
    wall.restart();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    getrusage(RUSAGE_SELF, &after);
    const double parecDefaultCpu = parecDefault.cpuSecondsNow() - parecDefaultBefore;
    const double parec10msCpu = parec10ms.cpuSecondsNow() - parec10msBefore;
    const double elapsed = wall.elapsed() / 1000.0;
    frames -= framesBefore;
    capture.stop();

    // Reference: the bare 10 ms precise timer of an otherwise idle event loop.
    QTimer idleTimer;
    idleTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&idleTimer, &QTimer::timeout, [] {});
    rusage idleBefore{}, idleAfter{};
    // The children still run here, but RUSAGE_SELF counts this process alone, and the capture is
    // already stopped.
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
    parecDefault.stop();
    parec10ms.stop();
    player.stop();
    runTool("pactl", {"set-default-sink", previousDefault});
    runTool("pactl", {"unload-module", module});

    // CPU seconds become milliseconds per second of wall time: 0.05 s over a 10 s window gives 5
    // ms.
    const double ours = (cpuSeconds(after) - cpuSeconds(before)) * 1000.0 / elapsed;
    const double theirsDefault = parecDefaultCpu * 1000.0 / elapsed;
    const double theirs10ms = parec10msCpu * 1000.0 / elapsed;
    std::printf("48 kHz stereo float monitor, %.1f s, %lld frames captured (%.0f frames/s)\n",
                elapsed, static_cast<long long>(frames), frames / elapsed);
    std::printf("AudioCapture (10 ms poll, blocks emitted) : %7.2f ms CPU per s of audio\n", ours);
    std::printf("  of which an idle 10 ms Qt timer         : %7.2f ms CPU per s\n", idle);
    std::printf("parec, default latency, to /dev/null      : %7.2f ms CPU per s of audio\n",
                theirsDefault);
    std::printf("parec --latency-msec=10, to /dev/null     : %7.2f ms CPU per s of audio\n",
                theirs10ms);
    // An unreadable schedstat makes both readings 0; the ratio is then printed as 0.00 instead of
    // being divided by zero.
    std::printf("ratio AudioCapture / parec default        : %7.2f\n",
                theirsDefault > 0 ? ours / theirsDefault : 0.0);
    std::printf("ratio AudioCapture / parec 10 ms          : %7.2f\n",
                theirs10ms > 0 ? ours / theirs10ms : 0.0);
    return 0;
}
