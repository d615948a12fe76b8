// Speed of the loudness analysis in multiples of real time at 48 kHz stereo,
// beside libebur128's short-term loudness on the same signal.
// Usage: bench_loudness [seconds of audio, default 120]

#include "scope/loudnesshistogramview.h"
#include "scope/analysis/shorttermloudnessmeter.h"
#include "tests/support/testsignals.h"

#include <algorithm>
#include <cstdio>
#include <ebur128.h>
#include <functional>
#include <QApplication>
#include <QElapsedTimer>

namespace {

constexpr int rate = 48000;
constexpr int captureFrames = 480; // 10 ms, as the capture delivers it

// Best of several runs, in seconds.
double bestOf(int runs, const std::function<void()>& work) {
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer clock;
        clock.start();
        work();
        best = std::min(best, clock.nsecsElapsed() * 1e-9);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 120.0;
    const QVector<float> signal = ondavox::test::pinkNoise(rate, seconds, 0.5, true);
    const int frames = signal.size() / 2;
    volatile float sink = 0;

    const double meterTime = bestOf(5, [&] {
        ShortTermLoudnessMeter meter(rate);
        for (int at = 0; at + captureFrames <= frames; at += captureFrames)
            meter.process(signal.constData() + 2 * at, captureFrames,
                          [&] { sink = sink + meter.shortTermLufs(); });
    });

    // The whole view path: meter, histograms and statistics, no painting.
    QVector<QVector<float>> blocks;
    for (int at = 0; at + captureFrames <= frames; at += captureFrames)
        blocks.append(ondavox::test::framesOf(signal, at, captureFrames));
    const double viewTime = bestOf(5, [&] {
        LoudnessHistogramView view;
        for (const QVector<float>& block : blocks)
            view.feedAudio(block, captureFrames);
        sink = sink + view.shortTermLufs();
    });

    const double referenceTime = bestOf(5, [&] {
        ebur128_state* state = ebur128_init(2, rate, EBUR128_MODE_S);
        int sinceBlock = 0;
        for (int at = 0; at + captureFrames <= frames; at += captureFrames) {
            ebur128_add_frames_float(state, signal.constData() + 2 * at, captureFrames);
            sinceBlock += captureFrames;
            if (sinceBlock >= rate / 10) { // one short-term value per 100 ms, like the view
                sinceBlock = 0;
                double value = 0;
                ebur128_loudness_shortterm(state, &value);
                sink = sink + float(value);
            }
        }
        ebur128_destroy(&state);
    });

    std::printf(
        "loudness analysis, %.0f s of 48 kHz stereo pink noise in 10 ms blocks (best of 5)\n",
        seconds);
    std::printf("  ShortTermLoudnessMeter      %8.1f x real time\n", seconds / meterTime);
    std::printf("  LoudnessHistogramView feed  %8.1f x real time\n", seconds / viewTime);
    std::printf("  libebur128 (mode S)         %8.1f x real time\n", seconds / referenceTime);
    std::printf("  ratio meter / libebur128    %8.2f\n", referenceTime / meterTime);
    std::printf("  ratio view  / libebur128    %8.2f\n", referenceTime / viewTime);
    return 0;
}
