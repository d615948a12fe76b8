#pragma once

#include <QVector>

// Keeps the most recent window of stereo audio, circular, until a snapshot
// mixes it down to one channel.
class StereoCollectionBuffer {
public:
    // Capacity = rate x seconds, rounded, at least 4096 frames; empties the buffer.
    void resize(int sampleRate, double seconds);
    // Frees the storage: the buffer holds nothing (capacity 0) until resized.
    void release();
    void feed(const QVector<float>& interleavedStereo, int frames);
    // The `count` most recent frames, oldest first, mixed by a ChannelSelection
    // code (Left, Right, Side; anything else Mid); non-finite samples count as 0.
    QVector<float> mono(int count, int source) const;

    int capacity() const { return left.size(); }
    int writePosition() const { return position; }
    bool isFull() const { return wrapped; }
    int filled() const { return wrapped ? capacity() : position; }

private:
    QVector<float> left;
    QVector<float> right;
    int position = 0;
    bool wrapped = false;
};
