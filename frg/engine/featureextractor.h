#pragma once

#include "frg/engine/engineconfig.h"
#include "frg/engine/framefeatures.h"

#include <Eigen/Dense>
#include <utility>
#include <vector>

// Turns power spectra into frame features and unit-length feature vectors:
// centroid, flux, band energies and MFCCs from a unit-sum mel filterbank and
// an orthonormal DCT-II. Keeps the previous magnitude spectrum for the flux.
class FeatureExtractor {
public:
    explicit FeatureExtractor(const EngineConfig& config);

    // rms is measured on the time-domain frame by the caller.
    FrameFeatures analyse(const Eigen::VectorXf& power, float rms);
    Eigen::VectorXf featureVector(const FrameFeatures& features) const;

    int featureDim() const { return dimension; }
    int binCount() const { return bins; }
    float nyquist() const { return nyquistHz; }
    const EngineConfig& config() const { return cfg; }
    const Eigen::MatrixXf& melFilterbank() const { return melFilters; }
    const Eigen::MatrixXf& dctMatrix() const { return dct; }
    // The melBands + 2 bin positions the triangular filters are built on.
    const std::vector<int>& melPointBins() const { return melPoints; }
    // First and last bin (inclusive) of each band.
    const std::vector<std::pair<int, int>>& bandBins() const { return bandRanges; }

private:
    void buildBandRanges();
    void buildMelFilterbank();
    void buildDct();
    float centroidOf(const Eigen::VectorXf& power) const;
    float fluxOf(const Eigen::VectorXf& magnitude) const;
    std::vector<float> bandEnergiesOf(const Eigen::VectorXf& power) const;

    EngineConfig cfg;
    int bins;
    float nyquistHz;
    int dimension;
    std::vector<int> melPoints;
    std::vector<std::pair<int, int>> bandRanges;
    Eigen::MatrixXf melFilters;
    Eigen::MatrixXf dct;
    Eigen::VectorXf previousMagnitude;
};
