#pragma once

#include <cstddef>
#include <QMutex>
#include <vector>

// Circular float buffer feeding the frame analysis. Every access takes the
// mutex, so samples could be pushed from another thread than the one that
// analyses them.
class SampleRing {
public:
    explicit SampleRing(std::size_t capacity);

    void push(const float* samples, std::size_t count);
    void clear();
    // Copies the newest `count` samples, oldest first. False, and nothing
    // copied, when the ring holds fewer.
    bool copyNewest(float* destination, std::size_t count) const;

    std::size_t capacity() const { return samples.size(); }
    std::size_t size() const;

private:
    mutable QMutex mutex;
    std::vector<float> samples;
    std::size_t head = 0;  // next write position
    std::size_t count = 0; // valid samples, saturating at the capacity
};
