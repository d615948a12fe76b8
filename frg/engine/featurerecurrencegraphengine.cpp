/*
 * Runs the path from raw samples to a graph of similar frames. pushSamples() fills the ring,
 * addFrame() turns its newest samples into a spectrum, features and one node, and buildGraph()
 * links the nodes present at that moment. Adding a node discards the edges, so buildGraph()
 * belongs after the last addFrame() of a snapshot.
 */
#include "frg/engine/featurerecurrencegraphengine.h"

#include <cmath>

// The ring is sized for three seconds at the initial sample rate, and a negative rate counts as
// zero. configure() does not resize it.
FeatureRecurrenceGraphEngine::FeatureRecurrenceGraphEngine(const EngineConfig& config)
    : cfg(config), ring(static_cast<std::size_t>(std::max(0, 3 * config.sampleRate))) {
    resetAnalysis();
}

void FeatureRecurrenceGraphEngine::configure(const EngineConfig& config) {
    cfg = config;
    resetAnalysis();
}

void FeatureRecurrenceGraphEngine::resetAnalysis() {
    // Release the old plan before creating the new one.
    spectrum.reset();
    spectrum = std::make_unique<SpectrumWorkspace>(cfg.frameSize, cfg.fftSize);
    // The extractor must exist before the k-NN object below, which takes its dimension from it. A
    // new extractor also starts with an empty previous spectrum.
    features = std::make_unique<FeatureExtractor>(cfg);
    trajectory.reset();
    nodeList.clear();
    edgeList.clear();
    knn.reset();
    knn = std::make_unique<RecurrenceKnn>(features->featureDim());
}

void FeatureRecurrenceGraphEngine::pushSamples(const float* samples, std::size_t count) {
    ring.push(samples, count);
}

void FeatureRecurrenceGraphEngine::clearSamples() {
    ring.clear();
}

bool FeatureRecurrenceGraphEngine::addFrame(float t) {
    const int n = spectrum->frameSize();
    float* x = spectrum->frame();
    if (!ring.copyNewest(x, static_cast<std::size_t>(n)))
        return false;
    const float c = cfg.preEmphasis;
    if (c > 0.0f) {
        // Runs backwards so that x[i - 1] is still the unfiltered sample. With c = 0.5, the
        // samples 1, 1, 1 become 1, 0.5, 0.5, since the first has no predecessor and stays.
        for (int i = n - 1; i >= 1; --i)
            x[i] = x[i] - c * x[i - 1];
    }
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    const float rms = n > 0 ? static_cast<float>(std::sqrt(sum / n)) : 0.0f;
    const FrameFeatures frame = features->analyse(spectrum->compute(), rms);
    appendNode(frame, features->featureVector(frame), t);
    return true;
}

void FeatureRecurrenceGraphEngine::appendNode(const FrameFeatures& frame,
                                              const Eigen::VectorXf& feature, float t) {
    GraphNode node;
    node.position = trajectory.place(frame);
    node.time = t;
    node.rms = frame.rms;
    node.centroid = frame.centroid;
    node.flux = frame.flux;
    node.bandEnergy = frame.bandEnergy;
    node.mfcc = frame.mfcc;
    node.feature.assign(feature.data(), feature.data() + feature.size());
    nodeList.push_back(std::move(node));
    // With a 20 s history, a node at t = 25 removes those before 5 s and keeps one at exactly 5 s.
    // Nodes are dropped from the front only, which relies on times that do not decrease.
    while (!nodeList.empty() && t - cfg.historySeconds > nodeList.front().time)
        nodeList.pop_front();
    // Edges refer to nodes by index, and dropping nodes from the front shifts those indices, so
    // old edges would link the wrong nodes.
    edgeList.clear();
}

void FeatureRecurrenceGraphEngine::buildGraph() {
    edgeList = knn->build(nodeList, cfg.k, cfg.maxEdgeDistance);
}
