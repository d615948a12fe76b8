// Frame analysis of the recurrence graph: the spectrum, the filterbanks and
// the features checked against references computed here, plus the snapshot
// framing and the collection buffer.

#include "frg/engine/featureextractor.h"
#include "frg/engine/featurerecurrencegraphengine.h"
#include "frg/engine/snapshotframing.h"
#include "frg/engine/spectrumworkspace.h"
#include "frg/engine/stereocollectionbuffer.h"
#include "tests/support/testsignals.h"
#include "tests/support/testenvironment.h"

#include <cmath>
#include <complex>
#include <QApplication>
#include <QtMath>
#include <random>

namespace {

// Checks the recurrence graph's analysis step by step against numbers worked out in the tests: the
// power spectrum, mel filters, DCT and band edges, then whole nodes made by the engine. Audio
// reaches the engine through pushSamples and addFrame, one frame at a time, or through
// SnapshotFraming::analyse, which cuts a mono recording into overlapping frames and returns their
// number. StereoCollectionBuffer turns stereo blocks into such a recording, while monoOf takes the
// mean of both channels directly. Each test builds the objects it needs, so none relies on
// another's state.
QVector<float> monoOf(const QVector<float>& stereo) {
    QVector<float> mono(stereo.size() / 2);
    for (int i = 0; i < mono.size(); ++i)
        mono[i] = (stereo[2 * i] + stereo[2 * i + 1]) * 0.5f;
    return mono;
}

} // namespace

class TestRecurrenceFeatures : public QObject {
    Q_OBJECT

private slots:
    void powerSpectrumMatchesPlainDft_data();
    void powerSpectrumMatchesPlainDft();
    void melBinsAt48kHz();
    void melFiltersHaveUnitSum();
    void dctIsOrthonormal();
    void bandBins_data();
    void bandBins();
    void melTopEdgeFollowsNyquist_data();
    void melTopEdgeFollowsNyquist();
    void collapsedBandsHaveEqualEnergy();
    void sineCentroidAndDominantBand();
    void firstFrameFluxIsTotalMagnitudeSquared();
    void featureVectorsHaveUnitLength();
    void sideOfMonoGivesIdenticalVectors();
    void addFrameNeedsAFullFrame();
    void snapshotFramingAt48kHz();
    void snapshotShorterThanAFrameDoesNothing();
    void configureResetsGraphState();
    void collectionCapacity_data();
    void collectionCapacity();
    void collectionIgnoresShortBlocks();
    void collectionWrapsAndMixesOldestFirst_data();
    void collectionWrapsAndMixesOldestFirst();
};

void TestRecurrenceFeatures::powerSpectrumMatchesPlainDft_data() {
    QTest::addColumn<int>("frameSize");
    QTest::addColumn<int>("fftSize");
    QTest::newRow("2048 in 2048") << 2048 << 2048;
    // A frame shorter than the transform: the 212 values after it have to count as zeros, and the
    // window has to span the 300 samples, not the 512.
    QTest::newRow("zero-padded 300 in 512") << 300 << 512;
}

void TestRecurrenceFeatures::powerSpectrumMatchesPlainDft() {
    QFETCH(int, frameSize);
    QFETCH(int, fftSize);
    SpectrumWorkspace workspace(frameSize, fftSize);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<double> windowed(static_cast<size_t>(fftSize), 0.0);
    for (int n = 0; n < frameSize; ++n) {
        // Noise puts some power in every bin, and the sine adds a strong peak near bin 0.05 * 2048
        // / (2 pi) = 16.3, so weak and strong bins are compared in one spectrum. The fixed seed
        // keeps runs repeatable.
        const float x = uniform(random) * 0.3f + 0.5f * std::sin(0.05f * n);
        workspace.frame()[n] = x;
        // Symmetric Hann window: dividing by frameSize - 1 makes both the first and the last
        // sample zero. A periodic window, divided by frameSize, would not match the workspace
        // within the tolerance.
        const double w = 0.5 * (1.0 - std::cos(2.0 * M_PI * n / (frameSize - 1)));
        windowed[static_cast<size_t>(n)] = x * w;
    }
    const Eigen::VectorXf& power = workspace.compute();
    QCOMPARE(power.size(), fftSize / 2 + 1);
    double peak = 0.0;
    std::vector<double> reference(static_cast<size_t>(fftSize / 2 + 1));
    for (int b = 0; b <= fftSize / 2; ++b) {
        std::complex<double> sum = 0.0;
        for (int n = 0; n < fftSize; ++n)
            sum +=
                windowed[static_cast<size_t>(n)] * std::polar(1.0, -2.0 * M_PI * b * n / fftSize);
        // Squared magnitude with no scaling by the transform size, so the workspace's power must
        // be unscaled as well.
        reference[static_cast<size_t>(b)] = std::norm(sum);
        peak = std::max(peak, std::norm(sum));
    }
    for (int b = 0; b <= fftSize / 2; ++b) {
        const double expected = reference[static_cast<size_t>(b)];
        // The relative part governs strong bins. The part tied to the peak allows for float
        // rounding, which spreads from the strongest bins into weak ones and would break a purely
        // relative limit there.
        if (std::abs(power[b] - expected) > 1e-5 * expected + 1e-7 * peak)
            QFAIL(qPrintable(QString("bin %1: %2 vs %3").arg(b).arg(power[b]).arg(expected)));
    }
}

