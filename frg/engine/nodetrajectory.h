#pragma once

#include "frg/engine/framefeatures.h"

#include <QVector3D>

// Places successive frames on a phase trajectory: louder frames orbit wider,
// the centroid and the flux drive the phases, and the dominant band shifts the
// point along the x/y diagonal. The placement ignores feature distances.
class NodeTrajectory {
public:
    QVector3D place(const FrameFeatures& features);
    void reset();

private:
    float phase1 = 0.0f;
    float phase2 = 0.0f;
    float phase3 = 0.0f;
};
