#pragma once

#include "frg/engine/graphedge.h"
#include "frg/engine/graphnode.h"

#include <deque>
#include <QColor>
#include <vector>

// One point of the node array as the point shader reads it.
struct GraphNodeVertex {
    float position[3];
    float color[4];
    float size;
};

// One end of an edge as the line shader reads it.
struct GraphEdgeVertex {
    float position[3];
    float color[4];
};

// Interleaved vertex arrays for drawing a graph, in the layout of the vertex
// structs above: a node per GraphNodeVertex, an edge as two GraphEdgeVertex.
// The arrays hold plain floats, so the structs must have no padding.
struct GraphGeometry {
    static constexpr int nodeStride = static_cast<int>(sizeof(GraphNodeVertex) / sizeof(float));
    static constexpr int edgeStride = static_cast<int>(sizeof(GraphEdgeVertex) / sizeof(float));
    static_assert(sizeof(GraphNodeVertex) == 8 * sizeof(float), "node vertices are padded");
    static_assert(sizeof(GraphEdgeVertex) == 7 * sizeof(float), "edge vertices are padded");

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
