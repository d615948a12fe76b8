// CPU of the recurrence graph view alone while it turns: the view shown at
// the given size with a snapshot of generated chords (default panel settings:
// 5 s, 30 points/s, k = 12), its yaw advanced by 0.25 degree every 33 ms as
// the panel does with Rotate on. Prints process CPU (all threads, the
// software rasteriser included) as a % of one core and the frames drawn.
// Run on an X display (the harness's Xvfb):
//   bench_recurrenceviewcpu [seconds] [width] [height] [legend 0|1] [hover 0|1]

#include "app/startup/applicationstartup.h"
#include "bench/frg/middlenodeselection.h"
#include "frg/featurerecurrencegraphview.h"
#include "tests/support/testsignals.h"

#include <algorithm>
#include <cstdio>
#include <QApplication>
#include <QAudioFormat>
#include <QElapsedTimer>
#include <QTimer>
#include <sys/resource.h>

namespace {

double cpuSeconds() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

void runFor(QApplication& app, qint64 ms) {
    QTimer::singleShot(ms, &app, &QApplication::quit);
    app.exec();
}

} // namespace

int main(int argc, char** argv) {
    // As main starts: the software rasteriser's thread count is set there.
    ApplicationStartup::prepareProcess();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const double seconds = args.value(1, "10").toDouble();
    const int width = args.value(2, "1920").toInt();
    const int height = args.value(3, "1080").toInt();
    const bool legend = args.value(4, "1") != "0";
    const bool hover = args.value(5, "0") != "0";

    FeatureRecurrenceGraphView view;
    view.resize(width, height);
    view.show();
    QElapsedTimer wait;
    wait.start();
    while (!view.isValid() && wait.elapsed() < 5000)
        app.processEvents(QEventLoop::AllEvents, 50);
    if (!view.isValid()) {
        std::printf("no OpenGL context\n");
        return 1;
    }
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(2);
    view.setFormat(format);
    view.setWindowSeconds(5);
    view.setPointsPerSecond(30);
    view.setK(12);
    view.setShowLegend(legend);
    const QVector<float> audio = ondavox::test::chords(48000, 5.5);
    const int block = 480;
    QVector<float> packet;
    for (int start = 0; start + block <= audio.size() / 2; start += block) {
        packet = audio.mid(2 * start, 2 * block);
        view.feedAudio(packet, block);
    }
    view.grab(false, 0);
    if (!view.hasGraph()) {
        std::printf("no graph\n");
        return 1;
    }
    if (hover)
        selectMiddleNode(view);

    int frames = 0;
    QObject::connect(&view, &QOpenGLWidget::frameSwapped, [&] { ++frames; });
    QTimer tick;
    tick.setInterval(33);
    QObject::connect(&tick, &QTimer::timeout, [&] { view.setYaw(view.yaw() + 0.25f); });
    tick.start();
    runFor(app, 1000);

    frames = 0;
    QElapsedTimer wall;
    const double cpuStart = cpuSeconds();
    wall.start();
    runFor(app, static_cast<qint64>(seconds * 1000));
    const double elapsed = wall.elapsed() / 1000.0;
    std::printf("view %dx%d, %zu nodes, %zu edges, legend %d, tooltip %d: CPU %.1f %% of one "
                "core, %.1f frames/s, %.1f ms CPU per frame\n",
                view.width(), view.height(), view.engine().nodes().size(),
                view.engine().edges().size(), legend ? 1 : 0, view.selectedNode() >= 0 ? 1 : 0,
                100.0 * (cpuSeconds() - cpuStart) / elapsed, frames / elapsed,
                1000.0 * (cpuSeconds() - cpuStart) / std::max(frames, 1));
    return 0;
}
