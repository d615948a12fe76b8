/*
 * Flattens nodes, edges and colours into two float arrays ready for drawing. build() starts from
 * empty arrays each time, writes one vertex per coloured node and two per edge, and takes size and
 * opacity from pointSize() and edgeAlpha(). The order of the floats written must follow the vertex
 * structs.
 */
#include "frg/engine/graphgeometry.h"

#include <algorithm>

float GraphGeometry::pointSize(float rms) {
    return std::min(12.0f * rms, 1.0f) * 18.0f + 4.0f;
}

// A weight of 1 gives 0.1225, and weights below about 0.163 end at the floor of 0.02, so weak
// edges stay faintly visible.
float GraphGeometry::edgeAlpha(float weight) {
    return std::max(std::min(weight * 0.35f * 0.35f, 0.45f), 0.02f);
}

void GraphGeometry::clear() {
    nodeVertices.clear();
    edgeVertices.clear();
}

void GraphGeometry::build(const std::deque<GraphNode>& nodes, const std::vector<GraphEdge>& edges,
                          const std::vector<QColor>& colors) {
    clear();
    // Nodes without a matching colour are left out, which keeps both lookups below within bounds.
    const int n = static_cast<int>(std::min(nodes.size(), colors.size()));
    nodeVertices.reserve(static_cast<size_t>(n) * nodeStride);
    for (int i = 0; i < n; ++i) {
        const GraphNode& node = nodes[static_cast<size_t>(i)];
        const QColor& c = colors[static_cast<size_t>(i)];
        nodeVertices.insert(nodeVertices.end(),
                            {node.position.x(), node.position.y(), node.position.z(),
                             static_cast<float>(c.redF()), static_cast<float>(c.greenF()),
                             static_cast<float>(c.blueF()), 1.0f, pointSize(node.rms)});
    }
    edgeVertices.reserve(edges.size() * 2 * edgeStride);
    for (const GraphEdge& e : edges) {
        // Skips an edge when either end was not drawn, since its colour or position could not be
        // looked up.
        if (e.a < 0 || e.b < 0 || e.a >= n || e.b >= n)
            continue;
        const QColor& ca = colors[static_cast<size_t>(e.a)];
        const QColor& cb = colors[static_cast<size_t>(e.b)];
        // Both ends get the mean of the two node colours, so an edge has one uniform colour along
        // its length.
        const float r = static_cast<float>((ca.redF() + cb.redF()) * 0.5);
        const float g = static_cast<float>((ca.greenF() + cb.greenF()) * 0.5);
        const float b = static_cast<float>((ca.blueF() + cb.blueF()) * 0.5);
        const float alpha = edgeAlpha(e.weight);
        for (const int end : {e.a, e.b}) {
            const QVector3D& p = nodes[static_cast<size_t>(end)].position;
            edgeVertices.insert(edgeVertices.end(), {p.x(), p.y(), p.z(), r, g, b, alpha});
        }
    }
}
