#pragma once

#include <QVector>

class FeatureRecurrenceGraphEngine;
struct EngineConfig;

// Feeds a mono window into the engine hop by hop, one frame per hop.
namespace SnapshotFraming {

// Samples between frames: rate / points per second, rounded, at least 1.
int hop(int sampleRate, int pointsPerSecond);

// Configures the engine for the window (the caller has filled sampleRate,
// pointsPerSecond and historySeconds), clears its samples and analyses every
// complete frame of `mono`. Returns the number of frames, 0 when the window
// is shorter than one frame (then the engine is left untouched).
int analyse(FeatureRecurrenceGraphEngine& engine, const EngineConfig& config,
            const QVector<float>& mono);

} // namespace SnapshotFraming
