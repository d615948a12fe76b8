#pragma once

#include <utility>

// Sizes and coordinates of the oscilloscope trace, kept apart from the widget
// so they can be checked on their own.
class OscilloscopeTraceMath {
public:
    enum ChannelMode { Stereo = 0, Left = 1, Right = 2, Mid = 3, Side = 4 };
    static constexpr double clipLevel = 1.2;

    // Window length in frames: at least 128.
    static int windowSamples(double windowMs, int sampleRate);
    // Ring length in frames: room for four windows and two seconds, at least
    // 4096 frames and at most ten seconds.
    static int ringCapacity(int windowSamples, int sampleRate);
    // Value drawn for a frame: the second trace (trace 1) exists only in Stereo.
    static float signalValue(int channelMode, int trace, float left, float right);
    // Vertical pixel position of a value: full scale at gain 1 lies one pixel
    // inside the plot edges; values are clipped 20 % beyond.
    static float traceY(float centreY, float plotHeight, float value, float gain);
    // Samples [first, end) of a window of count samples shown in column
    // `column` of `columns`; every sample lies in at least one column.
    static std::pair<int, int> envelopeColumn(int column, int columns, int count);
    // Sample shown at column `column` of the line trace.
    static int lineSample(int column, int columns, int count);
};
