#pragma once

#include <QVector>

// The last seconds of a stereo stream in two rings, left and right, sized
// for the vectorscope: enough for the points shown and a few seconds of audio.
class StereoHistoryRing {
public:
    // max(4096, min(10 s, max(4 * points, 2 s))) frames; a rate of 0 or less
    // means 48000 Hz.
    static int capacityFor(int sampleRate, int points);

    // Resizes both rings to silence and forgets what was written.
    void rebuild(int sampleRate, int points);
    // Forgets what was written; the contents stay but are no longer available.
    void clear();
    // Appends the newest min(capacity, frames) frames of an interleaved
    // block, non-finite samples as 0. Returns false (and changes nothing)
    // for an empty or short block or a ring without capacity.
    bool append(const QVector<float>& interleavedStereo, int frames);

    int capacity() const { return leftRing.size(); }
    int writePosition() const { return writePos; }
    bool hasWrapped() const { return wrapped; }
    int available() const { return wrapped ? capacity() : writePos; }
    const float* left() const { return leftRing.constData(); }
    const float* right() const { return rightRing.constData(); }

private:
    QVector<float> leftRing;
    QVector<float> rightRing;
    int writePos = 0;
    bool wrapped = false;
};
