#pragma once

#include "scope/analysis/kweightingfilter.h"
#include "audio/core/samplerate.h"

#include <QVector>

// K-weighted stereo power in 100 ms blocks and the short-term loudness over
// the last 3 s of blocks. Block boundaries follow the audio, not the sizes of
// the pieces it arrives in.
class ShortTermLoudnessMeter {
public:
    static constexpr int blockMilliseconds = 100;
    static constexpr float windowSeconds = 3.0f;
    static constexpr float silenceLufs = -120.0f;

    explicit ShortTermLoudnessMeter(int sampleRate = SampleRate::fallback);

    // Starts over at the given rate (0 or less means 48000 Hz).
    void configure(int sampleRate);

    // Filters and measures interleaved stereo frames; blockDone() runs after
    // every completed block, when shortTermLufs() holds the new value.
    template <typename BlockDone>
    void process(const float* interleavedStereo, int frames, BlockDone&& blockDone);

    int sampleRate() const { return rate; }
    int blockSamples() const { return samplesPerBlock; }
    int windowBlocks() const { return blockPowers.size(); }
    bool isNominalRate() const { return nominalRate; }
    bool windowFull() const { return full; }
    float shortTermLufs() const { return shortTerm; }

private:
    void finishBlock();

    int rate = SampleRate::fallback;
    bool nominalRate = true;
    KWeightingFilter leftFilter;
    KWeightingFilter rightFilter;
    int samplesPerBlock = 4800;
    int blockCount = 0;
    double leftSum = 0.0;
    double rightSum = 0.0;
    QVector<double> blockPowers;
    int ringPosition = 0;
    int blocksStored = 0;
    bool full = false;
    double ringSum = 0.0;
    float shortTerm = silenceLufs;
};

template <typename BlockDone>
void ShortTermLoudnessMeter::process(const float* interleavedStereo, int frames,
                                     BlockDone&& blockDone) {
    int done = 0;
    while (done < frames) {
        // Work on local copies so the filter state stays in registers.
        const int run = qMin(frames - done, samplesPerBlock - blockCount);
        KWeightingFilter left = leftFilter;
        KWeightingFilter right = rightFilter;
        double sumL = leftSum;
        double sumR = rightSum;
        const float* in = interleavedStereo + 2 * done;
        for (int i = 0; i < run; ++i) {
            const float yl = left.process(in[2 * i]);
            const float yr = right.process(in[2 * i + 1]);
            sumL += double(yl) * double(yl);
            sumR += double(yr) * double(yr);
        }
        leftFilter = left;
        rightFilter = right;
        leftSum = sumL;
        rightSum = sumR;
        blockCount += run;
        done += run;
        if (blockCount == samplesPerBlock) {
            finishBlock();
            blockDone();
        }
    }
}
