// Graph construction, colours, geometry, camera and overlay of the
// recurrence graph; the k-NN edges are checked against a brute-force search.

#include "frg/engine/featurerecurrencegraphengine.h"
#include "frg/engine/graphgeometry.h"
#include "frg/engine/graphoverlay.h"
#include "frg/engine/graphpalette.h"
#include "frg/engine/orbitcamera.h"
#include "frg/engine/recurrenceknn.h"
#include "frg/engine/snapshotframing.h"
#include "tests/support/testsignals.h"
#include "tests/support/testenvironment.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <random>

namespace {

// Input is interleaved left/right samples, so sample i of the result averages entries 2i and 2i+1.
// The integer division drops an unpaired last sample.
QVector<float> monoOf(const QVector<float>& stereo) {
    QVector<float> mono(stereo.size() / 2);
    for (int i = 0; i < mono.size(); ++i)
        mono[i] = (stereo[2 * i] + stereo[2 * i + 1]) * 0.5f;
    return mono;
}

// Fills in the feature vector alone and leaves the other node fields at their defaults, which is
// enough for the neighbour search.
std::deque<GraphNode> nodesFromVectors(const std::vector<std::vector<float>>& vectors) {
    std::deque<GraphNode> nodes;
    for (const auto& v : vectors) {
        GraphNode node;
        node.feature = v;
        nodes.push_back(node);
    }
    return nodes;
}

// Exact k-NN by exhaustive search, ties resolved by the lower index.
std::vector<GraphEdge> bruteForceEdges(const std::deque<GraphNode>& nodes, int k) {
    const int n = static_cast<int>(nodes.size());
    // A node cannot be its own neighbour, so 9 nodes with k 12 use 8. One node gives 0 and an
    // empty graph gives -1; the kk > 0 test in the loop then skips the search.
    const int kk = std::min(k, n - 1);
    // Keying on (lower, higher) index merges the case where i picks j and j also picks i. The map
    // also iterates in key order, and compareEdges depends on that because it compares position by
    // position.
    std::map<std::pair<int, int>, float> edges;
    for (int i = 0; i < n && kk > 0; ++i) {
        std::vector<std::pair<double, int>> candidates;
        for (int j = 0; j < n; ++j) {
            if (j == i)
                continue;
            double d2 = 0.0;
            for (size_t c = 0; c < nodes[static_cast<size_t>(i)].feature.size(); ++c) {
                // Widening to double before subtracting keeps rounding from swapping neighbours
                // whose distances are nearly the same.
                const double diff = static_cast<double>(nodes[static_cast<size_t>(i)].feature[c]) -
                                    nodes[static_cast<size_t>(j)].feature[c];
                d2 += diff * diff;
            }
            candidates.emplace_back(d2, j);
        }
        // Pairs compare by distance first and by index second, which is what settles ties.
        std::sort(candidates.begin(), candidates.end());
        for (int r = 0; r < kk; ++r) {
            const int j = candidates[static_cast<size_t>(r)].second;
            // The weight is 1 / (1 + distance): identical features give 1, and a distance of 2
            // gives 1/3. Both directions of a pair yield the same value, so overwriting an entry
            // is harmless.
            edges[{std::min(i, j), std::max(i, j)}] = static_cast<float>(
                1.0 / (1.0 + std::sqrt(candidates[static_cast<size_t>(r)].first)));
        }
    }
    std::vector<GraphEdge> out;
    for (const auto& e : edges)
        out.push_back({e.first.first, e.first.second, e.second});
    return out;
}

void compareEdges(const std::vector<GraphEdge>& actual, const std::vector<GraphEdge>& expected) {
    // The sizes must be compared first. A failing QCOMPARE returns from this helper, which keeps
    // the loop from indexing past the shorter list.
    QCOMPARE(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        QCOMPARE(actual[i].a, expected[i].a);
        QCOMPARE(actual[i].b, expected[i].b);
        QVERIFY(std::abs(actual[i].weight - expected[i].weight) < 1e-5f);
    }
}

// Gaussian components scaled to length 1 give directions spread evenly over the sphere. Two such
// vectors are at most 2 apart, which bounds the edge weights from below at 1/3. The fixed seed
// makes a run repeatable.
std::vector<std::vector<float>> randomUnitVectors(int count, int dim, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> normal;
    std::vector<std::vector<float>> vectors;
    for (int i = 0; i < count; ++i) {
        std::vector<float> v(static_cast<size_t>(dim));
        double norm = 0.0;
        for (float& x : v) {
            x = normal(random);
            // Accumulates the squared length; the root is taken in the scaling loop below.
            norm += x * x;
        }
        for (float& x : v)
            x = static_cast<float>(x / std::sqrt(norm));
        vectors.push_back(v);
    }
    return vectors;
}

// Compares element by element with an absolute tolerance of 1e-6, which suits the small vertex
// values used here. A length mismatch counts as unequal.
bool nearlyEqual(const std::vector<float>& actual, const std::vector<float>& expected) {
    if (actual.size() != expected.size())
        return false;
    for (size_t i = 0; i < actual.size(); ++i) {
        if (std::abs(actual[i] - expected[i]) > 1e-6f)
            return false;
    }
    return true;
}

} // namespace

