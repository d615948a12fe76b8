/*
 * Reduces one power spectrum to a handful of features and packs them into a unit-length vector.
 * The constructor precomputes the band ranges, the mel filters and the DCT matrix from the
 * configuration, so the per-frame work is mostly sums and two matrix products. analyse() fills a
 * FrameFeatures, and featureVector() then turns that into the vector used for comparing frames.
 * The only state that changes between frames is the previous magnitude spectrum, so analyse() has
 * to be called once per frame and in time order.
 */
#include "frg/engine/featureextractor.h"

#include <algorithm>
#include <cmath>
#include <QtMath>

namespace {

double hzToMel(double hz) {
    return 2595.0 * std::log10(1.0 + hz / 700.0);
}
double melToHz(double mel) {
    return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0);
}

// Floor for logarithms and divisors. It keeps the log of an empty mel band finite, at about -27.6,
// and marks sums and norms too small to divide by.
constexpr float tiny = 1e-12f;

} // namespace

FeatureExtractor::FeatureExtractor(const EngineConfig& config)
    : cfg(config), bins(config.fftSize / 2 + 1),
      nyquistHz(static_cast<float>(config.sampleRate) * 0.5f),
      dimension(static_cast<int>(config.bands.size()) + config.mfccCount + 3) {
    // This has to come before the build calls, because buildMelFilterbank() reads the limit from
    // cfg.
    cfg.melMaxHz = std::min(cfg.melMaxHz, nyquistHz);
    previousMagnitude = Eigen::VectorXf::Zero(bins);
    buildBandRanges();
    buildMelFilterbank();
    buildDct();
}

void FeatureExtractor::buildBandRanges() {
    const double m = cfg.fftSize;
    const double rate = cfg.sampleRate;
    for (const FrequencyBand& band : cfg.bands) {
        // Converts Hz to bins by rounding down. At 48000 Hz with 2048 points, the band 2000 to
        // 2600 Hz becomes bins 85 to 110. Both ends are inclusive, so a following band that starts
        // at 2600 Hz shares bin 110.
        int first = static_cast<int>(std::floor(m * band.first / rate));
        int last = static_cast<int>(std::floor(m * band.second / rate));
        first = std::clamp(first, 0, bins - 1);
        last = std::clamp(last, 0, bins - 1);
        // A band given with its ends reversed is turned round, which keeps the segment length in
        // bandEnergiesOf() at one bin or more.
        if (first > last)
            std::swap(first, last);
        bandRanges.emplace_back(first, last);
    }
}

void FeatureExtractor::buildMelFilterbank() {
    const int bands = cfg.melBands;
    const double melLow = hzToMel(cfg.melMinHz);
    const double melHigh = hzToMel(cfg.melMaxHz);
    // The points are evenly spaced in mel, from melLow at i = 0 to melHigh at i = bands + 1.
    // Filter j rises from point j to point j + 1 and falls to point j + 2, so neighbouring filters
    // overlap and two extra points are needed.
    for (int i = 0; i < bands + 2; ++i) {
        const double mel = melLow + i * (melHigh - melLow) / (bands + 1);
        const int bin = static_cast<int>(cfg.fftSize * melToHz(mel) / cfg.sampleRate);
        melPoints.push_back(std::clamp(bin, 0, bins - 1));
    }
    melFilters = Eigen::MatrixXf::Zero(bands, bins);
    for (int j = 0; j < bands; ++j) {
        const int lo = melPoints[static_cast<size_t>(j)];
        int centre = melPoints[static_cast<size_t>(j) + 1];
        int hi = melPoints[static_cast<size_t>(j) + 2];
        // At low frequencies neighbouring points can round to the same bin. With lo = centre = 5
        // and hi = 6, centre moves to 6 and hi to 7, which leaves a filter with weight 1 on bin 6
        // alone.
        if (centre == lo)
            centre = std::min(lo + 1, bins - 1);
        if (hi == centre)
            hi = std::min(centre + 1, bins - 1);
        // The rising side stops before centre, and the falling side supplies the peak of 1 there.
        // Neither loop runs when its width is zero, so neither divides by zero.
        for (int b = lo; b < centre; ++b)
            melFilters(j, b) = static_cast<float>(b - lo) / static_cast<float>(centre - lo);
        for (int b = centre; b < hi; ++b)
            melFilters(j, b) = static_cast<float>(hi - b) / static_cast<float>(hi - centre);
        // Unit sum rather than unit peak, so narrow low filters are not
        // drowned by wide high ones.
        const float sum = melFilters.row(j).sum();
        // A filter without any weight stays zero, and its output is later raised to tiny before
        // the logarithm.
        if (sum > tiny)
            melFilters.row(j) /= sum;
    }
}

