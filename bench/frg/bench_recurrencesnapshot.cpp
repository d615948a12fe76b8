// Snapshot cost of the recurrence graph, split into framing + features,
// k-NN graph and geometry, for several windows, densities and k; the whole
// snapshot through the view (with the GPU upload) when a display is there;
// and hover picking over the nodes of the largest snapshot.
//   bench_recurrencesnapshot [repeats]

#include "frg/featurerecurrencegraphview.h"
#include "frg/engine/graphgeometry.h"
#include "frg/engine/graphpalette.h"
#include "frg/engine/orbitcamera.h"
#include "frg/engine/snapshotframing.h"
#include "tests/support/testsignals.h"

#include <algorithm>
#include <cstdio>
#include <Eigen/Dense>
#include <QApplication>
#include <QAudioFormat>
#include <QElapsedTimer>
#include <vector>

namespace {

// Takes a copy, so the caller's order survives the sort. The list must not be empty. An even count
// gives the upper of the two middle values: for 4 values, index 2.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Goes through nanoseconds because elapsed() gives whole milliseconds, too coarse for short
// stages.
double msSince(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

// Averages the interleaved pair of each frame: samples 0 and 1 make mono 0, samples 2 and 3 make
// mono 1, so the result is half as long.
QVector<float> mixDown(const QVector<float>& stereo) {
    QVector<float> mono(stereo.size() / 2);
    for (int i = 0; i < mono.size(); ++i)
        mono[i] = (stereo[2 * i] + stereo[2 * i + 1]) * 0.5f;
    return mono;
}

// The k nearest neighbours of every node from one Eigen matrix product, for
// comparison with the tree.
double bruteForceKnnMs(const std::deque<GraphNode>& nodes, int k) {
    QElapsedTimer timer;
    timer.start();
    const int n = static_cast<int>(nodes.size());
    // Needs at least one node here and at least two for row[1] below; the first node's feature
    // length is taken for all of them.
    const int dim = static_cast<int>(nodes.front().feature.size());
    Eigen::MatrixXf points(dim, n);
    for (int i = 0; i < n; ++i)
        points.col(i) =
            Eigen::Map<const Eigen::VectorXf>(nodes[static_cast<size_t>(i)].feature.data(), dim);
    // Squared distances follow from |a - b|² = |a|² + |b|² - 2ab, so one matrix product serves
    // every pair. For a = (1, 0) and b = (0, 1) that is 1 + 1 - 0 = 2.
    const Eigen::VectorXf norms = points.colwise().squaredNorm().transpose();
    const Eigen::MatrixXf gram = points.transpose() * points;
    std::vector<std::pair<float, int>> row(static_cast<size_t>(n));
    long checksum = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            row[static_cast<size_t>(j)] = {norms[i] + norms[j] - 2.0f * gram(i, j), j};
        // k + 1 because the row also holds the node itself, at a distance of about 0; the cap at n
        // keeps the range valid when there are fewer nodes than that.
        std::partial_sort(row.begin(), row.begin() + std::min(k + 1, n), row.end());
        // Uses a result of each search, so that the optimiser cannot drop the work being timed.
        checksum += row[1].second;
    }
    const double ms = msSince(timer);
    // Indices are not negative, so this yields ms; the test only makes the return value depend on
    // the checksum.
    return checksum >= 0 ? ms : -ms;
}

struct Split {
    double features, knn, geometry, brute;
    size_t nodes, edges;
};

Split measure(const QVector<float>& mono, int pointsPerSecond, int k, int repeats) {
    EngineConfig config;
    config.pointsPerSecond = pointsPerSecond;
    config.k = k;
    // Twice the longest window measured, which is 20 s.
    config.historySeconds = 40.0f;
    FeatureRecurrenceGraphEngine engine(config);
    std::vector<double> features, knn, geometry, brute;
    GraphGeometry vertices;
    // The engine and the vertex store are shared by all repeats, so a first run that costs more
    // shows up as one outlier, which the median discounts.
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer timer;
        timer.start();
        // The stages build on each other: analyse leaves the nodes in the engine, buildGraph links
        // them, and the geometry reads both nodes and edges. Their order cannot change.
        SnapshotFraming::analyse(engine, config, mono);
        features.push_back(msSince(timer));
        timer.restart();
        engine.buildGraph();
        knn.push_back(msSince(timer));
        timer.restart();
        // Colouring is counted as geometry, since the timer was restarted just before it.
        const auto range = GraphPalette::frequencyRange(engine.nodes(), config.bands);
        std::vector<QColor> colors;
        for (const GraphNode& node : engine.nodes())
            colors.push_back(GraphPalette::nodeColor(0, node, range, config.bands, 48000));
        vertices.build(engine.nodes(), engine.edges(), colors);
        geometry.push_back(msSince(timer));
        // Runs on its own timer, after the other three stages have been recorded, so it adds
        // nothing to their figures.
        brute.push_back(bruteForceKnnMs(engine.nodes(), k));
    }
    return {median(features), median(knn),           median(geometry),
            median(brute),    engine.nodes().size(), engine.edges().size()};
}

