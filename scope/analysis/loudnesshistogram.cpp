/*
 * Counts loudness values in bins centred one width apart, starting at -70 LUFS. Each add feeds
 * both bin arrays, and every fifth one walks the cumulative array to refresh the percentiles, so
 * these lag by up to four values. Changing the width discards all counts.
 */
#include "scope/analysis/loudnesshistogram.h"

#include <cmath>
#include <QtGlobal>

LoudnessHistogram::LoudnessHistogram() {
    setBinWidth(width);
}

int LoudnessHistogram::binCountFor(float binWidth) {
    // Single precision on purpose: 75 / 0.05f is 1499.99998 in double but
    // rounds to 1500 in float, which gives the 1501 bins the display expects.
    const float steps = (maximumLufs - minimumLufs) / binWidth;
    return qMax(8, int(std::floor(steps)) + 1);
}

void LoudnessHistogram::setBinWidth(float binWidth) {
    width = qMax(minimumBinWidth, binWidth);
    const int bins = binCountFor(width);
    // fill with a size also resizes; both arrays need the same length because add uses one index
    // for both.
    displayBins.fill(0.0f, bins);
    cumulativeBins.fill(0.0f, bins);
    resetPercentiles();
}

int LoudnessHistogram::binFor(float lufs) const {
    const float v = qBound(minimumLufs, lufs, maximumLufs);
    // Rounds to the nearest centre, the inverse of binLufs: with 0.5 LU bins, -23 LUFS gives bin
    // 94, and binLufs(94) is -23.
    const int bin = int(std::lround((v - minimumLufs) / width));
    return qBound(0, bin, binCount() - 1);
}

void LoudnessHistogram::setDecay(float factor) {
    decayFactor = qBound(0.0f, factor, 1.0f);
}

void LoudnessHistogram::clear() {
    displayBins.fill(0.0f);
    cumulativeBins.fill(0.0f);
    resetPercentiles();
    statsCounter = 0;
}

bool LoudnessHistogram::add(float lufs) {
    // Decaying before the increment lets the new value count in full.
    for (float& bin : displayBins)
        bin *= decayFactor;
    const int bin = binFor(lufs);
    displayBins[bin] += 1.0f;
    cumulativeBins[bin] += 1.0f;
    if (++statsCounter < statsInterval)
        return false;
    statsCounter = 0;
    updatePercentiles();
    return true;
}

void LoudnessHistogram::resetPercentiles() {
    p10Lufs = minimumLufs;
    p95Lufs = maximumLufs;
    spreadLu = 0.0f;
}

void LoudnessHistogram::updatePercentiles() {
    double total = 0.0;
    for (float bin : cumulativeBins)
        total += bin;
    if (total <= 1e-9) {
        resetPercentiles();
        return;
    }
    p10Lufs = percentile(0.10, total);
    p95Lufs = percentile(0.95, total);
    spreadLu = qMax(0.0f, p95Lufs - p10Lufs);
}

float LoudnessHistogram::percentile(double share, double total) const {
    // With 10 values and a share of 0.95 the target is 9.5, so the bin holding the tenth smallest
    // is returned.
    const double target = share * total;
    double running = 0.0;
    for (int k = 0; k < cumulativeBins.size(); ++k) {
        running += cumulativeBins[k];
        if (running >= target)
            return binLufs(k);
    }
    return maximumLufs;
}
