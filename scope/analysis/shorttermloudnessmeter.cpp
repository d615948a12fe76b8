/*
 * Keeps a ring of block powers and turns their mean into a loudness value. process() adds up
 * filtered squares per channel and calls finishBlock() at each block boundary, which moves the
 * sums into the ring and clears them for the next block.
 */
#include "scope/analysis/shorttermloudnessmeter.h"

#include "audio/core/samplerate.h"

#include <cmath>
#include <QtMath>

ShortTermLoudnessMeter::ShortTermLoudnessMeter(int sampleRate) {
    configure(sampleRate);
}

void ShortTermLoudnessMeter::configure(int sampleRate) {
    rate = SampleRate::effective(sampleRate);
    samplesPerBlock = qMax(32, qRound(0.001 * blockMilliseconds * rate));
    const int blocks = qRound(windowSeconds / (blockMilliseconds / 1000.0f));
    blockPowers.fill(0.0, blocks);
    ringPosition = 0;
    blocksStored = 0;
    full = false;
    ringSum = 0.0;
    blockCount = 0;
    leftSum = rightSum = 0.0;
    shortTerm = silenceLufs;
    nominalRate = rate == 48000;
    leftFilter.configure();
    rightFilter.configure();
}

void ShortTermLoudnessMeter::finishBlock() {
    const double power = leftSum / samplesPerBlock + rightSum / samplesPerBlock;
    leftSum = rightSum = 0.0;
    blockCount = 0;

    // Once the ring has wrapped, the slot holds the oldest block, which must leave the running sum
    // before being overwritten.
    if (full)
        ringSum -= blockPowers[ringPosition];
    blockPowers[ringPosition] = power;
    ringSum += power;
    blocksStored = qMin(blocksStored + 1, blockPowers.size());
    if (++ringPosition == blockPowers.size()) {
        ringPosition = 0;
        full = true;
    }
    // Until the window is full, the mean covers just the blocks stored so far, so early readings
    // are not diluted by empty slots.
    const int divisor = full ? blockPowers.size() : qMax(1, blocksStored);
    shortTerm = float(10.0 * std::log10(qMax(1e-20, ringSum / divisor)) - 0.691);
}