// Times the whole snapshot as the view makes it. The settings and the audio go in before any clock
// starts, so only grab is measured. Returns -1 when the view has no graph afterwards.
double viewSnapshotMs(FeatureRecurrenceGraphView& view, const QVector<float>& stereo,
                      double seconds, int pointsPerSecond, int k, int repeats) {
    view.setWindowSeconds(seconds);
    view.setPointsPerSecond(pointsPerSecond);
    view.setK(k);
    const int block = 480;
    // Positions count frames and the samples are interleaved, hence the factor 2. A block is 480
    // frames, 10 ms at 48 kHz; a tail shorter than a block is not fed.
    for (int start = 0; start + block <= stereo.size() / 2; start += block)
        view.feedAudio(stereo.mid(2 * start, 2 * block), block);
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer timer;
        timer.start();
        view.grab(false, 0);
        times.push_back(msSince(timer));
    }
    return view.hasGraph() ? median(times) : -1.0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Text that is not a number converts to 0 and is raised to 1, because median needs at least
    // one value.
    const int repeats = std::max(1, app.arguments().value(1, "9").toInt());
    // Half a second longer than the longest window, so the 20 s case can be cut from it in full.
    const QVector<float> stereo = ondavox::test::chords(48000, 20.5);

    FeatureRecurrenceGraphView view;
    view.resize(900, 650);
    view.show();
    QElapsedTimer wait;
    wait.start();
    // The OpenGL context only appears once events are processed after show. The wait ends after 3
    // s, and the engine stages are then measured without the view.
    while (!view.isValid() && wait.elapsed() < 3000)
        app.processEvents(QEventLoop::AllEvents, 50);
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(2);
    view.setFormat(format);

    std::printf("Recurrence snapshot, medians of %d runs, ms (48 kHz, chords)\n", repeats);
    std::printf("%6s %6s %3s %6s %7s | %9s %7s %8s %7s | %7s | %11s\n", "window", "pts/s", "k",
                "nodes", "edges", "features", "k-NN", "geometry", "sum", "view", "brute k-NN");
    for (const double seconds : {5.0, 10.0, 20.0}) {
        const int frames = static_cast<int>(48000 * seconds);
        const QVector<float> mono = mixDown(stereo).mid(0, frames);
        for (const int pointsPerSecond : {30, 60}) {
            for (const int k : {12, 24}) {
                const Split s = measure(mono, pointsPerSecond, k, repeats);
                // -1 in the view column marks a case that was not measured.
                const double total = view.isValid() ? viewSnapshotMs(view, stereo, seconds,
                                                                     pointsPerSecond, k, repeats)
                                                    : -1.0;
                std::printf("%5.0fs %6d %3d %6zu %7zu | %9.1f %7.1f %8.1f %7.1f | %7.1f | %11.1f\n",
                            seconds, pointsPerSecond, k, s.nodes, s.edges, s.features, s.knn,
                            s.geometry, s.features + s.knn + s.geometry, total, s.brute);
            }
        }
    }
    if (!view.isValid())
        std::printf(
            "(no OpenGL context: the view column, with framing and upload, is not measured)\n");

    // Hover picking over the largest snapshot.
    EngineConfig config;
    config.historySeconds = 40.0f;
    FeatureRecurrenceGraphEngine engine(config);
    // Picking takes the nodes alone, so no edges are built for it.
    SnapshotFraming::analyse(engine, config, mixDown(stereo).mid(0, 48000 * 20));
    OrbitCamera camera;
    const QMatrix4x4 mvp = OrbitCamera::perspective(900, 650) * camera.viewMatrix();
    std::vector<double> picks;
    int found = 0;
    for (int r = 0; r < 2000; ++r) {
        QElapsedTimer timer;
        timer.start();
        // Spreads the cursor over the 900 x 650 view: r = 1000 gives x = 1000 % 900 = 100 and y =
        // 7000 % 650 = 500. A result of 0 or more counts as a hit and adds 1 to found.
        found += OrbitCamera::pick(engine.nodes(), mvp, 900, 650, QPointF(r % 900, (r * 7) % 650),
                                   16) >= 0;
        // In microseconds, unlike the other times here, as a single pick is short.
        picks.push_back(timer.nsecsElapsed() / 1e3);
    }
    std::printf("Hover picking over %zu nodes: median %.1f us (%d of 2000 moves hit a node)\n",
                engine.nodes().size(), median(picks), found);
    return 0;
}
