/*
 * Keeps the latest stereo frames in two rings that share one write position, so left and right
 * stay aligned; rebuild sizes and zeroes them, and append overwrites the oldest frames once they
 * are full.
 */
#include "scope/stereohistoryring.h"

#include <cmath>
#include <limits>

namespace {
float finiteOrZero(float v) {
    return std::isfinite(v) ? v : 0.0f;
}
} // namespace

int StereoHistoryRing::capacityFor(int sampleRate, int points) {
    const qint64 fs = sampleRate > 0 ? sampleRate : 48000;
    // Four times points, held between 2 and 10 seconds: at 48000 Hz, 8192 points give 32768,
    // raised to 96000. In 64 bits the products cannot overflow.
    const qint64 wanted = qMin(10 * fs, qMax(4 * qint64(points), 2 * fs));
    return int(qMin<qint64>(qMax<qint64>(4096, wanted), std::numeric_limits<int>::max() / 2));
}

void StereoHistoryRing::rebuild(int sampleRate, int points) {
    const int size = capacityFor(sampleRate, points);
    leftRing.fill(0.0f, size);
    rightRing.fill(0.0f, size);
    clear();
}

// Old samples stay in the rings; only the position and the flag start over.
void StereoHistoryRing::clear() {
    writePos = 0;
    wrapped = false;
}

bool StereoHistoryRing::append(const QVector<float>& interleavedStereo, int frames) {
    const int size = capacity();
    if (frames <= 0 || size == 0 || interleavedStereo.size() / 2 < frames)
        return false;
    const int n = qMin(size, frames);
    // Skips the frames that this same block would overwrite.
    const float* in = interleavedStereo.constData() + 2 * (frames - n);
    float* l = leftRing.data();
    float* r = rightRing.data();
    for (int i = 0; i < n; ++i) {
        l[writePos] = finiteOrZero(in[2 * i]);
        r[writePos] = finiteOrZero(in[2 * i + 1]);
        if (++writePos == size) {
            writePos = 0;
            wrapped = true;
        }
    }
    if (n == size)
        wrapped = true;
    return true;
}
