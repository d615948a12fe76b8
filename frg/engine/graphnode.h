#pragma once

#include <QVector3D>
#include <vector>

// One analysed frame of a snapshot, placed in the scene.
struct GraphNode {
    QVector3D position;
    float time = 0.0f; // seconds since the first frame of the snapshot
    float rms = 0.0f;
    float centroid = 0.0f; // 0..1 of the Nyquist frequency
    float flux = 0.0f;
    std::vector<float> bandEnergy;
    std::vector<float> mfcc;
    std::vector<float> feature; // unit-length feature vector
};
