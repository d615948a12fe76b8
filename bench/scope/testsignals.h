#pragma once

// Generated stereo audio for the scope benchmark and demo.

#include <cmath>
#include <QRandomGenerator>
#include <QVector>

namespace bench {

// Interleaved stereo blocks of a signal continuing across calls.
class TestSignal {
public:
    enum Kind { Noise, Sweep, StereoPair };

    TestSignal(Kind kind, int rate) : kind(kind), rate(rate), random(1234) {}

    // The next `frames` frames into block (resized to 2 x frames).
    void next(QVector<float>& block, int frames) {
        block.resize(2 * frames);
        for (int i = 0; i < frames; ++i, ++position) {
            const double t = double(position) / rate;
            float left = 0, right = 0;
            switch (kind) {
            case Noise:
                left = float(0.5 * (random.generateDouble() * 2 - 1));
                right = float(0.5 * (random.generateDouble() * 2 - 1));
                break;
            case Sweep: {
                // Exponential 20 Hz ... 20 kHz sweep repeating every 8 s.
                const double period = 8.0;
                const double local = std::fmod(t, period);
                const double k = std::log(1000.0) / period;
                phase += 2 * M_PI * 20.0 * std::exp(k * local) / rate;
                left = right = float(0.7 * std::sin(phase));
                break;
            }
            case StereoPair:
                // 440 Hz left, 660 Hz right at different levels, plus a little noise.
                left = float(0.8 * std::sin(2 * M_PI * 440 * t) +
                             0.02 * (random.generateDouble() * 2 - 1));
                right = float(0.4 * std::sin(2 * M_PI * 660 * t + 0.5));
                break;
            }
            block[2 * i] = left;
            block[2 * i + 1] = right;
        }
    }

private:
    Kind kind;
    int rate;
    QRandomGenerator random;
    long long position = 0;
    double phase = 0;
};

} // namespace bench
