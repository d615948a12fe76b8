#pragma once

#include "frg/engine/engineconfig.h"
#include "frg/engine/featureextractor.h"
#include "frg/engine/graphedge.h"
#include "frg/engine/graphnode.h"
#include "frg/engine/nodetrajectory.h"
#include "frg/engine/recurrenceknn.h"
#include "frg/engine/samplering.h"
#include "frg/engine/spectrumworkspace.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

// Analyses frames of mono audio into feature vectors, places one node per
// frame in 3-D and links nodes with similar features in a k-NN graph.
class FeatureRecurrenceGraphEngine {
public:
    explicit FeatureRecurrenceGraphEngine(const EngineConfig& config);

    // Takes a new configuration and drops all analysis and graph state; the
    // sample ring keeps its contents.
    void configure(const EngineConfig& config);
    void pushSamples(const float* samples, std::size_t count);
    void clearSamples();
    // Analyses the newest frameSize samples as the frame at time t and
    // appends its node. False, and nothing changed, when too few samples.
    bool addFrame(float t);
    // Replaces the edges by the k-NN graph of the current nodes.
    void buildGraph();

    const std::deque<GraphNode>& nodes() const { return nodeList; }
    const std::vector<GraphEdge>& edges() const { return edgeList; }
    const EngineConfig& config() const { return cfg; }
    const FeatureExtractor& extractor() const { return *features; }
    const SpectrumWorkspace& workspace() const { return *spectrum; }
    std::size_t ringCapacity() const { return ring.capacity(); }

private:
    void resetAnalysis();
    void appendNode(const FrameFeatures& frame, const Eigen::VectorXf& feature, float t);

    EngineConfig cfg;
    SampleRing ring;
    std::unique_ptr<FeatureExtractor> features;
    std::unique_ptr<SpectrumWorkspace> spectrum;
    NodeTrajectory trajectory;
    std::unique_ptr<RecurrenceKnn> knn;
    std::deque<GraphNode> nodeList;
    std::vector<GraphEdge> edgeList;
};
