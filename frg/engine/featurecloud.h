#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Dataset adaptor that lets the nanoflann k-d tree read the feature vectors.
class FeatureCloud {
public:
    int32_t dimension = 0;
    std::vector<std::vector<float>> points;

    std::size_t kdtree_get_point_count() const { return points.size(); }
    float kdtree_get_pt(std::size_t index, std::size_t d) const { return points[index][d]; }
    // The tree computes the bounding box from the points itself.
    template <class BoundingBox> bool kdtree_get_bbox(BoundingBox&) const { return false; }
};
