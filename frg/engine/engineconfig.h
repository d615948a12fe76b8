#pragma once

#include "audio/core/samplerate.h"

#include <utility>
#include <vector>

// One analysis band of the band-energy features, in Hz.
using FrequencyBand = std::pair<float, float>;

// Parameters of the recurrence analysis. The view fills one and hands it to
// the engine before every snapshot.
struct EngineConfig {
    int sampleRate = SampleRate::fallback;
    // Frames per second of audio; the view derives the hop from it.
    int pointsPerSecond = 60;
    int frameSize = 2048;
    // Transform length; a frame is zero-padded to it, so frameSize <= fftSize.
    int fftSize = 2048;
    // First-order pre-emphasis coefficient; 0 switches it off.
    float preEmphasis = 0.0f;
    std::vector<FrequencyBand> bands = defaultBands();
    int melBands = 26;
    int mfccCount = 13;
    float melMinHz = 50.0f;
    // Lowered to the Nyquist frequency when above it.
    float melMaxHz = 8000.0f;
    // Flux counts only increases of magnitude.
    bool rectifiedFlux = true;
    // Nodes older than this (relative to the newest) are dropped.
    float historySeconds = 20.0f;
    int k = 12;
    float maxEdgeDistance = 1e9f;

    // Ten 600 Hz bands from 2 to 8 kHz.
    static std::vector<FrequencyBand> defaultBands();
};
