#pragma once

#include <cstdint>
#include <QVector>

// RMS and sample-peak levels of the left and right channel with meter
// ballistics: blocks only accumulate sums; each tick turns them into dBFS
// levels that rise at once and fall at fixed rates, plus a peak-hold marker.
// Time is passed in by the caller, so the same tick sequence always gives
// the same levels.
class StereoLevelBallistics {
public:
    static constexpr double silenceDb = -60.0;
    static constexpr double rmsFallDbPerSecond = 28.0;
    static constexpr double peakFallDbPerSecond = 45.0;
    static constexpr double holdFallDbPerSecond = 25.0;
    static constexpr double holdSeconds = 1.0;
    static constexpr double minTickSeconds = 0.001;
    static constexpr double maxTickSeconds = 0.5;

    struct Channel {
        double sumSquares = 0.0;
        double peakAbs = 0.0;
        double rmsDb = silenceDb;
        double peakDb = silenceDb;
        double holdDb = silenceDb;
        double holdRemaining = 0.0;
    };

    // Accumulates min(frames, size / 2) frames; non-finite samples count as
    // 0, others are bounded to -1 ... 1.
    void addBlock(const QVector<float>& interleavedStereo, int frames);
    // Advances the displayed levels by seconds (bounded to 0.001 ... 0.5)
    // and clears the sums.
    void tick(double seconds);
    void reset();

    // 0 left, 1 right.
    const Channel& channel(int index) const { return channels[index]; }
    std::int64_t pendingFrames() const { return frameCount; }

private:
    static double toDb(double amplitude);

    Channel channels[2];
    std::int64_t frameCount = 0;
};
