#pragma once

#include <cstdint>

// Undirected edge between two nodes, a < b, weight 1 / (1 + feature distance).
struct GraphEdge {
    int32_t a = 0;
    int32_t b = 0;
    float weight = 0.0f;
};
