#pragma once

// Music-like test audio for the recurrence graph: a four-chord progression
// whose timbre (brightness of the harmonics) changes from chord to chord,
// with short noise bursts on the beat, as interleaved stereo.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <QtMath>
#include <QVector>

namespace musicsignal {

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

} // namespace musicsignal
