#pragma once

#include <vector>

// What the analysis finds in one frame.
struct FrameFeatures {
    float rms = 0.0f;              // after pre-emphasis, before the window
    float centroid = 0.0f;         // power-weighted mean frequency / Nyquist, 0..1
    float flux = 0.0f;             // sum of squared (rectified) magnitude increases
    std::vector<float> bandEnergy; // one per band, scaled to sum 1
    std::vector<float> mfcc;
};