void TestRecurrenceFeatures::melBinsAt48kHz() {
    const FeatureExtractor extractor{EngineConfig()};
    // 28 points for 26 filters, since filter j spans points j to j + 2 and neighbours overlap. A
    // bin is 48000 / 2048 = 23.4375 Hz wide, so the 8 kHz top edge falls at 341.33 and is cut to
    // 341.
    const std::vector<int> expected = {2,   5,   8,   12,  16,  20,  25,  30,  36,  42,
                                       49,  56,  65,  74,  84,  95,  106, 119, 134, 149,
                                       166, 185, 205, 228, 252, 279, 309, 341};
    QCOMPARE(extractor.melPointBins(), expected);
    QCOMPARE(extractor.featureDim(), 26);
    QCOMPARE(extractor.binCount(), 1025);
}

void TestRecurrenceFeatures::melFiltersHaveUnitSum() {
    const FeatureExtractor extractor{EngineConfig()};
    const Eigen::MatrixXf& filters = extractor.melFilterbank();
    QCOMPARE(filters.rows(), 26);
    QCOMPARE(filters.cols(), 1025);
    const std::vector<int>& points = extractor.melPointBins();
    for (int j = 0; j < filters.rows(); ++j) {
        // With weights adding up to 1 a filter gives the weighted mean of the power under it, so
        // the wide upper filters do not read higher than the narrow lower ones on a flat spectrum.
        QVERIFY(std::abs(filters.row(j).sum() - 1.0f) < 1e-5f);
        // The triangle rises from its own low bin and is zero outside lo..hi.
        for (int b = 0; b < filters.cols(); ++b) {
            // Filter 0 has points 2, 5 and 8, so its weights may be non-zero in bins 3 to 7 and
            // must be positive at its centre, bin 5.
            if (b <= points[static_cast<size_t>(j)] || b >= points[static_cast<size_t>(j) + 2])
                QCOMPARE(filters(j, b), 0.0f);
        }
        QVERIFY(filters(j, points[static_cast<size_t>(j) + 1]) > 0.0f);
    }
}

void TestRecurrenceFeatures::dctIsOrthonormal() {
    EngineConfig config;
    config.mfccCount = 26; // the full square matrix
    const FeatureExtractor extractor(config);
    const Eigen::MatrixXf& d = extractor.dctMatrix();
    // Rows of unit length at right angles to each other give the identity. This needs mfccCount
    // equal to the number of mel filters.
    const Eigen::MatrixXf product = d * d.transpose();
    QVERIFY((product - Eigen::MatrixXf::Identity(26, 26)).cwiseAbs().maxCoeff() < 1e-5f);
    // The kept 13 rows are the leading rows of the same matrix.
    const FeatureExtractor kept{EngineConfig()};
    // Keeping fewer coefficients must cut rows off without rescaling the remaining ones.
    QVERIFY((kept.dctMatrix() - d.topRows(13)).cwiseAbs().maxCoeff() < 1e-7f);
}

