/*
 * Links nodes whose feature vectors lie close together. Each build copies the features into the
 * cloud, rebuilds the tree over them, queries it once per node and then merges the links found
 * from both ends.
 */
#include "frg/engine/recurrenceknn.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t leafSize = 10;

} // namespace

RecurrenceKnn::RecurrenceKnn(int dimension) {
    cloud.dimension = dimension;
    // nanoflann builds the tree in the constructor (single-threaded).
    index = std::make_unique<Index>(dimension, cloud,
                                    nanoflann::KDTreeSingleIndexAdaptorParams(
                                        leafSize, nanoflann::KDTreeSingleIndexAdaptorFlags::None));
}

std::vector<GraphEdge> RecurrenceKnn::build(const std::deque<GraphNode>& nodes, int k,
                                            float maxDistance) {
    std::vector<GraphEdge> edges;
    const int n = static_cast<int>(nodes.size());
    // A node is not its own neighbour, so at most n - 1 remain; fewer than two nodes or a k below
    // 1 gives no edges.
    const int neighbours = std::min(k, n - 1);
    if (neighbours <= 0)
        return edges;

    cloud.points.clear();
    cloud.points.reserve(nodes.size());
    for (const GraphNode& node : nodes)
        cloud.points.push_back(node.feature);
    // The tree stores indices into the cloud, so it has to be rebuilt after the refill and before
    // the first query.
    index->buildIndex();

    // One slot more than wanted, because the query point is itself in the tree and normally comes
    // back at distance 0.
    const size_t capacity = static_cast<size_t>(neighbours) + 1;
    std::vector<uint32_t> found(capacity);
    std::vector<float> squaredDistances(capacity);
    edges.reserve(static_cast<size_t>(n) * static_cast<size_t>(neighbours));
    for (int i = 0; i < n; ++i) {
        nanoflann::KNNResultSet<float, uint32_t> result(capacity);
        result.init(found.data(), squaredDistances.data());
        index->findNeighbors(result, cloud.points[static_cast<size_t>(i)].data(),
                             nanoflann::SearchParams());
        int taken = 0;
        // Among many identical vectors the node itself may be missing from the results, so the
        // count of taken neighbours sets the limit.
        for (size_t r = 0; r < result.size() && taken < neighbours; ++r) {
            const int j = static_cast<int>(found[r]);
            if (j == i)
                continue;
            const float d = std::sqrt(std::max(squaredDistances[r], 0.0f));
            // Results come in ascending distance, so the first one too far ends the search.
            if (d > maxDistance)
                break;
            // Smaller index first, so a link found from either end gives the same pair. The weight
            // is 1 at distance 0 and 0.5 at distance 1.
            edges.push_back({std::min(i, j), std::max(i, j), 1.0f / (1.0f + d)});
            ++taken;
        }
    }
    std::sort(edges.begin(), edges.end(), [](const GraphEdge& x, const GraphEdge& y) {
        return x.a != y.a ? x.a < y.a : x.b < y.b;
    });
    // unique drops only adjacent repeats, which is why the edges are sorted first.
    edges.erase(std::unique(edges.begin(), edges.end(),
                            [](const GraphEdge& x, const GraphEdge& y) {
                                return x.a == y.a && x.b == y.b;
                            }),
                edges.end());
    return edges;
}
