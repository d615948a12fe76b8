/*
 * Keeps the latest stereo audio in two equal-length rings, one per channel, that share one write
 * position. feed() overwrites the oldest frames once the rings are full, and mono() reads the
 * newest ones back in time order, mixed to one channel. resize() must come before either, since
 * without capacity feeds are ignored and reads come back empty.
 */
#include "frg/stereocollectionbuffer.h"

#include <cmath>

void StereoCollectionBuffer::resize(int sampleRate, double seconds) {
    const int rate = sampleRate < 1 ? 48000 : sampleRate;
    const int frames = static_cast<int>(std::lround(rate * seconds));
    const int size = frames < 4096 ? 4096 : frames;
    left = QVector<float>(size, 0.0f);
    right = QVector<float>(size, 0.0f);
    position = 0;
    wrapped = false;
}

void StereoCollectionBuffer::release() {
    left = QVector<float>();
    right = QVector<float>();
    position = 0;
    wrapped = false;
}

void StereoCollectionBuffer::feed(const QVector<float>& interleavedStereo, int frames) {
    const int size = capacity();
    if (frames <= 0 || size <= 0 || interleavedStereo.size() < 2 * frames)
        return;
    const float* in = interleavedStereo.constData();
    float* l = left.data();
    float* r = right.data();
    for (int i = 0; i < frames; ++i) {
        l[position] = in[2 * i];
        r[position] = in[2 * i + 1];
        position = (position + 1) % size;
        if (position == 0)
            wrapped = true;
    }
}

QVector<float> StereoCollectionBuffer::mono(int count, int source) const {
    const int size = capacity();
    QVector<float> out;
    if (size <= 0 || count <= 0)
        return out;
    count = qMin(count, size);
    out.resize(count);
    // The newest count frames end just before position, so a start below zero wraps: with size
    // 4096, position 100 and count 300, -200 becomes 3896. Slots not yet written read as silence.
    int index = position - count;
    if (index < 0)
        index += size;
    for (int i = 0; i < count; ++i) {
        const int at = (index + i) % size;
        const float l = std::isfinite(left[at]) ? left[at] : 0.0f;
        const float r = std::isfinite(right[at]) ? right[at] : 0.0f;
        switch (source) {
        case 0:
            out[i] = l;
            break;
        case 1:
            out[i] = r;
            break;
        case 3:
            out[i] = (l - r) * 0.5f;
            break;
        default:
            out[i] = (l + r) * 0.5f;
            break;
        }
    }
    return out;
}