void TestRecurrenceFeatures::bandBins_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    // Band b covers 600 Hz from 2000 + 600 * b, its edges cut down to whole bins: 2000 / 23.4375 =
    // 85.33 gives 85 and 2600 / 23.4375 = 110.93 gives 110. Both ends belong to the band, hence
    // the bin shared with the next one.
    QTest::newRow("48k 2000-2600") << 48000 << 0 << 85 << 110;
    QTest::newRow("48k 2600-3200 shares bin 110") << 48000 << 1 << 110 << 136;
    QTest::newRow("48k 7400-8000") << 48000 << 9 << 315 << 341;
    // At 12 kHz a bin is 5.859 Hz wide. 5600 Hz falls in bin 955, but 6200 Hz would be bin 1058
    // and is held at 1024, the last one. Bands wholly above 6 kHz keep that single bin instead of
    // becoming empty.
    QTest::newRow("12k 5600-6200 clamps at the top") << 12000 << 6 << 955 << 1024;
    QTest::newRow("12k 6200-6800 collapses") << 12000 << 7 << 1024 << 1024;
    QTest::newRow("12k 7400-8000 collapses") << 12000 << 9 << 1024 << 1024;
}

void TestRecurrenceFeatures::bandBins() {
    QFETCH(int, rate);
    QFETCH(int, band);
    QFETCH(int, first);
    QFETCH(int, last);
    EngineConfig config;
    config.sampleRate = rate;
    const FeatureExtractor extractor(config);
    QCOMPARE(extractor.bandBins()[static_cast<size_t>(band)], std::make_pair(first, last));
}

void TestRecurrenceFeatures::melTopEdgeFollowsNyquist_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<float>("top");
    QTest::newRow("44.1 kHz keeps 8 kHz") << 44100 << 8000.0f;
    QTest::newRow("12 kHz drops to 6 kHz") << 12000 << 6000.0f;
}

void TestRecurrenceFeatures::melTopEdgeFollowsNyquist() {
    QFETCH(int, rate);
    QFETCH(float, top);
    EngineConfig config;
    config.sampleRate = rate;
    const FeatureExtractor extractor(config);
    // The extractor's own config holds the lowered limit, not the one passed in.
    QCOMPARE(extractor.config().melMaxHz, top);
    // The mel round trip may land just below the exact top bin.
    const int exact = static_cast<int>(2048.0 * top / rate);
    QVERIFY(extractor.melPointBins().back() == exact ||
            extractor.melPointBins().back() == exact - 1);
}

void TestRecurrenceFeatures::collapsedBandsHaveEqualEnergy() {
    EngineConfig config;
    config.sampleRate = 12000;
    FeatureExtractor extractor(config);
    // A ramp gives each bin a different power, so bands 7 to 9 can agree here because all three
    // read bin 1024, not because the spectrum is flat.
    Eigen::VectorXf power = Eigen::VectorXf::LinSpaced(1025, 1.0f, 2.0f);
    const FrameFeatures f = extractor.analyse(power, 0.1f);
    QCOMPARE(f.bandEnergy[7], f.bandEnergy[8]);
    QCOMPARE(f.bandEnergy[8], f.bandEnergy[9]);
    float sum = 0.0f;
    for (float e : f.bandEnergy)
        sum += e;
    // Band energies are shares of their total, and the collapsed bands count towards it too.
    QVERIFY(std::abs(sum - 1.0f) < 1e-5f);
}

void TestRecurrenceFeatures::sineCentroidAndDominantBand() {
    FeatureRecurrenceGraphEngine engine{EngineConfig()};
    const QVector<float> tone = ondavox::test::monoSine(48000, 4700.0, 2048);
    engine.pushSamples(tone.constData(), tone.size());
    QVERIFY(engine.addFrame(0.0f));
    const GraphNode& node = engine.nodes().back();
    // The centroid is a fraction of the Nyquist frequency: 4700 / 24000 = 0.196. The tolerance of
    // 0.01 stands for 240 Hz.
    QVERIFY(std::abs(node.centroid - 4700.0f / 24000.0f) < 0.01f);
    QVERIFY(std::abs(node.rms - 0.5f / std::sqrt(2.0f)) < 0.01f);
    // 4700 Hz lies in 4400-5000, the fifth band.
    const auto dominant = std::max_element(node.bandEnergy.begin(), node.bandEnergy.end());
    QCOMPARE(dominant - node.bandEnergy.begin(), 4);
    QVERIFY(*dominant > 0.9f);
}

