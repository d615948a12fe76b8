#pragma once

#include <QVector>

// Two histograms of short-term loudness values over a fixed LUFS range: a
// display histogram that decays with every value added, and a cumulative one
// that never decays and yields the (ungated) 10th and 95th percentiles.
class LoudnessHistogram {
public:
    static constexpr float minimumLufs = -70.0f;
    static constexpr float maximumLufs = 5.0f;
    static constexpr float minimumBinWidth = 0.05f;
    static constexpr int statsInterval = 5;

    LoudnessHistogram();

    // Bin count for a width, computed in single precision like the bins.
    static int binCountFor(float binWidth);

    // Width at least 0.05 LU; both histograms restart empty.
    void setBinWidth(float width);
    float binWidth() const { return width; }
    int binCount() const { return displayBins.size(); }
    // Loudness that bin index stands for.
    float binLufs(int index) const { return minimumLufs + index * width; }
    // Bin a loudness value falls into; values outside the range land in the
    // first or last bin.
    int binFor(float lufs) const;

    void setDecay(float factor);
    float decay() const { return decayFactor; }

    // Both histograms to zero, percentiles to the whole range.
    void clear();
    // Adds one value to both histograms after decaying the display one.
    // Returns true when this value completed a statistics interval and the
    // percentiles were recomputed.
    bool add(float lufs);

    const QVector<float>& display() const { return displayBins; }
    const QVector<float>& cumulative() const { return cumulativeBins; }
    float p10() const { return p10Lufs; }
    float p95() const { return p95Lufs; }
    float spread() const { return spreadLu; }

private:
    void resetPercentiles();
    void updatePercentiles();
    float percentile(double share, double total) const;

    float width = 0.5f;
    float decayFactor = 0.985f;
    QVector<float> displayBins;
    QVector<float> cumulativeBins;
    float p10Lufs = minimumLufs;
    float p95Lufs = maximumLufs;
    float spreadLu = 0.0f;
    int statsCounter = 0;
};
