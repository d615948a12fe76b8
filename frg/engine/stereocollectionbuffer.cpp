/*
 * Records stereo audio into two parallel rings that share one write position. feed overwrites the
 * oldest frames and mono copies the latest ones out, leaving the rings unchanged, so the channel
 * choice can wait until then.
 */
#include "frg/engine/stereocollectionbuffer.h"

#include "audio/core/channelselection.h"
#include "audio/core/samplerate.h"

#include <cmath>

void StereoCollectionBuffer::resize(int sampleRate, double seconds) {
    const int rate = SampleRate::effective(sampleRate);
    const int frames = static_cast<int>(std::lround(rate * seconds));
    // One second at 48000 gives 48000 frames, while 0.05 seconds would give 2400 and is raised to
    // 4096.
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
    // Each frame takes two floats, so an array too short for the stated count is dropped whole.
    // The size test also keeps a released buffer from reaching the modulo by zero.
    if (frames <= 0 || size <= 0 || interleavedStereo.size() < 2 * frames)
        return;
    const float* in = interleavedStereo.constData();
    float* l = left.data();
    float* r = right.data();
    for (int i = 0; i < frames; ++i) {
        l[position] = in[2 * i];
        r[position] = in[2 * i + 1];
        position = (position + 1) % size;
        // Back at slot 0 means that every slot has been written once, so filled() reports the
        // capacity from here on.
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
    // With size 4096, position 100 and count 300 this is -200, which becomes 3896. Before the
    // first wrap those slots still hold the zeros from resize, so asking for more than was fed
    // gives leading silence.
    int index = position - count;
    if (index < 0)
        index += size;
    // The recurrence graph listens to the mid signal unless left, right or
    // side is chosen, where the other views fall back to the left channel.
    const bool named = source == ChannelSelection::Left || source == ChannelSelection::Right ||
                       source == ChannelSelection::Side;
    const int code = named ? source : ChannelSelection::Mid;
    for (int i = 0; i < count; ++i) {
        const int at = (index + i) % size;
        out[i] = ChannelSelection::select(code, left[at], right[at]);
    }
    return out;
}