void TestRecurrenceFeatures::firstFrameFluxIsTotalMagnitudeSquared() {
    FeatureRecurrenceGraphEngine engine{EngineConfig()};
    const QVector<float> tone = ondavox::test::monoSine(48000, 1000.0, 4096, 0.3);
    engine.pushSamples(tone.constData(), 2048);
    QVERIFY(engine.addFrame(0.0f));
    // Read before the next addFrame, which overwrites the workspace. Flux sums the squared changes
    // in magnitude since the previous frame; with nothing before the first frame, that is the sum
    // of the power itself.
    const double total = engine.workspace().power().cast<double>().sum();
    const float firstFlux = engine.nodes().back().flux;
    QVERIFY(std::abs(firstFlux - total) < 1e-4 * total);
    // One hop of 800 samples continues the same tone, so the magnitudes hardly move and the flux
    // collapses.
    engine.pushSamples(tone.constData() + 2048, 800);
    QVERIFY(engine.addFrame(1.0f / 60));
    QVERIFY(engine.nodes().back().flux < 0.01f * firstFlux);
}

void TestRecurrenceFeatures::featureVectorsHaveUnitLength() {
    FeatureRecurrenceGraphEngine engine{EngineConfig()};
    EngineConfig config;
    const QVector<float> mono = monoOf(ondavox::test::chords(48000, 3.0));
    QVERIFY(SnapshotFraming::analyse(engine, config, mono) > 100);
    for (const GraphNode& node : engine.nodes()) {
        QCOMPARE(static_cast<int>(node.feature.size()), 26);
        // Summed in double so that the check does not add float rounding of its own.
        double sum = 0.0;
        for (float v : node.feature)
            sum += static_cast<double>(v) * v;
        QVERIFY(std::abs(std::sqrt(sum) - 1.0) < 1e-5);
        QVERIFY(node.centroid >= 0.0f && node.centroid <= 1.0f);
        QCOMPARE(static_cast<int>(node.mfcc.size()), 13);
    }
}

void TestRecurrenceFeatures::sideOfMonoGivesIdenticalVectors() {
    StereoCollectionBuffer buffer;
    buffer.resize(48000, 2.0);
    const QVector<float> monoTone = ondavox::test::monoSine(48000, 440.0, 96000);
    QVector<float> stereo(2 * monoTone.size());
    for (int i = 0; i < monoTone.size(); ++i)
        stereo[2 * i] = stereo[2 * i + 1] = monoTone[i];
    buffer.feed(stereo, monoTone.size());
    FeatureRecurrenceGraphEngine engine{EngineConfig()};
    // Source 3 is half the difference of the channels, which is exactly zero for equal ones. The
    // engine therefore sees pure silence, though the buffer holds a tone.
    QVERIFY(SnapshotFraming::analyse(engine, EngineConfig(), buffer.mono(96000, 3)) > 1);
    const std::vector<float>& first = engine.nodes().front().feature;
    // Silence puts the same level in each mel band, and the DCT of a constant leaves its first
    // coefficient alone. Scaled to unit length, that entry becomes -1, so even a silent frame has
    // a vector of length 1.
    QVERIFY(std::abs(first[13] + 1.0f) < 1e-6f); // the first MFCC entry
    for (size_t i = 0; i < first.size(); ++i) {
        if (i != 13)
            QVERIFY(std::abs(first[i]) < 1e-6f);
    }
    for (const GraphNode& node : engine.nodes()) {
        QCOMPARE(node.feature, first);
        QCOMPARE(node.rms, 0.0f);
        QCOMPARE(node.flux, 0.0f);
        QCOMPARE(node.centroid, 0.0f);
    }
}

void TestRecurrenceFeatures::addFrameNeedsAFullFrame() {
    FeatureRecurrenceGraphEngine engine{EngineConfig()};
    // Three seconds at 48 kHz.
    QCOMPARE(engine.ringCapacity(), size_t(144000));
    const QVector<float> tone = ondavox::test::monoSine(48000, 440.0, 4096);
    engine.pushSamples(tone.constData(), 2047);
    QVERIFY(!engine.addFrame(0.0f));
    engine.pushSamples(tone.constData(), 1);
    QVERIFY(engine.addFrame(0.0f));
    // Drops the audio but not the graph: the next addFrame lacks a full frame, while the node made
    // earlier stays.
    engine.clearSamples();
    QVERIFY(!engine.addFrame(1.0f));
    QCOMPARE(engine.nodes().size(), size_t(1));
}