// Qt Test runs each private slot as a test. A slot with a matching _data function runs once per
// row of that table, and QFETCH reads the columns by name, so names and types must agree in both
// places.
class TestRecurrenceGraph : public QObject {
    Q_OBJECT

private slots:
    void knnMatchesBruteForce_data();
    void knnMatchesBruteForce();
    void knnOnMusicFeaturesMatchesBruteForce();
    void tinyGraphs();
    void silenceGivesUnitWeightsAndTheUnitOrbit();
    void expiredNodesAreDropped();
    void edgesAreSortedAndUnique();
    void frequencyRangeAndFallbacks();
    void singleDominantBandIsGrey();
    void frequencyScaleStops_data();
    void frequencyScaleStops();
    void vibrantAndPastelHues();
    void geometryLayout();
    void setYawWraps_data();
    void setYawWraps();
    void wheelLimitsAndZoomScale();
    void dragPitchStops();
    void pickingNearestVisibleNode();
    void legendLabels_data();
    void legendLabels();
    void tooltipText();
    void legendPaintsTheScale();
};

void TestRecurrenceGraph::knnMatchesBruteForce_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("k");
    QTest::newRow("300 nodes, k 12") << 300 << 12;
    QTest::newRow("1200 nodes, k 24") << 1200 << 24;
    // Nine nodes have only 8 possible neighbours each, so the expected result is the complete
    // graph with 9 * 8 / 2 = 36 edges.
    QTest::newRow("k above node count") << 9 << 12;
}

void TestRecurrenceGraph::knnMatchesBruteForce() {
    QFETCH(int, count);
    QFETCH(int, k);
    // The vector length has to match the dimension given to RecurrenceKnn below.
    const std::deque<GraphNode> nodes = nodesFromVectors(randomUnitVectors(count, 26, 11u));
    RecurrenceKnn knn(26);
    // Unit vectors are never more than 2 apart, so a limit of 1e9 keeps the distance cut-off out
    // of this comparison.
    compareEdges(knn.build(nodes, k, 1e9f), bruteForceEdges(nodes, k));
}

void TestRecurrenceGraph::knnOnMusicFeaturesMatchesBruteForce() {
    // The braces matter: with parentheses, this line would be parsed as a function declaration.
    FeatureRecurrenceGraphEngine engine{EngineConfig()};
    EngineConfig config;
    config.k = 12;
    // Requiring more than 200 frames keeps the comparison from passing on an almost empty graph.
    // The k set in config must equal the 12 handed to bruteForceEdges below.
    QVERIFY(SnapshotFraming::analyse(engine, config, monoOf(ondavox::test::chords(48000, 5.0))) >
            200);
    // Analysis only supplies the nodes for this test; the edges are read after this call.
    engine.buildGraph();
    compareEdges(engine.edges(), bruteForceEdges(engine.nodes(), 12));
}

void TestRecurrenceGraph::tinyGraphs() {
    RecurrenceKnn knn(26);
    const auto vectors = randomUnitVectors(2, 26, 3u);
    // A lone node has nobody to link to, and an empty node list must be accepted as well.
    QVERIFY(knn.build(nodesFromVectors({vectors[0]}), 12, 1e9f).empty());
    QVERIFY(knn.build({}, 12, 1e9f).empty());
    const std::vector<GraphEdge> pair = knn.build(nodesFromVectors(vectors), 12, 1e9f);
    // Each of the two nodes picks the other, yet the pair is reported once, with the lower index
    // in a.
    QCOMPARE(pair.size(), size_t(1));
    QCOMPARE(pair[0].a, 0);
    QCOMPARE(pair[0].b, 1);
    // Beyond the distance limit nothing is linked.
    QVERIFY(knn.build(nodesFromVectors(vectors), 12, 1e-3f).empty());
}

