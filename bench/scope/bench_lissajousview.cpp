// Refresh plus paint of the vectorscope at 1920 x 1080 with 8192 points, glow
// on and persistence 0.85: one refresh's audio (33 ms) is fed, onRefresh runs
// and the widget is rendered into an image, as the timer and the window would.
// Usage: bench_lissajousview [frames to time, default 300]
// ONDAVOX_BENCH_RAW, ONDAVOX_BENCH_SIZE and ONDAVOX_BENCH_POINTS: see below.
// ONDAVOX_BENCH_CASE=name times only the cases whose name starts so
// ("Cyan", "Time, smooth", ...); ONDAVOX_BENCH_CALM_ONLY skips the dense signal.

#include "bench/scope/frametiming.h"
#include "scope/lissajousview.h"
#include "tests/support/testsignals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <QApplication>
#include <QImage>

namespace {

constexpr int rate = 48000;

// Two signals: "dense" keeps the trace racing over the whole square (strong
// tones at 1.3 and 2 kHz: about 200000 pixels of trace per refresh), "calm"
// is bass-heavy material with a softer top (a few thousand pixels).
bool calmSignal = false;

// ONDAVOX_BENCH_RAW=file: interleaved stereo 32-bit floats at 48 kHz, looped.
bench::RawSignal rawSignal;

QVector<float> nextBlock(qint64& frame, int frames) {
    if (!rawSignal.isEmpty())
        return rawSignal.next(frame, frames);
    return calmSignal ? ondavox::test::calmVectorscopeBlock(frame, frames, rate)
                      : ondavox::test::denseVectorscopeBlock(frame, frames, rate);
}

// ONDAVOX_BENCH_SIZE=WxH and ONDAVOX_BENCH_POINTS=n change the view's size
// and points (the visualization page at 1920 x 1080 holds a view of about
// 1385 x 500 with 2048 points by default).
QSize viewSize(1920, 1080);
int points = 8192;

bench::FrameTimes run(int colorMode, bool smooth, int iterations) {
    LissajousView view;
    view.resize(viewSize);
    QImage screen(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&screen); // delivers the pending resize
    view.setPoints(points);
    view.setGlow(true);
    view.setPersistence(0.85);
    view.setIntensity(0.5);
    view.setGainX(2.0);
    view.setGainY(2.0);
    view.setColorMode(colorMode);
    view.setSmooth(smooth);
    view.setActive(true);
    qint64 frame = 0;
    const int perRefresh = rate / 30;
    // Warm-up: the images fill first.
    const bench::FrameTimes times = bench::timeFrames(
        20, iterations, [&] { return nextBlock(frame, perRefresh); },
        [&](const QVector<float>& block) {
            view.feedAudio(block, perRefresh);
            view.onRefresh();
            view.render(&screen);
        });
    // ONDAVOX_BENCH_SAVE=folder keeps the last frame of each case as a PNG.
    const QString folder = qEnvironmentVariable("ONDAVOX_BENCH_SAVE");
    if (!folder.isEmpty())
        screen.save(QStringLiteral("%1/%2-%3%4.png")
                        .arg(folder, calmSignal ? "calm" : "dense")
                        .arg(colorMode)
                        .arg(smooth ? "" : "-straight"));
    return times;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int iterations = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    const QStringList size = qEnvironmentVariable("ONDAVOX_BENCH_SIZE").split(QLatin1Char('x'));
    if (size.size() == 2)
        viewSize = QSize(size[0].toInt(), size[1].toInt()).expandedTo(QSize(320, 240));
    if (qEnvironmentVariableIsSet("ONDAVOX_BENCH_POINTS"))
        points = qEnvironmentVariableIntValue("ONDAVOX_BENCH_POINTS");
    rawSignal.load();
    std::printf("vectorscope refresh + paint, %d x %d, %d points, glow on, persistence 0.85"
                " (ms per frame, %d frames; target < 8 ms)\n",
                viewSize.width(), viewSize.height(), points, iterations);
    const struct {
        const char* name;
        int mode;
        bool smooth;
    } cases[] = {{"Cyan, smooth", 0, true},
                 {"Cyan, straight", 0, false},
                 {"Time, smooth", 1, true},
                 {"Velocity, smooth", 2, true},
                 {"Rainbow, smooth", 3, true}};
    const char* only = getenv("ONDAVOX_BENCH_CASE");
    for (bool calm : {true, false}) {
        if (!calm && (qEnvironmentVariableIsSet("ONDAVOX_BENCH_CALM_ONLY") || !rawSignal.isEmpty()))
            break;
        calmSignal = calm;
        std::printf(" %s signal\n", !rawSignal.isEmpty() ? "file's" : calm ? "calm" : "dense");
        for (const auto& c : cases) {
            if (only && !QByteArray(c.name).startsWith(only))
                continue;
            const bench::FrameTimes f = run(c.mode, c.smooth, iterations);
            std::printf("  %-18s median %6.2f  mean %6.2f  worst %6.2f\n", c.name, f.median, f.mean,
                        f.worst);
        }
    }
    return 0;
}
