/*
 * Replays a recorded window through the engine as overlapping or adjoining frames: one full frame
 * first, then one hop of new samples before each further frame.
 */
#include "frg/engine/snapshotframing.h"

#include "frg/engine/featurerecurrencegraphengine.h"
#include "audio/core/samplerate.h"

#include <cmath>

int SnapshotFraming::hop(int sampleRate, int pointsPerSecond) {
    if (pointsPerSecond < 1)
        return 1;
    // Halves round away from zero: 44100 / 200 = 220.5 gives a hop of 221.
    const long h = std::lround(static_cast<double>(sampleRate) / pointsPerSecond);
    return h < 1 ? 1 : static_cast<int>(h);
}

int SnapshotFraming::analyse(FeatureRecurrenceGraphEngine& engine, const EngineConfig& config,
                             const QVector<float>& mono) {
    const int count = mono.size();
    const int n = config.frameSize;
    if (count < n || n <= 0)
        return 0;
    engine.configure(config);
    engine.clearSamples();
    const int rate = SampleRate::effective(config.sampleRate);
    const int step = hop(rate, config.pointsPerSecond);
    // The running time accumulates in float32, like the frames' own clock.
    const float dt = static_cast<float>(static_cast<double>(step) / rate);
    const float* samples = mono.constData();
    engine.pushSamples(samples, static_cast<size_t>(n));
    engine.addFrame(0.0f);
    int frames = 1;
    float t = 0.0f;
    // With 10 samples, a frame of 4 and a hop of 3, frames end at 4, 7 and 10. A remainder shorter
    // than a hop is not pushed.
    for (long j = 1; n + j * step <= count; ++j) {
        engine.pushSamples(samples + n + (j - 1) * step, static_cast<size_t>(step));
        t += dt;
        engine.addFrame(t);
        ++frames;
    }
    return frames;
}