void TestRecurrenceGraph::silenceGivesUnitWeightsAndTheUnitOrbit() {
    FeatureRecurrenceGraphEngine engine{EngineConfig()};
    EngineConfig config;
    config.k = 5;
    const QVector<float> silence(48000, 0.0f);
    const int frames = SnapshotFraming::analyse(engine, config, silence);
    // One frame for the first 2048 samples, then one per full step of 800: 45952 / 800 truncates
    // to 57, giving 58 frames.
    QCOMPARE(frames, 1 + (48000 - 2048) / 800);
    engine.buildGraph();
    const auto& nodes = engine.nodes();
    // Every node contributes 5 picks and one edge can serve at most two of them, so 58 nodes need
    // at least 58 * 5 / 2 = 145 edges.
    QVERIFY(engine.edges().size() >= size_t(frames) * 5 / 2);
    // Silent frames have identical features, so the distance is 0 and the weight is exactly 1 / (1
    // + 0).
    for (const GraphEdge& e : engine.edges())
        QCOMPARE(e.weight, 1.0f);
    // Radius 1 and the shift of band 0: x - (-0.175) and y - 0.1 stay in -1..1,
    // and phase 3 advances by 0.05 per frame.
    float reach = 0.0f;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const QVector3D p = nodes[i].position;
        QVERIFY(std::abs(p.x() + 0.175f) <= 1.0001f);
        QVERIFY(std::abs(p.y() - 0.1f) <= 1.0001f);
        // The i + 1 shows that the phase has already advanced once when the first node is placed:
        // node 0 sits at z = sin(0.05), not at 0.
        QVERIFY(std::abs(p.z() - std::sin(0.05f * (i + 1))) < 1e-3f);
        reach = std::max(reach, std::abs(p.x() + 0.175f));
    }
    // The bounds in the loop would also hold for points stuck at the centre. This check proves
    // that the orbit really reaches its full radius.
    QVERIFY(reach > 0.99f);
}

void TestRecurrenceGraph::expiredNodesAreDropped() {
    EngineConfig config;
    config.historySeconds = 0.1f;
    FeatureRecurrenceGraphEngine engine(config);
    const QVector<float> mono = monoOf(ondavox::test::chords(48000, 1.0));
    // The return value counts analysed frames, not retained nodes: more than 50 here, although
    // only a handful survive the history limit.
    QVERIFY(SnapshotFraming::analyse(engine, config, mono) > 50);
    const auto& nodes = engine.nodes();
    QVERIFY(nodes.back().time - nodes.front().time <= 0.1f);
    // A step of 800 samples at 48 kHz is 1/60 s, so 0.1 s spans 6 steps. That is 7 nodes with both
    // ends included, or 6 if float rounding pushes the oldest one out.
    QVERIFY(nodes.size() >= 6 && nodes.size() <= 7);
}

void TestRecurrenceGraph::edgesAreSortedAndUnique() {
    const std::deque<GraphNode> nodes = nodesFromVectors(randomUnitVectors(200, 26, 5u));
    RecurrenceKnn knn(26);
    const std::vector<GraphEdge> edges = knn.build(nodes, 8, 1e9f);
    QVERIFY(edges.size() <= 200 * 8);
    std::vector<int> degree(200, 0);
    for (size_t i = 0; i < edges.size(); ++i) {
        QVERIFY(edges[i].a < edges[i].b);
        QVERIFY(edges[i].weight >= 1.0f / 3.0f && edges[i].weight <= 1.0f);
        // A strict less-than between neighbouring edges proves the sort order and rules out
        // duplicates at the same time.
        if (i > 0)
            QVERIFY(std::make_pair(edges[i - 1].a, edges[i - 1].b) <
                    std::make_pair(edges[i].a, edges[i].b));
        ++degree[static_cast<size_t>(edges[i].a)];
        ++degree[static_cast<size_t>(edges[i].b)];
    }
    // A node's own 8 picks all touch it, so its degree is at least 8. It is higher when nodes it
    // did not pick chose it.
    QVERIFY(*std::min_element(degree.begin(), degree.end()) >= 8);
}