void FeatureExtractor::buildDct() {
    const int bands = cfg.melBands;
    dct = Eigen::MatrixXf::Zero(cfg.mfccCount, bands);
    for (int i = 0; i < cfg.mfccCount; ++i) {
        // Row 0 is constant and needs the smaller factor to have unit length like the other rows.
        // With 26 bands each of its entries is about 0.196.
        const double scale = std::sqrt((i == 0 ? 1.0 : 2.0) / bands);
        for (int j = 0; j < bands; ++j)
            dct(i, j) = static_cast<float>(scale * std::cos(M_PI * i * (j + 0.5) / bands));
    }
}

float FeatureExtractor::centroidOf(const Eigen::VectorXf& power) const {
    double total = 0.0;
    double weighted = 0.0;
    const double binHz = static_cast<double>(cfg.sampleRate) / cfg.fftSize;
    for (int b = 0; b < power.size(); ++b) {
        total += power[b];
        weighted += b * binHz * power[b];
    }
    // A silent frame has no mean frequency and reports 0. Otherwise, power in bin 512 alone of a
    // 2048-point transform lies at a quarter of the sample rate and gives 0.5.
    if (total <= 1e-12)
        return 0.0f;
    return std::clamp(static_cast<float>(weighted / total / nyquistHz), 0.0f, 1.0f);
}

float FeatureExtractor::fluxOf(const Eigen::VectorXf& magnitude) const {
    double sum = 0.0;
    for (int b = 0; b < magnitude.size(); ++b) {
        // The previous spectrum starts as zeros, so the flux of the first frame equals its total
        // power. If one bin falls from 3 to 1 while another rises from 1 to 3, the rectified flux
        // is 4 and the unrectified flux 8.
        float d = magnitude[b] - previousMagnitude[b];
        if (cfg.rectifiedFlux && d < 0.0f)
            d = 0.0f;
        sum += static_cast<double>(d) * d;
    }
    return static_cast<float>(sum);
}

std::vector<float> FeatureExtractor::bandEnergiesOf(const Eigen::VectorXf& power) const {
    std::vector<float> energies;
    double total = 0.0;
    for (const auto& range : bandRanges) {
        // Both bin numbers are inclusive, hence the + 1.
        const float energy = power.segment(range.first, range.second - range.first + 1).sum();
        energies.push_back(energy);
        total += energy;
    }
    // For a near-silent frame the raw energies are kept, as dividing by such a small total would
    // only magnify noise.
    if (total > 1e-12) {
        for (float& e : energies)
            e = static_cast<float>(e / total);
    }
    return energies;
}

FrameFeatures FeatureExtractor::analyse(const Eigen::VectorXf& power, float rms) {
    FrameFeatures features;
    features.rms = rms;
    const Eigen::VectorXf magnitude = power.cwiseSqrt();
    features.centroid = centroidOf(power);
    features.flux = fluxOf(magnitude);
    // Stored only after fluxOf() has compared against the old spectrum. Done earlier, the flux
    // would come out as zero for every frame.
    previousMagnitude = magnitude;
    features.bandEnergy = bandEnergiesOf(power);
    const Eigen::VectorXf logMel = (melFilters * power).cwiseMax(tiny).array().log().matrix();
    const Eigen::VectorXf mfcc = dct * logMel;
    features.mfcc.assign(mfcc.data(), mfcc.data() + mfcc.size());
    return features;
}

// The layout is loudness, centroid, flux, band energies, then MFCCs, which with ten bands and 13
// coefficients makes 26 entries. Entries that the features do not supply stay zero, so the length
// always matches featureDim().
Eigen::VectorXf FeatureExtractor::featureVector(const FrameFeatures& features) const {
    Eigen::VectorXf v = Eigen::VectorXf::Zero(dimension);
    int i = 0;
    // The square roots lift small values, for example 0.04 to 0.2, and the factor 0.1 on the MFCCs
    // below keeps them from outweighing the rest once the vector is normalised.
    v[i++] = std::sqrt(std::max(features.rms, 0.0f));
    v[i++] = features.centroid;
    v[i++] = std::sqrt(std::max(features.flux, 0.0f));
    for (size_t b = 0; b < features.bandEnergy.size() && i < dimension; ++b)
        v[i++] = features.bandEnergy[b];
    for (size_t c = 0; c < features.mfcc.size() && i < dimension; ++c)
        v[i++] = features.mfcc[c] * 0.1f;
    // With unit length, two vectors are at most 2 apart. An all-zero vector is returned as it is.
    const float norm = v.norm();
    if (norm > tiny)
        v /= norm;
    return v;
}
