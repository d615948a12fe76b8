#pragma once

#include "frg/engine/featurecloud.h"
#include "frg/engine/graphedge.h"
#include "frg/engine/graphnode.h"

#include <deque>
#include <memory>
#include <nanoflann.hpp>
#include <vector>

// The k-nearest-neighbour graph over the nodes' feature vectors, searched
// exactly with a nanoflann k-d tree (squared Euclidean metric).
class RecurrenceKnn {
public:
    using Index =
        nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, FeatureCloud>,
                                            FeatureCloud, -1, uint32_t>;

    // Builds the (empty) tree for vectors of `dimension` entries.
    explicit RecurrenceKnn(int dimension);
    // The tree keeps a reference to the cloud member.
    RecurrenceKnn(const RecurrenceKnn&) = delete;
    RecurrenceKnn& operator=(const RecurrenceKnn&) = delete;

    // Refills the cloud from the nodes, rebuilds the tree and returns the
    // undirected edges sorted by (a, b) without duplicates: each node is
    // joined to its k nearest other nodes within maxDistance.
    std::vector<GraphEdge> build(const std::deque<GraphNode>& nodes, int k, float maxDistance);

private:
    FeatureCloud cloud;
    std::unique_ptr<Index> index;
};
