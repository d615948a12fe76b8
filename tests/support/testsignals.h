#pragma once

// Generated test audio, interleaved L/R stereo unless said otherwise: the one
// source of signals for the tests, the benchmarks and the demos.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <QRandomGenerator>
#include <QtMath>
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

// A mono sine of count samples.
inline QVector<float> monoSine(int rate, double hz, int count, double amplitude = 0.5) {
    QVector<float> out(count);
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * i / rate));
    return out;
}

// Music-like audio for the recurrence graph: a four-chord progression whose
// timbre (brightness of the harmonics) changes from chord to chord, with short
// noise bursts on the beat.
inline QVector<float> chords(int sampleRate, double seconds, double chordSeconds = 0.5) {
    // Root, third, fifth (and seventh) of C, A minor, F and G7, in Hz.
    static const double progression[4][4] = {{261.63, 329.63, 392.00, 523.25},
                                             {220.00, 261.63, 329.63, 440.00},
                                             {174.61, 220.00, 261.63, 349.23},
                                             {196.00, 246.94, 293.66, 349.23}};
    const int frames = static_cast<int>(std::lround(sampleRate * seconds));
    QVector<float> out(2 * frames);
    uint32_t noise = 12345u;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const int chord = static_cast<int>(t / chordSeconds);
        const double* notes = progression[chord % 4];
        // Brightness cycles over eight chords: dull to harmonic-rich.
        const double bright = 0.15 + 0.85 * (0.5 + 0.5 * std::sin(chord * 0.8));
        const double inChord = t - chord * chordSeconds;
        const double envelope = std::exp(-inChord * 3.0) * 0.7 + 0.3;
        double left = 0.0;
        double right = 0.0;
        for (int n = 0; n < 4; ++n) {
            for (int h = 1; h <= 24; ++h) {
                const double f = notes[n] * h;
                if (f > sampleRate * 0.45)
                    break;
                const double amplitude = std::pow(bright, h - 1) / h;
                const double s = amplitude * std::sin(2.0 * M_PI * f * t + n);
                left += s * (n % 2 == 0 ? 1.0 : 0.7);
                right += s * (n % 2 == 0 ? 0.7 : 1.0);
            }
        }
        // A hi-hat like burst on every beat (four a chord).
        const double beat = std::fmod(t, chordSeconds / 4.0);
        noise = noise * 1664525u + 1013904223u;
        const double white = (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
        const double hat = beat < 0.03 ? white * 0.25 * (1.0 - beat / 0.03) : 0.0;
        out[2 * i] = static_cast<float>(std::clamp(0.06 * envelope * left + hat, -1.0, 1.0));
        out[2 * i + 1] = static_cast<float>(std::clamp(0.06 * envelope * right + hat, -1.0, 1.0));
    }
    return out;
}

// The vectorscope benchmark's material from `frame` on (advanced by frames):
// bass-heavy with a softer top, which keeps the trace to a few thousand pixels.
inline QVector<float> calmVectorscopeBlock(qint64& frame, int frames, int rate) {
    QVector<float> out(2 * frames);
    for (int i = 0; i < frames; ++i, ++frame) {
        const double t = double(frame) / rate;
        out[2 * i] =
            float(0.4 * std::sin(2 * M_PI * 55.0 * t) + 0.2 * std::sin(2 * M_PI * 110.5 * t) +
                  0.03 * std::sin(2 * M_PI * 880.0 * t));
        out[2 * i + 1] = float(0.4 * std::sin(2 * M_PI * 55.0 * t + 0.6) +
                               0.2 * std::sin(2 * M_PI * 164.8 * t) +
                               0.03 * std::sin(2 * M_PI * 1320.0 * t));
    }
    return out;
}

// The same, dense: strong tones at 1.3 and 2 kHz and a little noise (from
// std::rand) keep the trace racing over the whole square.
inline QVector<float> denseVectorscopeBlock(qint64& frame, int frames, int rate) {
    QVector<float> out(2 * frames);
    for (int i = 0; i < frames; ++i, ++frame) {
        const double t = double(frame) / rate;
        const double noise = double(std::rand()) / RAND_MAX - 0.5;
        out[2 * i] = float(0.45 * std::sin(2 * M_PI * 220.0 * t) +
                           0.2 * std::sin(2 * M_PI * 1337.0 * t) + 0.05 * noise);
        out[2 * i + 1] = float(0.45 * std::sin(2 * M_PI * 331.0 * t + 0.5) +
                               0.2 * std::sin(2 * M_PI * 2011.0 * t) - 0.05 * noise);
    }
    return out;
}

