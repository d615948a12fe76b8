/*
 * Turns times, channel values and sample indices into the sizes, coordinates and index ranges a
 * trace is drawn from. The functions keep no state, so each result depends on its arguments alone.
 */
#include "scope/analysis/oscilloscopetracemath.h"

#include "audio/core/channelselection.h"
#include "audio/core/samplerate.h"

#include <algorithm>
#include <cmath>

int OscilloscopeTraceMath::windowSamples(double windowMs, int sampleRate) {
    return std::max(128, int(windowMs / 1000.0 * SampleRate::effective(sampleRate) + 0.5));
}

int OscilloscopeTraceMath::ringCapacity(int windowSamples, int sampleRate) {
    const int rate = SampleRate::effective(sampleRate);
    const int wanted = std::max(4 * windowSamples, int(2.0 * rate));
    // The lower bound returns before the ten-second cap is applied, so it wins if the two
    // conflict.
    if (wanted < 4096)
        return 4096;
    return std::min(wanted, int(10.0 * rate));
}

float OscilloscopeTraceMath::signalValue(int channelMode, int trace, float left, float right) {
    if (channelMode == Stereo)
        return trace == 0 ? left : right;
    // Past Stereo the modes follow the channel selection's order.
    static_assert(Right - Left == ChannelSelection::Right && Mid - Left == ChannelSelection::Mid &&
                  Side - Left == ChannelSelection::Side);
    const bool derived = channelMode >= Left && channelMode <= Side;
    // A mode outside Left ... Side falls back to the left channel.
    return ChannelSelection::select(derived ? channelMode - Left : ChannelSelection::Left, left,
                                    right);
}

float OscilloscopeTraceMath::traceY(float centreY, float plotHeight, float value, float gain) {
    const float clipped = std::clamp(value * gain, float(-clipLevel), float(clipLevel));
    return centreY - (plotHeight * 0.5f - 1.0f) * clipped;
}

std::pair<int, int> OscilloscopeTraceMath::envelopeColumn(int column, int columns, int count) {
    const long long n = count;
    const long long w = std::max(1, columns);
    const int first = int(column * n / w);
    // With more columns than samples, first + 1 keeps a column from being empty: 3 samples over 6
    // columns give columns 0 and 1 both [0, 1).
    const int end = std::min(count, std::max(int((column + 1) * n / w), first + 1));
    return {first, end};
}

int OscilloscopeTraceMath::lineSample(int column, int columns, int count) {
    // Spreads the columns so the first shows sample 0 and the last sample count - 1: with 5
    // samples in 3 columns, column 1 shows 1 * 4 / 2 = 2.
    const double position = double(column) * (count - 1) / std::max(1, columns - 1);
    return std::clamp(int(std::lround(position)), 0, std::max(0, count - 1));
}
