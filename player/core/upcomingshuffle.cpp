/*
 * Seeds a new generator with one number from the random device.
 */
#include "player/core/upcomingshuffle.h"

std::mt19937 freshShuffleGenerator() {
    std::random_device device;
    return std::mt19937(device());
}
