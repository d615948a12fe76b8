// Paint time of the spectrum analyzer at the size the visualization page
// gives it at 1920 x 1080 (about 1900 x 850), spectrum only, with music-like
// material: one refresh's audio (33 ms) is fed and the widget is rendered
// into an image, whole, as the first paint after a change would be.
// Usage: bench_spectrumview [frames to time, default 300]
// ONDAVOX_BENCH_RAW=file: interleaved stereo 32-bit floats at 48 kHz, looped
// (for example from sox ... -t raw -e float -b 32 -c 2 -r 48000); without it
// a chord of decaying harmonics over pink-ish noise is made here.
// ONDAVOX_BENCH_SIZE=WxH changes the view's size, ONDAVOX_BENCH_RATIO the
// image's device pixel ratio (1.25 makes the plot 1.25 times as wide).
// ONDAVOX_BENCH_SHOWN=1 shows the view instead (run it under X) and feeds it
// every 33 ms: the GUI thread's CPU per spectrum then holds the refresh's
// changed region, the partial repaint and the flush, as in the program.

#include "bench/scope/frametiming.h"
#include "scope/spectrumanalyzer.h"
#include "tests/support/testsignals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <QApplication>
#include <QAudioFormat>
#include <QImage>
#include <QPaintEvent>
#include <QTimer>
#include <random>

namespace {

constexpr int rate = 48000;

bench::RawSignal rawSignal;

QVector<float> nextBlock(qint64& frame, int frames) {
    if (!rawSignal.isEmpty())
        return rawSignal.next(frame, frames);
    static ondavox::test::PluckedChordSignal chord(rate);
    return chord.next(frame, frames);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int iterations = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    QSize size(1900, 850);
    const QStringList sizeText = qEnvironmentVariable("ONDAVOX_BENCH_SIZE").split(QLatin1Char('x'));
    if (sizeText.size() == 2)
        size = QSize(sizeText[0].toInt(), sizeText[1].toInt()).expandedTo(QSize(320, 240));
    const double ratio = qEnvironmentVariableIsSet("ONDAVOX_BENCH_RATIO")
                             ? qEnvironmentVariable("ONDAVOX_BENCH_RATIO").toDouble()
                             : 1.0;
    rawSignal.load();
    SpectrumAnalyzer view;
    const QSize logical(int(std::lround(size.width() / ratio)),
                        int(std::lround(size.height() / ratio)));
    view.resize(logical);
    QAudioFormat format;
    format.setSampleRate(rate);
    view.setFormat(format);
    view.setFftSize(4096);
    view.setDisplayMode(1);
    if (qEnvironmentVariableIsSet("ONDAVOX_BENCH_SHOWN")) {
        // Shown, fed by a timer as the capture would: the refresh timer's
        // changed region, the paint and the flush, as in the program.
        view.show();
        // The repainted area and rectangles, to tell the paint's cost apart
        // from the region's.
        struct AreaCounter : QObject {
            double area = 0;
            double rects = 0;
            int paints = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint) {
                    for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                        area += double(r.width()) * r.height();
                    rects += static_cast<QPaintEvent*>(event)->region().rectCount();
                    ++paints;
                }
                return false;
            }
        } counter;
        view.installEventFilter(&counter);
        qint64 frame = 0;
        int fed = 0;
        timespec start{}, stop{};
        QTimer feeder;
        feeder.setInterval(33);
        QObject::connect(&feeder, &QTimer::timeout, [&] {
            const QVector<float> block = nextBlock(frame, rate / 30);
            view.feedAudio(block, rate / 30);
            if (++fed == 20)
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
            if (fed == iterations + 20) {
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &stop);
                app.quit();
            }
        });
        feeder.start();
        app.exec();
        const double ms =
            (stop.tv_sec - start.tv_sec) * 1e3 + (stop.tv_nsec - start.tv_nsec) * 1e-6;
        std::printf("shown, %d x %d logical at ratio %.2f: %.3f ms of the GUI thread per "
                    "spectrum, %.2f %% of a core at 30 a second\n",
                    logical.width(), logical.height(), ratio, ms / iterations,
                    ms / iterations * 3.0);
        std::printf("%d paints, %.0f pixels in %.1f rectangles a paint\n", counter.paints,
                    counter.area / std::max(1, counter.paints),
                    counter.rects / std::max(1, counter.paints));
        return 0;
    }
    QImage screen(logical * ratio, QImage::Format_RGB32);
    screen.setDevicePixelRatio(ratio);
    view.render(&screen);
    qint64 frame = 0;
    const int perRefresh = rate / 30;
    const bench::FrameTimes times = bench::timeFrames(
        20, iterations, [&] { return nextBlock(frame, perRefresh); },
        [&](const QVector<float>& block) {
            view.feedAudio(block, perRefresh);
            view.render(&screen);
        });
    const QString save = qEnvironmentVariable("ONDAVOX_BENCH_SAVE");
    if (!save.isEmpty())
        screen.save(save);
    std::printf("spectrum only, %d x %d device pixels at ratio %.2f, FFT 4096, %s signal: "
                "median %.3f  mean %.3f  worst %.3f ms per frame (%d frames)\n",
                screen.width(), screen.height(), ratio, rawSignal.isEmpty() ? "made-up" : "file's",
                times.median, times.mean, times.worst, iterations);
    return 0;
}
