/*
 * Splits interleaved stereo blocks into two circular buffers that share one write index, so the
 * same index in both holds the same frame.
 */
#include "scope/analysis/stereosamplering.h"

#include "audio/core/channelselection.h"

#include <algorithm>

void StereoSampleRing::resize(int capacity) {
    capacity = std::max(0, capacity);
    ringLeft.fill(0.0f, capacity);
    ringRight.fill(0.0f, capacity);
    clearIndexes();
}

void StereoSampleRing::clearIndexes() {
    writePos = 0;
    wrapped = false;
}

void StereoSampleRing::write(const QVector<float>& interleavedStereo, int frames) {
    const int cap = capacity();
    if (cap <= 0)
        return;
    const int count = std::min(frames, interleavedStereo.size() / 2);
    const float* in = interleavedStereo.constData();
    float* l = ringLeft.data();
    float* r = ringRight.data();
    for (int i = 0; i < count; ++i) {
        l[writePos] = ChannelSelection::finiteOrZero(in[2 * i]);
        r[writePos] = ChannelSelection::finiteOrZero(in[2 * i + 1]);
        // With capacity 4, a frame stored in slot 3 sends the next one to slot 0, over the oldest.
        if (++writePos == cap) {
            writePos = 0;
            wrapped = true;
        }
    }
}

int StereoSampleRing::startOfNewest(int count) const {
    const int cap = capacity();
    if (cap <= 0)
        return 0;
    // Adding cap corrects a negative remainder: capacity 8, writePos 2 and count 5 give -3, then
    // 5.
    return ((writePos - count) % cap + cap) % cap;
}
