// Point preparation of the vectorscope: ring capacity, budget, soft clip, mapping,
// merging, chunks and the spline.

#include "scope/analysis/lissajoustrace.h"
#include "scope/analysis/stereosamplering.h"
#include "tests/support/testenvironment.h"

#include <QApplication>

// Calls the steps from samples to drawn line one at a time, without a widget: build() turns ring
// samples into points between -1 and 1, map() turns those into pixels, strokeLine() makes the
// line, and simplify() thins it. Each test makes its own input, so a failure points at one step.
class TestLissajousTrace : public QObject {
    Q_OBJECT

private slots:
    // The rows follow from the larger of 2 s of frames and 4 x points, held to at most 10 s and at
    // least 4096. For 8000 Hz and 50000 points, 200000 is cut to 80000; for 1000 Hz and 64 points,
    // 2000 is raised to 4096.
    void ringCapacity_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("capacity");
        QTest::addRow("defaults: 2 s") << 48000 << 2048 << 96000;
        QTest::addRow("50000 points: 4 x points") << 48000 << 50000 << 200000;
        QTest::addRow("64 points: 2 s") << 48000 << 64 << 96000;
        QTest::addRow("unknown rate as 48 kHz") << 0 << 2048 << 96000;
        QTest::addRow("44.1 kHz") << 44100 << 2048 << 88200;
        QTest::addRow("at most 10 s") << 8000 << 50000 << 80000;
        QTest::addRow("at least 4096") << 1000 << 64 << 4096;
    }

    void ringCapacity() {
        QFETCH(int, rate);
        QFETCH(int, points);
        QFETCH(int, capacity);
        QCOMPARE(LissajousTrace::ringCapacity(rate, points), capacity);
    }

    void sourcesSelectTheAxes_data() {
        QTest::addColumn<int>("xSource");
        QTest::addColumn<int>("ySource");
        QTest::addColumn<QPointF>("point");
        // L = 0.5, R = -0.25: M = 0.125, S = 0.375, soft-clipped.
        QTest::addRow("R, L") << 1 << 0 << QPointF(-0.2, 1.0 / 3);
        // M is half the sum of left and right, S half their difference. The clip then gives x / (1
        // + |x|), so 0.375 becomes 0.375 / 1.375.
        QTest::addRow("M, S") << 2 << 3 << QPointF(0.125 / 1.125, 0.375 / 1.375);
        // Codes outside 0 to 3 fall back to the left channel instead of failing.
        QTest::addRow("other codes: L") << 7 << -1 << QPointF(1.0 / 3, 1.0 / 3);
    }

    void sourcesSelectTheAxes() {
        QFETCH(int, xSource);
        QFETCH(int, ySource);
        QFETCH(QPointF, point);
        StereoSampleRing ring;
        ring.resize(4096);
        // The same frame is written twice because build() gives no points for a single one.
        ring.write(QVector<float>{0.5f, -0.25f, 0.5f, -0.25f}, 2);
        LissajousTrace::Settings settings;
        settings.xSource = xSource;
        settings.ySource = ySource;
        QVector<QPointF> trace;
        LissajousTrace::build(ring, settings, QSize(400, 300), trace);
        QCOMPARE(trace.size(), 2);
        QCOMPARE(trace.last(), point);
    }

    void softClip_data() {
        QTest::addColumn<double>("in");
        QTest::addColumn<double>("out");
        QTest::addRow("zero") << 0.0 << 0.0;
        QTest::addRow("one") << 1.0 << 0.5;
        QTest::addRow("three") << 3.0 << 0.75;
        QTest::addRow("minus one") << -1.0 << -0.5;
        // 1e12 / (1 + 1e12) is about 1 - 1e-12, so even a huge value stays below 1.
        QTest::addRow("huge stays inside") << 1e12 << 1.0 - 1e-12;
    }

    void softClip() {
        QFETCH(double, in);
        QFETCH(double, out);
        QCOMPARE(LissajousTrace::softClip(in), out);
        // QCOMPARE allows doubles a small relative difference, so the strict bound needs a check
        // of its own.
        QVERIFY(std::abs(LissajousTrace::softClip(in)) < 1.0);
    }

    // The budgets agree with 6 x ((width - 16) + (height - 16)), kept between 1500 and 40000:
    // 700x500 gives 6 x (684 + 484) = 7008. The step is n / budget rounded down, but at least 1:
    // 50000 / 7008 gives 7. Because of the rounding, more points than the budget can remain, as
    // with 2048 points against 1500.
    void budgetAndStep_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("budget");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("step");
        QTest::addRow("small widget: floor") << QSize(100, 80) << 1500 << 2048 << 1;
        QTest::addRow("700x500") << QSize(700, 500) << 7008 << 8192 << 1;
        QTest::addRow("700x500, 50000 points") << QSize(700, 500) << 7008 << 50000 << 7;
        QTest::addRow("full hd") << QSize(1920, 1080) << 17808 << 8192 << 1;
        QTest::addRow("huge: ceiling") << QSize(8000, 8000) << 40000 << 50000 << 1;
        QTest::addRow("empty widget") << QSize(0, 0) << 1500 << 4000 << 2;
    }

    void budgetAndStep() {
        QFETCH(QSize, size);
        QFETCH(int, budget);
        QFETCH(int, n);
        QFETCH(int, step);
        QCOMPARE(LissajousTrace::pointBudget(size), budget);
        QCOMPARE(LissajousTrace::sampleStep(n, budget), step);
    }

    void buildsFromTheNewestSamples() {
        StereoSampleRing ring;
        ring.resize(4096);
        // The block is longer than the ring, so its first 904 frames are lost and the newest ones
        // must still come out in order.
        QVector<float> block(2 * 5000);
        for (int i = 0; i < 5000; ++i) {
            block[2 * i] = 0.0001f * i; // left
            block[2 * i + 1] = -1.0f;   // right
        }
        ring.write(block, 5000);
        LissajousTrace::Settings settings;
        settings.points = 100;
        settings.gainX = 3.0;
        QVector<QPointF> trace;
        LissajousTrace::build(ring, settings, QSize(400, 300), trace);
        QCOMPARE(trace.size(), 100);
        // X is R at gain 3: -3 soft-clips to -0.75; Y is L of frames 4900..4999.
        QCOMPARE(trace.first().x(), -0.75);
        // The product is formed in float, as it was when the block was filled, and widened
        // afterwards. Computing it in double would give a slightly different number.
        QCOMPARE(trace.first().y(), LissajousTrace::softClip(double(0.0001f * 4900)));
        QCOMPARE(trace.last().y(), LissajousTrace::softClip(double(0.0001f * 4999)));
    }

    void buildNeedsTwoSamples() {
        StereoSampleRing ring;
        ring.resize(96000);
        // Starts with an old point in the output, to show that build() empties it even when there
        // is nothing to draw.
        QVector<QPointF> trace{QPointF(0.1, 0.1)};
        LissajousTrace::build(ring, {}, QSize(400, 300), trace);
        QVERIFY(trace.isEmpty());
        ring.write(QVector<float>{0.5f, 0.5f}, 1);
        LissajousTrace::build(ring, {}, QSize(400, 300), trace);
        QVERIFY(trace.isEmpty());
        ring.write(QVector<float>{0.5f, 0.5f}, 1);
        LissajousTrace::build(ring, {}, QSize(400, 300), trace);
        QCOMPARE(trace.size(), 2);
    }

    // The side is the shorter edge less 16, centred with halves rounded down. For 320x601 the side
    // is 304 and the top is (601 - 304) / 2 = 148.
    void plotSquare_data() {
        QTest::addColumn<QRect>("widget");
        QTest::addColumn<QRect>("square");
        QTest::addRow("wide") << QRect(0, 0, 700, 500) << QRect(108, 8, 484, 484);
        QTest::addRow("tall") << QRect(0, 0, 320, 601) << QRect(8, 148, 304, 304);
        QTest::addRow("odd difference") << QRect(0, 0, 401, 400) << QRect(8, 8, 384, 384);
    }

    void plotSquare() {
        QFETCH(QRect, widget);
        QFETCH(QRect, square);
        QCOMPARE(LissajousTrace::plotSquare(widget), square);
    }

    void mapsAndMergesClosePoints() {
        // The square covers x 10 to 110 and y 20 to 120, so (0, 0) maps to its centre (60, 70). Y
        // points up in the trace and down on screen, which puts (1, 1) at (110, 20).
        const QRect square(10, 20, 101, 101); // half extent 50
        const QVector<QPointF> trace{{0.0, 0.0}, {0.01, 0.0},  {0.01, 0.005}, {0.02, 0.0},
                                     {1.0, 1.0}, {-1.0, -1.0}, {-1.0, -1.0}};
        QVector<QPointF> pixels;
        // The distance is measured from the last point kept, not from the one before. (60.5,
        // 69.75) lies 0.5 + 0.25 from (60, 70) and just reaches the limit; from the merged (60.5,
        // 70) it would be only 0.25 away.
        LissajousTrace::map(trace, square, 0.75, pixels);
        // A 0.5 px step is merged; 0.75 px (Manhattan) steps are kept; the
        // repeated last point is merged.
        const QVector<QPointF> expected{{60, 70}, {60.5, 69.75}, {61, 70}, {110, 20}, {10, 120}};
        QCOMPARE(pixels, expected);
    }

    void chunksCoverThePointsWithOverlap_data() {
        QTest::addColumn<int>("n");
        QTest::addRow("2") << 2;
        QTest::addRow("3") << 3;
        QTest::addRow("30") << 30;
        QTest::addRow("1000") << 1000;
        QTest::addRow("8191") << 8191;
        QTest::addRow("40000") << 40000;
    }

    void chunksCoverThePointsWithOverlap() {
        QFETCH(int, n);
        const QVector<LissajousTrace::Chunk> chunks = LissajousTrace::chunks(n);
        QVERIFY(!chunks.isEmpty());
        QCOMPARE(chunks.first().first, 0);
        QCOMPARE(chunks.last().last, n - 1);
        // Repeats the expected chunk sizing. For n = 1000, 1000 / 250 = 4 is raised to 12 chunks'
        // worth, so the size is 83 and the later chunks start at 82, 165 and so on.
        const int segments = qBound(12, n / 250, 96);
        const int size = qMax(2, n / segments);
        for (int i = 1; i < chunks.size(); ++i) {
            // Each chunk starts one segment before its predecessor ends.
            QCOMPARE(chunks[i].first, chunks[i - 1].last - 1);
            QCOMPARE(chunks[i].first, i * size - 1);
        }
    }

    // The third argument names a segment by the index of its end point, so it runs from 1 to n -
    // 1.
    void catmullRomControlPoints() {
        const QVector<QPointF> p{{0, 0}, {6, 0}, {12, 6}, {12, 12}};
        QPointF c1, c2;
        // Segment P1 to P2: P1 + (P2 - P0)/6 and P2 - (P3 - P1)/6.
        LissajousTrace::catmullRomControls(p.constData(), 4, 2, c1, c2);
        // (6, 0) + ((12, 6) - (0, 0)) / 6 = (8, 1).
        QCOMPARE(c1, QPointF(8, 1));
        QCOMPARE(c2, QPointF(11, 4));
        // The ends use themselves as missing neighbours.
        LissajousTrace::catmullRomControls(p.constData(), 4, 1, c1, c2);
        // P0 stands in for the point before it: (0, 0) + ((6, 0) - (0, 0)) / 6 = (1, 0).
        QCOMPARE(c1, QPointF(1, 0));
        LissajousTrace::catmullRomControls(p.constData(), 4, 3, c1, c2);
        QCOMPARE(c2, QPointF(12, 11));
    }

    void splinePassesThroughThePoints() {
        const QVector<QPointF> p{{0, 0}, {30, 0}, {60, 30}, {60, 60}, {0, 60}};
        QVector<QPointF> line;
        LissajousTrace::strokeLine(p.constData(), p.size(), true, line);
        QVERIFY(line.size() > 3 * p.size());
        int matched = 0;
        for (const QPointF& q : line)
            matched += p.contains(q) ? 1 : 0;
        // Each given point must appear exactly once: a joint stored by both of its segments would
        // push the count above five.
        QCOMPARE(matched, p.size());
        QCOMPARE(line.first(), p.first());
        QCOMPARE(line.last(), p.last());
        // Flattened into pieces well shorter than the 30-pixel segments.
        for (int i = 1; i < line.size(); ++i)
            QVERIFY(QLineF(line[i - 1], line[i]).length() < 12.0);
        // The curve bulges outwards at the corner (60, 30)-(60, 60): the
        // midpoint of that segment lies right of x = 60.
        QPointF c1, c2;
        LissajousTrace::catmullRomControls(p.constData(), p.size(), 3, c1, c2);
        // The point of the cubic Bezier at its middle parameter. With controls (65, 40) and (70,
        // 55) it is (65.625, 46.875), clearly right of 60.
        const QPointF mid = (p[2] + 3 * c1 + 3 * c2 + p[3]) / 8;
        QVERIFY(mid.x() > 60);
        // The flattened line stays within a quarter pixel or so of the curve.
        double closest = 1e9;
        for (int i = 1; i < line.size(); ++i) {
            const QPointF d = line[i] - line[i - 1];
            const double l2 = QPointF::dotProduct(d, d);
            // The clamp keeps the nearest point on the piece itself. Without it, the extension of
            // a distant piece could pass close to the curve and hide a gap.
            const double t = qBound(0.0, QPointF::dotProduct(mid - line[i - 1], d) / l2, 1.0);
            closest = qMin(closest, QLineF(line[i - 1] + t * d, mid).length());
        }
        QVERIFY2(closest < 0.35, qPrintable(QString::number(closest)));
    }

    void piecesFollowTheScale() {
        // At 1.5 device pixels per pixel the same curve, 1.5 times larger in
        // device pixels, is cut into the same pieces.
        const QVector<QPointF> p{{0, 0}, {30, 2}, {61, 30}, {60, 63}, {3, 60}, {10, 12}};
        QVector<QPointF> larger;
        for (const QPointF& q : p)
            larger.append(1.5 * q);
        QVector<QPointF> line, largerLine;
        LissajousTrace::strokeLine(p.constData(), p.size(), true, line);
        LissajousTrace::strokeLine(larger.constData(), larger.size(), true, largerLine, 1.5);
        LissajousTrace::simplify(line, 0.2);
        // The tolerance is given in device pixels, so it grows with the scale: 0.2 x 1.5 = 0.3.
        LissajousTrace::simplify(largerLine, 0.3, 1.5);
        // Must come before the loop, which uses the index of one line for both.
        QCOMPARE(largerLine.size(), line.size());
        for (int i = 0; i < line.size(); ++i)
            QVERIFY(QLineF(1.5 * line[i], largerLine[i]).length() < 1e-9);
    }

    void simplifyJoinsNearlyStraightRuns_data() {
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<QVector<QPointF>>("expected");
        // The point (2, 0.1) is 0.1 off the straight line from end to end, within the tolerance of
        // 0.2 used below.
        QTest::newRow("straight run") << QVector<QPointF>{{0, 0}, {1, 0}, {2, 0.1}, {3, 0}, {4, 0}}
                                      << QVector<QPointF>{{0, 0}, {4, 0}};
        QTest::newRow("corner kept") << QVector<QPointF>{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}
                                     << QVector<QPointF>{{0, 0}, {2, 0}, {2, 2}};
        QTest::newRow("bend beyond tolerance")
            << QVector<QPointF>{{0, 0}, {2, 0.5}, {4, 0}} << QVector<QPointF>{{0, 0}, {2, 0.5}, {4, 0}};
        // (3, 0) lies on the line through its neighbours but beyond them. Testing the distance to
        // that line alone would drop it and shorten the stroke from 3 to 1.
        QTest::newRow("turning back kept")
            << QVector<QPointF>{{0, 0}, {3, 0}, {1, 0}} << QVector<QPointF>{{0, 0}, {3, 0}, {1, 0}};
        // The points are all in line, so here it is the length of a piece that ends it: 8 is still
        // joined, 12 is not.
        QTest::newRow("pieces stay short")
            << QVector<QPointF>{{0, 0}, {4, 0}, {8, 0}, {12, 0}, {16, 0}}
            << QVector<QPointF>{{0, 0}, {8, 0}, {16, 0}};
        QTest::newRow("two points") << QVector<QPointF>{{0, 0}, {5, 5}}
                                    << QVector<QPointF>{{0, 0}, {5, 5}};
    }

    void simplifyJoinsNearlyStraightRuns() {
        QFETCH(QVector<QPointF>, points);
        QFETCH(QVector<QPointF>, expected);
        // Works in place: the input vector is also the result.
        LissajousTrace::simplify(points, 0.2);
        QCOMPARE(points, expected);
    }

    void straightWithoutSmoothingOrForTwoPoints() {
        const QVector<QPointF> p{{0, 0}, {60, 0}, {120, 60}};
        QVector<QPointF> line;
        LissajousTrace::strokeLine(p.constData(), 3, false, line);
        QCOMPARE(line, p);
        // The vector still holds three points from the call above, so this also shows that
        // strokeLine() replaces the content instead of adding to it.
        LissajousTrace::strokeLine(p.constData(), 2, true, line);
        QCOMPARE(line, p.mid(0, 2));
    }
};

ONDAVOX_TEST_MAIN(TestLissajousTrace)
#include "tst_lissajoustrace.moc"
