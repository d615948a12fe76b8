// The curves' points and chunk rows are made again whenever anything they
// are drawn from changes, the analysis's length, rate and range included,
// and kept while nothing does.

#include "scope/raster/spectrumcurvecache.h"
#include "scope/analysis/spectrumanalysis.h"
#include "tests/support/testenvironment.h"

#include <cmath>
#include <functional>
#include <QTest>

namespace {

QVector<float> sineBlock(int frames, double frequency) {
    QVector<float> block(2 * frames);
    for (int i = 0; i < frames; ++i)
        block[2 * i] = block[2 * i + 1] = float(0.8 * std::sin(2 * M_PI * frequency * i / 48000));
    return block;
}

using Change = std::function<void(SpectrumAnalysis&, SpectrumCurveCache::Frame&)>;

} // namespace

Q_DECLARE_METATYPE(Change)

class TestSpectrumCurveCache : public QObject {
    Q_OBJECT

private slots:
    void pointsFollowWhatTheyAreDrawnFrom_data();
    void pointsFollowWhatTheyAreDrawnFrom();
    void chunkRowsFollowTheLineAndTheEnvelope();
};

void TestSpectrumCurveCache::pointsFollowWhatTheyAreDrawnFrom_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("remade");
    // New levels without a new generation are not looked at: the count is
    // what tells the cache the levels changed.
    QTest::addRow("levels alone") << Change([](SpectrumAnalysis& a, SpectrumCurveCache::Frame&) {
        a.feed(sineBlock(4096, 3000), 4096);
    }) << false;
    QTest::addRow("generation") << Change([](SpectrumAnalysis& a, SpectrumCurveCache::Frame& f) {
        a.feed(sineBlock(4096, 3000), 4096);
        ++f.generation;
    }) << true;
    QTest::addRow("plot") << Change([](SpectrumAnalysis&, SpectrumCurveCache::Frame& f) {
        f.plot.adjust(0, 10, -50, 0);
    }) << true;
    QTest::addRow("plot moved") << Change([](SpectrumAnalysis&, SpectrumCurveCache::Frame& f) {
        f.plot.translate(7, 3);
    }) << true;
    QTest::addRow("axis") << Change([](SpectrumAnalysis&, SpectrumCurveCache::Frame& f) {
        f.logarithmic = false;
    }) << true;
    QTest::addRow("range") << Change([](SpectrumAnalysis& a, SpectrumCurveCache::Frame&) {
        a.setDbRange(-60, 0);
    }) << true;
    QTest::addRow("fft size") << Change([](SpectrumAnalysis& a, SpectrumCurveCache::Frame&) {
        a.setFftSize(2048);
    }) << true;
    QTest::addRow("sample rate") << Change([](SpectrumAnalysis& a, SpectrumCurveCache::Frame&) {
        a.setSampleRate(44100);
    }) << true;
}

void TestSpectrumCurveCache::pointsFollowWhatTheyAreDrawnFrom() {
    QFETCH(Change, change);
    QFETCH(bool, remade);
    SpectrumAnalysis analysis;
    analysis.feed(sineBlock(4096, 440), 4096);
    SpectrumCurveCache cache(analysis);
    SpectrumCurveCache::Frame frame{QRect(52, 22, 700, 300), true, 1};
    const QVector<QPointF> before = cache.points(frame, false);
    const QVector<QPointF> beforePeaks = cache.points(frame, true);
    QVERIFY(before.size() > 100);
    change(analysis, frame);
    // What a cache that never saw the old frame makes.
    SpectrumCurveCache fresh(analysis);
    const QVector<QPointF> expected = remade ? fresh.points(frame, false) : before;
    const QVector<QPointF> expectedPeaks = remade ? fresh.points(frame, true) : beforePeaks;
    QVERIFY(!remade || expected != before);
    QCOMPARE(cache.points(frame, false), expected);
    QCOMPARE(cache.points(frame, true), expectedPeaks);
}

void TestSpectrumCurveCache::chunkRowsFollowTheLineAndTheEnvelope() {
    SpectrumAnalysis analysis;
    analysis.feed(sineBlock(4096, 440), 4096);
    SpectrumCurveCache cache(analysis);
    const SpectrumCurveCache::Frame frame{QRect(52, 22, 700, 300), true, 1};
    const int chunks = SpectrumCurveCache::chunkCount(frame.plot);
    QCOMPARE(chunks, 11);
    const QVector<QPair<int, int>> thin = cache.chunkRows(frame, 1.4);
    QCOMPARE(thin.size(), 2 * chunks);
    // A wider line reaches further: every chunk's rows grow (within the plot).
    const QVector<QPair<int, int>> wide = cache.chunkRows(frame, 9.0);
    for (int i = 0; i < thin.size(); ++i) {
        QVERIFY(wide[i].first <= thin[i].first);
        QVERIFY(wide[i].second >= thin[i].second);
    }
    QVERIFY(wide != thin);
    QVERIFY(thin[chunks].first <= thin[chunks].second); // the envelope's first chunk
    // Without the envelope its chunks reach no rows.
    analysis.setPeakHold(false);
    const QVector<QPair<int, int>> alone = cache.chunkRows(frame, 1.4);
    for (int i = chunks; i < alone.size(); ++i)
        QVERIFY(alone[i].first > alone[i].second);
    QCOMPARE(alone.mid(0, chunks), thin.mid(0, chunks));
}

ONDAVOX_TEST_MAIN(TestSpectrumCurveCache)
#include "tst_spectrumcurvecache.moc"
