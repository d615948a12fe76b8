// Process CPU while the player plays with the visualization panel on screen,
// per view: the real main window at 1920 x 1080, the real player into the
// harness's null sink and the real loopback capture. For each view, CPU time
// (getrusage, all threads) over a measured stretch of playback, as a % of one
// core; the Album tab (no capture) is the baseline. Run inside the harness:
//   bash -c 'source scripts/common.sh; source scripts/harness.sh; harness_start;
//            QT_QPA_PLATFORM=xcb build/bench/scope/bench_panelcpu [seconds]'

#include "scope/musicscopeview.h"
#include "tests/player/playertestaccess.h"

#include <cstdio>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>

namespace {

double cpuSeconds() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for the given time and returns the CPU used as a % of
// one core.
double measure(double seconds) {
    QElapsedTimer wall;
    const double cpuStart = cpuSeconds();
    wall.start();
    while (wall.elapsed() < seconds * 1000)
        QTest::qWait(50);
    return 100.0 * (cpuSeconds() - cpuStart) / (wall.elapsed() / 1000.0);
}

} // namespace

int main(int argc, char** argv) {
    // Keep the user's settings and queue session out of it.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Studio Arvenna"));
    QCoreApplication::setApplicationName(QStringLiteral("Ondavox"));
    const double seconds = argc > 1 ? QString(argv[1]).toDouble() : 10.0;

    // Music-like material: a chord sequence of plucked notes with a little noise.
    const QString track = home.path() + "/music.wav";
    QStringList sox{"-n",    "-r",    "48000",     "-c",    "2",   "-b",     "16",
                    track,   "synth", "4",         "pluck", "262", "pluck",  "330",
                    "pluck", "392",   "pinknoise", "vol",   "0.5", "repeat", "40"};
    if (QProcess::execute("sox", sox) != 0) {
        std::fprintf(stderr, "sox failed\n");
        return 1;
    }

    MainWindow window;
    PlayerTestAccess player(window);
    auto* view =
        static_cast<MusicScopeView*>(window.findChild<QWidget*>(QStringLiteral("scopeContent")));
    auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("audioScroll"));
    QTabWidget* tabs = nullptr;
    for (QTabWidget* candidate : window.findChildren<QTabWidget*>()) {
        if (candidate->indexOf(scroll) >= 0)
            tabs = candidate;
    }
    if (!view || !tabs) {
        std::fprintf(stderr, "panel not found\n");
        return 1;
    }
    window.setGeometry(0, 0, 1920, 1080);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    player.appendToQueue({track});
    player.playTrack(track);
    if (!QTest::qWaitFor([&] { return player.player() != nullptr; }, 10000))
        return 1;
    QTest::qWait(2000);

    std::printf("Window %dx%d, %.0f s per view, CPU %% of one core (process, all threads)\n",
                window.width(), window.height(), seconds);
    tabs->setCurrentIndex(0);
    QTest::qWait(1000);
    std::printf("%-24s %6.1f %%\n", "Album tab (no capture)", measure(seconds));
    std::fflush(stdout);
    tabs->setCurrentWidget(scroll);
    const char* names[] = {"Oscilloscope",       "Spectrum + Waterfall", "Spectrum only",
                           "Waterfall only",     "Lissajous (X/Y)",      "Loudness histogram",
                           "Recurrence graph 3D"};
    for (int i = 0; i < view->viewCount(); ++i) {
        view->setCurrentView(i);
        // Warm up; the recurrence graph first fills its 5 s window.
        QTest::qWait(i == 6 ? 6000 : 1500);
        std::printf("%-24s %6.1f %%\n", names[i], measure(seconds));
        std::fflush(stdout);
    }
    player.stopPlayback(true);
    return 0;
}