void TestRecurrenceGraph::frequencyRangeAndFallbacks() {
    const auto bands = EngineConfig::defaultBands();
    std::deque<GraphNode> nodes(3);
    nodes[0].bandEnergy = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    nodes[1].bandEnergy = {0, 0, 0, 0, 0, 0, 0.5, 0.5, 0, 0}; // first maximum: band 6
    nodes[2].bandEnergy = {};                                 // ignored
    // The range spans the centres of the dominant bands: band 2 lies at 3500 Hz and band 6 at 5900
    // Hz. On a tie the lower band counts; otherwise the upper end would be band 7.
    QCOMPARE(GraphPalette::frequencyRange(nodes, bands), std::make_pair(3500.0f, 5900.0f));
    QCOMPARE(GraphPalette::frequencyRange(nodes, {}), std::make_pair(0.0f, 0.0f));
    QCOMPARE(GraphPalette::frequencyRange({}, bands), std::make_pair(0.0f, 0.0f));
    // A range of {0, 0} stands for "nothing found" and is replaced: first by the span of the
    // bands, then, without bands, by 0 to half the sample rate. A sample rate of 0 is treated as
    // 48000, hence 24000. A real range passes through unchanged.
    QCOMPARE(GraphPalette::effectiveRange({0, 0}, bands, 48000), std::make_pair(2000.0f, 8000.0f));
    QCOMPARE(GraphPalette::effectiveRange({0, 0}, {}, 0), std::make_pair(0.0f, 24000.0f));
    QCOMPARE(GraphPalette::effectiveRange({0, 0}, {}, 44100), std::make_pair(0.0f, 22050.0f));
    QCOMPARE(GraphPalette::effectiveRange({3500, 6500}, bands, 48000),
             std::make_pair(3500.0f, 6500.0f));
}

void TestRecurrenceGraph::singleDominantBandIsGrey() {
    const auto bands = EngineConfig::defaultBands();
    std::deque<GraphNode> nodes(4);
    for (GraphNode& node : nodes)
        node.bandEnergy = {0.1f, 0.1f, 0.1f, 0.6f, 0.1f, 0, 0, 0, 0, 0};
    const auto range = GraphPalette::frequencyRange(nodes, bands);
    // Band 3 dominates in all four nodes, so both ends of the range coincide. A scale of zero
    // width cannot place a frequency, and nodeColor answers with a fixed grey.
    QCOMPARE(range.first, range.second);
    for (const GraphNode& node : nodes)
        QCOMPARE(GraphPalette::nodeColor(GraphPalette::Frequency, node, range, bands, 48000),
                 QColor(200, 200, 200));
}

void TestRecurrenceGraph::frequencyScaleStops_data() {
    QTest::addColumn<float>("hz");
    QTest::addColumn<QColor>("expected");
    // Range 2000..7000 Hz: s = (7000 - f) / 5000.
    QTest::newRow("highest is cyan") << 7000.0f << QColor(120, 255, 255);
    QTest::newRow("above the range clamps") << 9000.0f << QColor(120, 255, 255);
    // Example for the formula: (7000 - 5000) / 5000 = 0.4, which falls on the orange stop.
    QTest::newRow("s 0.4 orange") << 5000.0f << QColor(255, 170, 40);
    QTest::newRow("s 0.55 red") << 4250.0f << QColor(255, 40, 80);
    QTest::newRow("lowest is blue") << 2000.0f << QColor(40, 80, 255);
    // Here s = 4375 / 5000 = 0.875, midway between two stops, so this row tests the linear blend
    // rather than a stop colour.
    QTest::newRow("halfway 0.75..1") << 2625.0f << QColor(120, 70, 255);
}

void TestRecurrenceGraph::frequencyScaleStops() {
    QFETCH(float, hz);
    QFETCH(QColor, expected);
    const QColor c = GraphPalette::frequencyColor(hz, 2000.0f, 7000.0f);
    // One step of tolerance per channel absorbs rounding in the blend; alpha must be exactly
    // opaque.
    QVERIFY2(std::abs(c.red() - expected.red()) <= 1 &&
                 std::abs(c.green() - expected.green()) <= 1 &&
                 std::abs(c.blue() - expected.blue()) <= 1 && c.alpha() == 255,
             qPrintable(c.name()));
}

