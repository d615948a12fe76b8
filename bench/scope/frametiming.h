#pragma once

// What the view benchmarks share: a recording to feed them in place of
// their made-up signals, and how a run of frames is timed.

#include <algorithm>
#include <cstring>
#include <QElapsedTimer>
#include <QFile>
#include <QVector>

namespace bench {

// ONDAVOX_BENCH_RAW=file: interleaved stereo 32-bit floats, looped (for
// example from sox ... -t raw -e float -b 32 -c 2 -r 48000).
class RawSignal {
public:
    // Reads the file ONDAVOX_BENCH_RAW names; stays empty without one.
    void load() {
        QFile raw(qEnvironmentVariable("ONDAVOX_BENCH_RAW"));
        if (raw.fileName().isEmpty() || !raw.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = raw.readAll();
        samples.resize(bytes.size() / int(sizeof(float)) / 2 * 2);
        std::memcpy(samples.data(), bytes.constData(), size_t(samples.size()) * sizeof(float));
    }
    bool isEmpty() const { return samples.isEmpty(); }
    // The `frames` frames from frame on; frame moves past them.
    QVector<float> next(qint64& frame, int frames) const {
        QVector<float> out(2 * frames);
        for (int i = 0; i < 2 * frames; ++i)
            out[i] = samples[int((2 * frame + i) % samples.size())];
        frame += frames;
        return out;
    }

private:
    QVector<float> samples;
};

struct FrameTimes {
    double median, mean, worst; // ms
};

// Times frame(block) for `timed` frames after `warmUp` untimed ones, each
// given the block nextBlock() returns (made before the clock starts).
template <typename NextBlock, typename Frame>
FrameTimes timeFrames(int warmUp, int timed, NextBlock nextBlock, Frame frame) {
    QVector<double> times;
    for (int i = 0; i < warmUp + timed; ++i) {
        const QVector<float> block = nextBlock();
        QElapsedTimer clock;
        clock.start();
        frame(block);
        if (i >= warmUp)
            times.append(clock.nsecsElapsed() * 1e-6);
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times)
        sum += t;
    return {times[times.size() / 2], sum / times.size(), times.last()};
}

} // namespace bench
