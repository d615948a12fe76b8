/*
 * Turns a frame's features into a 3D point by advancing three accumulated phases and taking sines
 * of them, so a point depends on the frames placed since the last reset as well as on its own.
 */
#include "frg/engine/nodetrajectory.h"

#include <algorithm>
#include <cmath>

void NodeTrajectory::reset() {
    phase1 = 0.0f;
    phase2 = 0.0f;
    phase3 = 0.0f;
}

QVector3D NodeTrajectory::place(const FrameFeatures& f) {
    const float m = std::min(8.0f * f.rms, 1.0f);
    const float o = std::min(0.02f * f.flux, 1.0f);
    const float c = f.centroid;
    phase1 += 0.25f * c + 0.1f + 0.1f * m;
    phase2 += 0.2f * (1.0f - c) + 0.07f + 0.08f * m;
    phase3 += 0.3f * o + 0.05f + 0.06f * m;
    const float r = 1.0f + 2.5f * m;
    float x = r * std::sin(phase1);
    float y = r * std::sin(2.0f * c + phase2);
    const float z = r * std::sin(3.0f * o + phase3);
    if (!f.bandEnergy.empty()) {
        const auto dominant =
            std::max_element(f.bandEnergy.begin(), f.bandEnergy.end()) - f.bandEnergy.begin();
        // Band index scaled to 0 .. 1; the max avoids dividing by zero for a single band. With 5
        // bands and dominant 4, d is 1: x gains 0.175 and y loses 0.1.
        const float d = static_cast<float>(dominant) /
                        static_cast<float>(std::max<size_t>(f.bandEnergy.size() - 1, 1));
        x += (d - 0.5f) * 0.35f;
        y += (0.5f - d) * 0.2f;
    }
    return {x, y, z};
}
