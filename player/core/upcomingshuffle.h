#pragma once

#include <algorithm>
#include <QList>
#include <random>

// The shuffle of the queue's upcoming entries: a 32-bit Mersenne Twister with
// a fresh seed from the system's random device for every shuffle, and the
// standard library's uniform (Fisher-Yates) shuffle.
std::mt19937 freshShuffleGenerator();

template <typename T> void shuffleUniformly(QList<T>& items, std::mt19937& generator) {
    std::shuffle(items.begin(), items.end(), generator);
}