void TestRecurrenceFeatures::snapshotFramingAt48kHz() {
    QCOMPARE(SnapshotFraming::hop(48000, 60), 800);
    QCOMPARE(SnapshotFraming::hop(44100, 60), 735);
    // 48000 / 1000000 would round to 0, and a hop of 0 would never advance; the least step is one
    // sample.
    QCOMPARE(SnapshotFraming::hop(48000, 1000000), 1);
    const QVector<float> mono = monoOf(ondavox::test::chords(48000, 10.0));
    QCOMPARE(mono.size(), 480000);
    FeatureRecurrenceGraphEngine engine{EngineConfig()};
    EngineConfig config;
    // Longer than the 10 s of audio, so the early nodes are still in the history when they are
    // counted.
    config.historySeconds = 20.0f;
    // (480000 - 2048) / 800 = 597.44, so 597 hops fit after the first frame. The last 352 samples
    // do not fill another hop and are left out.
    QCOMPARE(SnapshotFraming::analyse(engine, config, mono), 598);
    const auto& nodes = engine.nodes();
    QCOMPARE(nodes.size(), size_t(598));
    QCOMPARE(nodes[0].time, 0.0f);
    QCOMPARE(nodes[1].time, 0.016666668f);
    // Not the exact 597 / 60 = 9.95 but 2e-5 above it, ten times the tolerance. Times computed as
    // j / 60 would fail here.
    QVERIFY(std::abs(nodes.back().time - 9.950020f) < 2e-6f);
    // Frame j covers samples j * hop .. j * hop + 2047: the last frame's
    // newest sample is sample 597 * 800 + 2047.
    FeatureRecurrenceGraphEngine direct{EngineConfig()};
    direct.pushSamples(mono.constData() + 597 * 800, 2048);
    direct.addFrame(0.0f);
    // Level and centroid depend on the frame alone. Flux is not compared, because it needs the
    // frame before, which this engine has not seen.
    QCOMPARE(direct.nodes().back().rms, nodes.back().rms);
    QCOMPARE(direct.nodes().back().centroid, nodes.back().centroid);
}

void TestRecurrenceFeatures::snapshotShorterThanAFrameDoesNothing() {
    FeatureRecurrenceGraphEngine engine{EngineConfig()};
    const QVector<float> tone = ondavox::test::monoSine(48000, 440.0, 4096);
    engine.pushSamples(tone.constData(), tone.size());
    engine.addFrame(0.0f);
    // One sample too few must leave the engine as it was, including the node from the earlier
    // frame.
    QCOMPARE(SnapshotFraming::analyse(engine, EngineConfig(), tone.mid(0, 2047)), 0);
    QCOMPARE(engine.nodes().size(), size_t(1));
    QCOMPARE(SnapshotFraming::analyse(engine, EngineConfig(), tone.mid(0, 2048)), 1);
}

void TestRecurrenceFeatures::configureResetsGraphState() {
    FeatureRecurrenceGraphEngine engine{EngineConfig()};
    const QVector<float> mono = monoOf(ondavox::test::chords(48000, 1.0));
    SnapshotFraming::analyse(engine, EngineConfig(), mono);
    engine.buildGraph();
    // Copied, not referenced, because configure empties the node list.
    const QVector3D firstPosition = engine.nodes().front().position;
    const float firstFlux = engine.nodes().front().flux;
    QVERIFY(!engine.edges().empty());
    engine.configure(EngineConfig());
    QVERIFY(engine.nodes().empty());
    QVERIFY(engine.edges().empty());
    // Phases and the previous spectrum start again from zero.
    SnapshotFraming::analyse(engine, EngineConfig(), mono);
    // buildGraph has not run this time, so the first node's position must already be settled when
    // its frame is added.
    QCOMPARE(engine.nodes().front().position, firstPosition);
    QCOMPARE(engine.nodes().front().flux, firstFlux);
}

void TestRecurrenceFeatures::collectionCapacity_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("capacity");
    QTest::newRow("1.5 s at 48 kHz") << 48000 << 1.5 << 72000;
    QTest::newRow("no rate means 48 kHz") << 0 << 2.0 << 96000;
    // 2000 * 1.0 would be 2000 frames and is raised to the minimum. The wrap test below uses the
    // same settings to get a small buffer.
    QTest::newRow("at least 4096 frames") << 2000 << 1.0 << 4096;
    QTest::newRow("rounded to nearest") << 44100 << 1.00001 << 44100;
}