void TestRecurrenceGraph::vibrantAndPastelHues() {
    GraphNode node;
    node.position = QVector3D(-2.0f, 0.5f, 0.5f);
    const QColor vibrant = GraphPalette::nodeColor(GraphPalette::Vibrant, node, {}, {}, 48000);
    // hsvHueF returns a fraction of a full turn, so it is scaled to degrees. The tolerance allows
    // for the limited precision with which QColor stores its components.
    QVERIFY(std::abs(vibrant.hsvHueF() * 360.0 - 359.0) < 0.5);
    QVERIFY(std::abs(vibrant.hsvSaturationF() - 0.8) < 0.01);
    QCOMPARE(vibrant.value(), 255);
    const QColor pastel = GraphPalette::nodeColor(GraphPalette::Pastel, node, {}, {}, 48000);
    QVERIFY(std::abs(pastel.hsvHueF() * 360.0 - 340.0) < 0.5);
    QVERIFY(std::abs(pastel.hsvSaturationF() - 0.4) < 0.01);
    QVERIFY(std::abs(pastel.valueF() - 0.95) < 0.01);
    // Frequency mode without bands uses the centroid on the 0..Nyquist scale.
    node.centroid = 1.0f;
    // A centroid of 1 means half the sample rate, the top of the fallback scale, and therefore the
    // cyan end.
    QCOMPARE(GraphPalette::nodeColor(GraphPalette::Frequency, node, {}, {}, 48000),
             QColor(120, 255, 255));
}

void TestRecurrenceGraph::geometryLayout() {
    std::deque<GraphNode> nodes(3);
    nodes[0].position = QVector3D(1, 2, 3);
    nodes[0].rms = 0.0f;
    nodes[1].position = QVector3D(-1, 0, 0.5f);
    nodes[1].rms = 1.0f;
    nodes[2].rms = 0.05f;
    const std::vector<GraphEdge> edges = {
        {0, 1, 1.0f}, {1, 2, 1.0f / 3.0f}, {1, 5, 1.0f}, {-1, 0, 1.0f}};
    const std::vector<QColor> colors = {QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 255, 0)};
    GraphGeometry geometry;
    geometry.build(nodes, edges, colors);
    QCOMPARE(geometry.nodeVertexCount(), 3);
    // Only {0, 1} and {1, 2} have both ends inside the three nodes; each contributes two vertices.
    QCOMPARE(geometry.edgeVertexCount(), 4); // out-of-range edges skipped
    const std::vector<float> firstNode(geometry.nodeVertices.begin(),
                                       geometry.nodeVertices.begin() + 8);
    // A node takes 8 floats: position, RGBA colour and point size. Size values therefore sit at
    // indices 7, 15 and 23.
    QVERIFY(nearlyEqual(firstNode, {1, 2, 3, 1, 0, 0, 1, 4}));
    QCOMPARE(geometry.nodeVertices[15], 22.0f);
    // Size runs from 4 at rms 0 to 22 at rms 1 but is not proportional in between: rms 0.05
    // already gives 4 + 0.6 * 18 = 14.8.
    QVERIFY(std::abs(geometry.nodeVertices[23] - 14.8f) < 1e-5f);
    const std::vector<float> firstEdge(geometry.edgeVertices.begin(),
                                       geometry.edgeVertices.begin() + 14);
    const float alpha = 0.1225f;
    // An edge vertex takes 7 floats, position and RGBA. Both ends carry the average of the two
    // node colours, so red and blue give (0.5, 0, 0.5).
    QVERIFY(
        nearlyEqual(firstEdge, {1, 2, 3, 0.5f, 0, 0.5f, alpha, -1, 0, 0.5f, 0.5f, 0, 0.5f, alpha}));
    // Index 20 is the alpha of the second edge's first vertex (14 + 6). Its weight of 1/3 scales
    // the alpha down to a third.
    QVERIFY(std::abs(geometry.edgeVertices[20] - 0.1225f / 3.0f) < 1e-6f);
    // Extreme arguments show the two limits of the alpha, 0.45 above and 0.02 below.
    QCOMPARE(GraphGeometry::edgeAlpha(10.0f), 0.45f);
    QCOMPARE(GraphGeometry::edgeAlpha(0.0f), 0.02f);
    geometry.clear();
    QCOMPARE(geometry.nodeVertexCount(), 0);
    QCOMPARE(geometry.edgeVertexCount(), 0);
}

