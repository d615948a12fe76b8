/*
 * Gathers squares and peaks from audio blocks and turns them into falling meter levels at each
 * tick. addBlock() may run many times between ticks; tick() consumes what was gathered and clears
 * it, so a level reflects its own interval plus the decay of earlier ones.
 */
#include "scope/analysis/stereolevelballistics.h"

#include <algorithm>
#include <cmath>

void StereoLevelBallistics::addBlock(const QVector<float>& interleavedStereo, int frames) {
    const int count = std::min(frames, interleavedStereo.size() / 2);
    if (count <= 0)
        return;
    const float* in = interleavedStereo.constData();
    for (int c = 0; c < 2; ++c) {
        double sum = channels[c].sumSquares;
        double peak = channels[c].peakAbs;
        for (int i = 0; i < count; ++i) {
            double s = in[2 * i + c];
            // A non-finite sample counts as silence; a single NaN would otherwise spoil the sum
            // for the whole interval.
            s = std::isfinite(s) ? std::clamp(s, -1.0, 1.0) : 0.0;
            sum += s * s;
            peak = std::max(peak, std::fabs(s));
        }
        channels[c].sumSquares = sum;
        channels[c].peakAbs = peak;
    }
    frameCount += count;
}

double StereoLevelBallistics::toDb(double amplitude) {
    return std::clamp(20.0 * std::log10(amplitude), silenceDb, 0.0);
}

void StereoLevelBallistics::tick(double seconds) {
    const double dt = std::isfinite(seconds) ? std::clamp(seconds, minTickSeconds, maxTickSeconds)
                                             : maxTickSeconds;
    for (Channel& ch : channels) {
        // With no audio since the last tick the input counts as silence, so the meters keep
        // falling.
        const double meanSquare = frameCount > 0 ? ch.sumSquares / double(frameCount) : 0.0;
        const double rmsNow = meanSquare > 0.0 ? toDb(std::sqrt(meanSquare)) : silenceDb;
        const double peakNow = ch.peakAbs > 0.0 ? toDb(ch.peakAbs) : silenceDb;
        // Levels rise at once but fall at a limited rate, whichever is higher.
        ch.rmsDb = std::max(ch.rmsDb - rmsFallDbPerSecond * dt, rmsNow);
        ch.peakDb = std::max(ch.peakDb - peakFallDbPerSecond * dt, peakNow);
        // A peak equal to the held one also restarts the hold time.
        if (peakNow >= ch.holdDb && peakNow > silenceDb) {
            ch.holdDb = peakNow;
            ch.holdRemaining = holdSeconds;
        } else {
            ch.holdRemaining = std::max(0.0, ch.holdRemaining - dt);
            // The marker sinks no lower than the peak level, which is why peakDb is updated first.
            if (ch.holdRemaining <= 0.0)
                ch.holdDb = std::max(ch.peakDb, ch.holdDb - holdFallDbPerSecond * dt);
        }
        ch.sumSquares = 0.0;
        ch.peakAbs = 0.0;
    }
    frameCount = 0;
}

void StereoLevelBallistics::reset() {
    channels[0] = Channel();
    channels[1] = Channel();
    frameCount = 0;
}