// A chord of three plucked notes with twelve harmonics each, struck every 4 s,
// over low-passed noise, the same in both channels: a spectrum with peaks,
// decays and a noise floor.
class PluckedChordSignal {
public:
    explicit PluckedChordSignal(int rate) : rate(rate) {}

    // The frames from `frame` on (advanced by frames).
    QVector<float> next(qint64& frame, int frames) {
        QVector<float> out(2 * frames);
        const double notes[] = {262.0, 330.0, 392.0};
        for (int i = 0; i < frames; ++i, ++frame) {
            const double t = double(frame % (4 * rate)) / rate;
            double v = 0.0;
            for (double f : notes)
                for (int h = 1; h <= 12; ++h)
                    v += std::exp(-t * (1.0 + h)) * std::sin(2 * M_PI * f * h * t) / (h * 6.0);
            pink = 0.97f * pink + 0.03f * uniform(random);
            out[2 * i] = float(0.4 * v) + 0.5f * pink + 0.01f * uniform(random);
            out[2 * i + 1] = out[2 * i];
        }
        return out;
    }

private:
    int rate;
    std::mt19937 random{7};
    std::uniform_real_distribution<float> uniform{-1.0f, 1.0f};
    float pink = 0.0f;
};

// Music-like material: a slowly drifting two-tone chord with a little noise
// (from std::rand), its level swelling over a few seconds so that a loudness
// histogram spreads.
class SwellingChordSignal {
public:
    explicit SwellingChordSignal(int rate) : rate(rate) {}

    QVector<float> next(int frames) {
        QVector<float> out(2 * frames);
        for (int i = 0; i < frames; ++i, ++frame) {
            const double t = double(frame) / rate;
            const double level = 0.35 + 0.3 * std::sin(2 * M_PI * t / 7.0);
            const double l = std::sin(2 * M_PI * 220.0 * t) + 0.4 * std::sin(2 * M_PI * 660.5 * t);
            const double r =
                std::sin(2 * M_PI * 330.3 * t + 0.7) + 0.3 * std::sin(2 * M_PI * 110.0 * t);
            noise = 0.97 * noise + 0.03 * (double(std::rand()) / RAND_MAX - 0.5);
            out[2 * i] = float(level * (0.6 * l + noise));
            out[2 * i + 1] = float(level * (0.6 * r - noise));
        }
        return out;
    }

private:
    int rate;
    qint64 frame = 0;
    double noise = 0.0;
};

// Frames from firstFrame on into block (2 x frames long): a 220 Hz tone under
// a wavering 331 Hz one, the right channel at 0.8 of the left.
inline void waveringTonePair(QVector<float>& block, qint64 firstFrame, int frames, int rate) {
    for (int i = 0; i < frames; ++i) {
        const double t = (firstFrame + i) / double(rate);
        const float v = float(0.3 * std::sin(2 * M_PI * 220 * t) +
                              0.2 * std::sin(2 * M_PI * 331 * t * (1 + 0.1 * std::sin(t))));
        block[2 * i] = v;
        block[2 * i + 1] = 0.8f * v;
    }
}

// Interleaved 16-bit stereo samples of two steady tones, left and right.
inline QVector<qint16> stereoTonePcm16(int rate, int frames, double leftHz, double rightHz,
                                       double peak) {
    QVector<qint16> out(2 * frames);
    for (int i = 0; i < frames; ++i) {
        out[2 * i] = qint16(peak * std::sin(2 * M_PI * leftHz * i / rate));
        out[2 * i + 1] = qint16(peak * std::sin(2 * M_PI * rightHz * i / rate));
    }
    return out;
}

// Blocks of a signal continuing across calls, for feeding a view block by
// block as capture does.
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

} // namespace ondavox::test