void TestRecurrenceGraph::setYawWraps_data() {
    QTest::addColumn<float>("degrees");
    QTest::addColumn<float>("stored");
    QTest::newRow("190") << 190.0f << -170.0f;
    QTest::newRow("-180") << -180.0f << -180.0f;
    // 540 - 360 = 180 stays positive while -180 is kept as it is, so both ends of the range are
    // valid stored values.
    QTest::newRow("540") << 540.0f << 180.0f;
    QTest::newRow("-190") << -190.0f << 170.0f;
    QTest::newRow("725") << 725.0f << 5.0f;
}

void TestRecurrenceGraph::setYawWraps() {
    QFETCH(float, degrees);
    QFETCH(float, stored);
    OrbitCamera camera;
    camera.setYaw(degrees);
    QCOMPARE(camera.yaw(), stored);
}

void TestRecurrenceGraph::wheelLimitsAndZoomScale() {
    OrbitCamera camera;
    QCOMPARE(camera.zoomScale(), 1.0f);
    // A step of 15 multiplies the distance by 0.9, from 10 to 9, and a step of -15 undoes it
    // exactly.
    camera.zoom(15);
    QVERIFY(std::abs(camera.distance() - 9.0f) < 1e-5f);
    camera.zoom(-15);
    QVERIFY(std::abs(camera.distance() - 10.0f) < 1e-5f);
    for (int i = 0; i < 100; ++i)
        camera.zoom(-15);
    // The distance stops at 120 and 0.5. The zoom scale is 10 / distance held within 1 to 8, so
    // the raw values 0.083 and 20 become 1 and 8.
    QCOMPARE(camera.distance(), 120.0f);
    QCOMPARE(camera.zoomScale(), 1.0f);
    for (int i = 0; i < 200; ++i)
        camera.zoom(15);
    QCOMPARE(camera.distance(), 0.5f);
    QCOMPARE(camera.zoomScale(), 8.0f);
    camera.reset();
    for (int i = 0; i < 8; ++i)
        camera.zoom(15); // 10 * 0.9^8 = 4.3
    // At a distance of about 4.3 the scale is about 2.32, inside its limits, so the plain ratio is
    // visible here.
    QVERIFY(std::abs(camera.zoomScale() - 10.0f / camera.distance()) < 1e-4f);
    QCOMPARE(camera.yaw(), 25.0f);
    QCOMPARE(camera.pitch(), 18.0f);
}

void TestRecurrenceGraph::dragPitchStops() {
    OrbitCamera camera;
    camera.drag(0, -1000);
    QCOMPARE(camera.pitch(), -85.0f);
    camera.drag(0, 2000);
    QCOMPARE(camera.pitch(), 85.0f);
    camera.drag(100, 0);
    // A horizontal drag of 100 pixels turns the view by 35 degrees, 0.35 per pixel, starting from
    // the default yaw of 25.
    QCOMPARE(camera.yaw(), 25.0f + 35.0f);
    // Looking straight down still gives a usable view.
    const QMatrix4x4 mvp = OrbitCamera::perspective(400, 300) * camera.viewMatrix();
    QPointF origin;
    // The camera orbits the origin, so the origin must land in the middle of the viewport at any
    // pitch, here with the pitch at its stop.
    QVERIFY(OrbitCamera::project(mvp, QVector3D(0, 0, 0), 400, 300, &origin));
    QVERIFY(std::abs(origin.x() - 200) < 1e-3 && std::abs(origin.y() - 150) < 1e-3);
}

void TestRecurrenceGraph::pickingNearestVisibleNode() {
    OrbitCamera camera;
    const QMatrix4x4 mvp = OrbitCamera::perspective(800, 600) * camera.viewMatrix();
    std::deque<GraphNode> nodes(4);
    nodes[0].position = QVector3D(0, 0, 0);
    nodes[1].position = QVector3D(0, 0, 0); // same place: the first wins
    nodes[2].position = QVector3D(1, 1, 0);
    // Behind the camera (the eye is at distance 10).
    nodes[3].position = camera.viewMatrix().inverted() * QVector3D(0, 0, 5);
    QPointF centre, other;
    QVERIFY(OrbitCamera::project(mvp, nodes[0].position, 800, 600, &centre));
    QVERIFY(OrbitCamera::project(mvp, nodes[2].position, 800, 600, &other));
    QPointF behind;
    // View space looks along negative z, so a point at z = +5 lies behind the eye. project reports
    // this by returning false, which callers must check before using the point.
    QVERIFY(!OrbitCamera::project(mvp, nodes[3].position, 800, 600, &behind));
    QCOMPARE(centre, QPointF(400, 300));
    // Nodes 0 and 1 project to the same pixel, so this also fixes the tie rule: a later node must
    // be strictly nearer to replace an earlier one.
    QCOMPARE(OrbitCamera::pick(nodes, mvp, 800, 600, centre + QPointF(3, 0), 16), 0);
    QCOMPARE(OrbitCamera::pick(nodes, mvp, 800, 600, other + QPointF(0, -2), 16), 2);
    QCOMPARE(OrbitCamera::pick(nodes, mvp, 800, 600, QPointF(5, 5), 16), -1);
    // Exactly at the radius is not a hit.
    QCOMPARE(OrbitCamera::pick(nodes, mvp, 800, 600, centre + QPointF(16, 0), 16), -1);
}

