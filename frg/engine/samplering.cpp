/*
 * Stores the latest samples in a fixed ring: push overwrites the oldest ones at head, and
 * copyNewest reads back from head without consuming anything.
 */
#include "frg/engine/samplering.h"

#include <algorithm>
#include <QMutexLocker>

SampleRing::SampleRing(std::size_t capacity) : samples(capacity, 0.0f) {}

void SampleRing::push(const float* input, std::size_t n) {
    QMutexLocker lock(&mutex);
    const std::size_t cap = samples.size();
    if (cap == 0 || input == nullptr)
        return;
    // Only the last `cap` samples of a long push can survive.
    if (n > cap) {
        // Skips the oldest input: 10 samples into a ring of 8 drop the first 2.
        input += n - cap;
        n = cap;
    }
    for (std::size_t i = 0; i < n; ++i) {
        samples[head] = input[i];
        head = (head + 1) % cap;
    }
    count = std::min(cap, count + n);
}

void SampleRing::clear() {
    QMutexLocker lock(&mutex);
    std::fill(samples.begin(), samples.end(), 0.0f);
    head = 0;
    count = 0;
}

bool SampleRing::copyNewest(float* destination, std::size_t n) const {
    QMutexLocker lock(&mutex);
    const std::size_t cap = samples.size();
    if (n > count || cap == 0)
        return false;
    // Adding cap first keeps the unsigned subtraction from wrapping below zero: head 2, n 5 and
    // cap 8 start at 5 and read 5, 6, 7, 0, 1.
    std::size_t index = (head + cap - n) % cap;
    for (std::size_t i = 0; i < n; ++i) {
        destination[i] = samples[index];
        index = (index + 1) % cap;
    }
    return true;
}

std::size_t SampleRing::size() const {
    QMutexLocker lock(&mutex);
    return count;
}
