/*
 * Reduces a stereo frame to one sample, zeroing non-finite inputs before they can spread through
 * the sums.
 */
#include "audio/core/channelselection.h"

#include <cmath>

float ChannelSelection::select(int code, float left, float right) {
    const float l = finiteOrZero(left);
    const float r = finiteOrZero(right);
    switch (code) {
    case Right:
        return r;
    case Mid:
        return (l + r) * 0.5f;
    case Side:
        // The sign is kept: left 0.25 and right 0.75 give -0.25.
        return (l - r) * 0.5f;
    default:
        return l;
    }
}
