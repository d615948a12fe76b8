#pragma once

#include "frg/graphedge.h"
#include "frg/graphnode.h"

#include <deque>
#include <QColor>
#include <vector>

// Interleaved vertex arrays for drawing a graph: nodes as
// x, y, z, r, g, b, a, size (32 bytes) and edges as two x, y, z, r, g, b, a
// vertices (28 bytes each).
struct GraphGeometry {
    static constexpr int nodeStride = 8;
    static constexpr int edgeStride = 7;

    std::vector<float> nodeVertices;
    std::vector<float> edgeVertices;

    // One colour per node, in node order.
    void build(const std::deque<GraphNode>& nodes, const std::vector<GraphEdge>& edges,
               const std::vector<QColor>& colors);
    void clear();

    int nodeVertexCount() const { return static_cast<int>(nodeVertices.size()) / nodeStride; }
    int edgeVertexCount() const { return static_cast<int>(edgeVertices.size()) / edgeStride; }

    // Point size in pixels, 4 to 22, growing with the frame's loudness.
    static float pointSize(float rms);
    // Edge opacity from its weight, within 0.02 .. 0.45.
    static float edgeAlpha(float weight);
};