void TestRecurrenceGraph::legendLabels_data() {
    QTest::addColumn<float>("low");
    QTest::addColumn<float>("high");
    QTest::addColumn<QStringList>("labels");
    // Six labels run from high to low in equal steps: 5400 / 5 = 1080 Hz, so the second is 6620
    // Hz, shown as 6.6 kHz.
    QTest::newRow("default bands")
        << 2300.0f << 7700.0f
        << QStringList{"7.7 kHz", "6.6 kHz", "5.5 kHz", "4.5 kHz", "3.4 kHz", "2.3 kHz"};
    QTest::newRow("below 1 kHz in hertz")
        << 0.0f << 1500.0f
        << QStringList{"1.5 kHz", "1.2 kHz", "900 Hz", "600 Hz", "300 Hz", "0 Hz"};
}

void TestRecurrenceGraph::legendLabels() {
    QFETCH(float, low);
    QFETCH(float, high);
    QFETCH(QStringList, labels);
    QCOMPARE(GraphOverlay::legendLabels(low, high), labels);
}

void TestRecurrenceGraph::tooltipText() {
    GraphNode node;
    node.rms = 0.05f;
    node.centroid = 0.25f;
    node.flux = 1.23456f;
    node.bandEnergy = {0, 0, 0, 0.2f, 0.8f, 0, 0, 0, 0, 0};
    // Amplitude is scaled for display: rms 0.05 reads 0.400. Band 4 has its centre at 4700 Hz, and
    // a centroid of 0.25 means a quarter of 24000 Hz.
    QCOMPARE(GraphOverlay::tooltipText(7, node, EngineConfig::defaultBands(), 48000),
             QString("Node 7\nAmplitude: 0.400\nDominant band: 4.70 kHz\nCentroid: 6000 Hz  |  "
                     "Flux: 1.235"));
    node.rms = 0.5f;
    // The louder node shows the amplitude capped at 1.000. Without bands the dominant frequency
    // reads 0.00 kHz, and a sample rate of 0 still gives 6000 Hz through the 48000 fallback.
    QCOMPARE(GraphOverlay::tooltipText(0, node, {}, 0),
             QString("Node 0\nAmplitude: 1.000\nDominant band: 0.00 kHz\nCentroid: 6000 Hz  |  "
                     "Flux: 1.235"));
}

void TestRecurrenceGraph::legendPaintsTheScale() {
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    GraphOverlay::paintLegend(painter, 600, 400, 2300.0f, 7700.0f);
    // Painting has to be finished before pixels are read back from the image.
    painter.end();
    // Bar: x 560..571, y 90..309 (h = 220); top cyan, bottom blue.
    const QColor top = image.pixelColor(565, 91);
    const QColor bottom = image.pixelColor(565, 308);
    QVERIFY2(top.green() > 240 && top.blue() > 240 && top.red() < 140, qPrintable(top.name()));
    QVERIFY2(bottom.blue() > 240 && bottom.red() < 60, qPrintable(bottom.name()));
    // The six label rows are 220 / 5 = 44 pixels apart, so y 200 falls between the rows at 178 and
    // 222. No tick is drawn there, and the pixel must keep the background colour.
    QCOMPARE(image.pixelColor(575, 200), QColor(Qt::black));
    QCOMPARE(image.pixelColor(555, 200), QColor(Qt::black));
    // Tick marks at x 574..580 on the first label row.
    QCOMPARE(image.pixelColor(577, 90), QColor(220, 220, 220));
}

// The class carries Q_OBJECT inside a .cpp file, so the moc output has to be included below, after
// the class definition; without it the meta-object code would be missing at link time.
ONDAVOX_TEST_MAIN(TestRecurrenceGraph)
#include "tst_recurrencegraph.moc"
