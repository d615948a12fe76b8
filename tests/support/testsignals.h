#pragma once

// Generated stereo test signals, interleaved L/R, shared by the scope tests,
// benchmarks and the demo.

#include <cmath>
#include <QVector>
#include <random>

namespace ondavox::test {

inline double dbToAmplitude(double db) {
    return std::pow(10.0, db / 20.0);
}

// A sine in the chosen channels (left, right or both).
inline QVector<float> stereoSine(int rate, double seconds, double hz, double amplitude,
                                 bool left = true, bool right = true) {
    const int frames = int(std::lround(seconds * rate));
    QVector<float> out(2 * frames);
    for (int i = 0; i < frames; ++i) {
        const float v = float(amplitude * std::sin(2.0 * M_PI * hz * i / rate));
        out[2 * i] = left ? v : 0.0f;
        out[2 * i + 1] = right ? v : 0.0f;
    }
    return out;
}

// Pink noise (Paul Kellet's refined filter over seeded white noise), the same
// in both channels unless decorrelated, scaled to a peak near amplitude.
inline QVector<float> pinkNoise(int rate, double seconds, double amplitude, bool decorrelated,
                                unsigned seed = 1234) {
    const int frames = int(std::lround(seconds * rate));
    QVector<float> out(2 * frames);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> white(-1.0, 1.0);
    double b[2][7] = {};
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            if (c == 1 && !decorrelated) {
                out[2 * i + 1] = out[2 * i];
                continue;
            }
            double* s = b[c];
            const double w = white(rng);
            s[0] = 0.99886 * s[0] + w * 0.0555179;
            s[1] = 0.99332 * s[1] + w * 0.0750759;
            s[2] = 0.96900 * s[2] + w * 0.1538520;
            s[3] = 0.86650 * s[3] + w * 0.3104856;
            s[4] = 0.55000 * s[4] + w * 0.5329522;
            s[5] = -0.7616 * s[5] - w * 0.0168980;
            const double pink = s[0] + s[1] + s[2] + s[3] + s[4] + s[5] + s[6] + w * 0.5362;
            s[6] = w * 0.115926;
            out[2 * i + c] = float(qBound(-1.0, pink * 0.11 * amplitude, 1.0));
        }
    }
    return out;
}

// Different material in each channel: a swept tone left, a chord right.
inline QVector<float> differentChannels(int rate, double seconds) {
    const int frames = int(std::lround(seconds * rate));
    QVector<float> out(2 * frames);
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const double sweep = 200.0 * t + 40.0 * t * t; // 200 Hz rising
        out[2 * i] = float(0.5 * std::sin(2.0 * M_PI * sweep));
        out[2 * i + 1] = float(0.2 * std::sin(2.0 * M_PI * 330.0 * t) +
                               0.15 * std::sin(2.0 * M_PI * 1250.0 * t) +
                               0.1 * std::sin(2.0 * M_PI * 7000.0 * t));
    }
    return out;
}

// A block of frames copied out of a longer signal, as capture delivers them.
inline QVector<float> framesOf(const QVector<float>& signal, int firstFrame, int frames) {
    return signal.mid(2 * firstFrame, 2 * frames);
}

} // namespace ondavox::test
