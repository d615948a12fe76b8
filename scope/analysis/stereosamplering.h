#pragma once

#include <QVector>

// Two equally long circular buffers holding the most recent left and right
// samples of a stereo stream. Writing never allocates; resizing clears.
class StereoSampleRing {
public:
    // Resizes both rings to capacity frames of silence and forgets what was
    // written (write position 0, not wrapped). A capacity of 0 empties them.
    void resize(int capacity);
    // Forgets what was written without touching the contents.
    void clearIndexes();
    // Writes the first min(frames, size / 2) frames of an interleaved block;
    // non-finite samples are stored as 0. Does nothing without capacity.
    void write(const QVector<float>& interleavedStereo, int frames);

    int capacity() const { return ringLeft.size(); }
    int writePosition() const { return writePos; }
    bool hasWrapped() const { return wrapped; }
    // Frames that hold written audio: the capacity once wrapped.
    int available() const { return wrapped ? capacity() : writePos; }
    // Ring index of the oldest of the newest count frames.
    int startOfNewest(int count) const;
    float left(int index) const { return ringLeft.at(index); }
    float right(int index) const { return ringRight.at(index); }

private:
    QVector<float> ringLeft;
    QVector<float> ringRight;
    int writePos = 0;
    bool wrapped = false;
};