void TestRecurrenceFeatures::collectionCapacity() {
    QFETCH(int, rate);
    QFETCH(double, seconds);
    QFETCH(int, capacity);
    StereoCollectionBuffer buffer;
    buffer.resize(rate, seconds);
    QCOMPARE(buffer.capacity(), capacity);
    QCOMPARE(buffer.filled(), 0);
    QVERIFY(!buffer.isFull());
}

void TestRecurrenceFeatures::collectionIgnoresShortBlocks() {
    StereoCollectionBuffer buffer;
    buffer.resize(48000, 1.0);
    QVector<float> block(9, 0.25f);
    // A block too short for its frame count is dropped whole; the four complete frames in it are
    // not stored either.
    buffer.feed(block, 5); // needs 10 floats
    QCOMPARE(buffer.writePosition(), 0);
    buffer.feed(block, 0);
    buffer.feed(block, -1);
    QCOMPARE(buffer.writePosition(), 0);
    // Four frames need 8 floats, and the ninth is ignored.
    buffer.feed(block, 4);
    QCOMPARE(buffer.writePosition(), 4);
    QCOMPARE(buffer.filled(), 4);
}

void TestRecurrenceFeatures::collectionWrapsAndMixesOldestFirst_data() {
    QTest::addColumn<int>("source");
    QTest::addColumn<float>("expectedForFrame10");
    // Frame i holds left = i and right = -2 i.
    QTest::newRow("left") << 0 << 10.0f;
    // Mid is (left + right) / 2 and side (left - right) / 2: for frame 10, with 10 and -20, that
    // makes -5 and 15.
    QTest::newRow("right") << 1 << -20.0f;
    QTest::newRow("mid") << 2 << -5.0f;
    QTest::newRow("side") << 3 << 15.0f;
    QTest::newRow("unknown mixes mid") << 7 << -5.0f;
}

void TestRecurrenceFeatures::collectionWrapsAndMixesOldestFirst() {
    QFETCH(int, source);
    QFETCH(float, expectedForFrame10);
    StereoCollectionBuffer buffer;
    buffer.resize(2000, 1.0); // 4096 frames
    const int total = 4096 + 100;
    QVector<float> stereo(2 * total);
    for (int i = 0; i < total; ++i) {
        stereo[2 * i] = static_cast<float>(i);
        stereo[2 * i + 1] = static_cast<float>(-2 * i);
    }
    buffer.feed(stereo.mid(0, 2 * 4000), 4000);
    QVERIFY(!buffer.isFull());
    // These 196 frames straddle the end: 96 fill places 4000 to 4095 and the other 100 overwrite
    // the oldest from place 0, which leaves the write position at 100.
    buffer.feed(stereo.mid(2 * 4000), total - 4000);
    QVERIFY(buffer.isFull());
    QCOMPARE(buffer.filled(), 4096);
    QCOMPARE(buffer.writePosition(), 100);
    // The 4096 newest frames are 100 .. 4195, oldest first.
    const QVector<float> all = buffer.mono(4096, source);
    QCOMPARE(all.size(), 4096);
    // Asking for fewer frames drops the oldest ones, so the result starts at frame 110 and still
    // ends with the newest.
    const QVector<float> last = buffer.mono(4086, source);
    QCOMPARE(last.size(), 4086);
    QCOMPARE(last.front(), all[10]);
    QCOMPARE(last.back(), all.back());
    StereoCollectionBuffer small;
    small.resize(2000, 1.0);
    // Frames 0 to 10, so the newest single frame is frame 10, the one the rows give values for.
    small.feed(stereo.mid(0, 2 * 11), 11);
    QCOMPARE(small.mono(1, source).front(), expectedForFrame10);
    // Non-finite samples count as silence.
    QVector<float> bad = {std::nanf(""), INFINITY};
    small.feed(bad, 1);
    QCOMPARE(small.mono(1, source).front(), 0.0f);
}

ONDAVOX_TEST_MAIN(TestRecurrenceFeatures)
#include "tst_recurrencefeatures.moc"
