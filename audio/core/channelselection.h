#pragma once

#include <cmath>

// The derived signals the views can analyse from one stereo frame. Codes are
// the ones the panel's input selectors pass to the views.
class ChannelSelection {
public:
    enum Code { Left = 0, Right = 1, Mid = 2, Side = 3 };

    // A finite sample unchanged; infinity or NaN as silence.
    static float finiteOrZero(float sample) { return std::isfinite(sample) ? sample : 0.0f; }
    // Left, right, mid (L+R)/2 or side (L-R)/2 in single precision; any code
    // other than Right, Mid or Side selects the left channel. Non-finite
    // inputs count as 0.
    static float select(int code, float left, float right);
};
