// Bins, decay and percentiles of the loudness histograms.

#include "scope/analysis/loudnesshistogram.h"
#include "tests/support/testenvironment.h"

#include <QApplication>

// Checks how loudness values from -70 to 5 LUFS are sorted into bins and what is derived from the
// counts. Each add() puts one value into two histograms, a display that decays with every value
// and a cumulative one that does not, and each fifth value recomputes the percentiles from the
// cumulative counts. Clearing or changing the bin width empties the counts and restarts the
// statistics.
class TestLoudnessHistogram : public QObject {
    Q_OBJECT

private slots:
    void binCounts_data() {
        QTest::addColumn<float>("width");
        QTest::addColumn<float>("storedWidth");
        QTest::addColumn<int>("bins");
        // The range spans 75 LU with a bin centred on either end, so the count is 75 / width + 1:
        // 0.5 gives 151. A width of 40 would leave fewer than 3, so the minimum of 8 applies.
        QTest::addRow("default 0.5") << 0.5f << 0.5f << 151;
        QTest::addRow("0.1") << 0.1f << 0.1f << 751;
        QTest::addRow("1.0") << 1.0f << 1.0f << 76;
        QTest::addRow("0.01 raised to 0.05") << 0.01f << 0.05f << 1501;
        QTest::addRow("negative raised to 0.05") << -3.0f << 0.05f << 1501;
        QTest::addRow("wide keeps 8 bins") << 40.0f << 40.0f << 8;
    }

    void binCounts() {
        QFETCH(float, width);
        QFETCH(float, storedWidth);
        QFETCH(int, bins);
        LoudnessHistogram h;
        h.setBinWidth(width);
        QCOMPARE(h.binWidth(), storedWidth);
        QCOMPARE(h.binCount(), bins);
        QCOMPARE(h.display().size(), bins);
        QCOMPARE(h.cumulative().size(), bins);
    }

    void valuesLandInTheirBins_data() {
        QTest::addColumn<float>("lufs");
        QTest::addColumn<int>("bin");
        QTest::addRow("minimum") << -70.0f << 0;
        QTest::addRow("below range") << -200.7f << 0;
        QTest::addRow("maximum") << 5.0f << 150;
        QTest::addRow("above range") << 12.0f << 150;
        // The bin is (lufs + 70) / 0.5 rounded to nearest: -23.24 gives 93.52 and -22.76 gives
        // 94.48, both bin 94, while -22.7 gives 94.6 and moves on to 95.
        QTest::addRow("-23 exact") << -23.0f << 94;
        QTest::addRow("within half a bin below") << -23.24f << 94;
        QTest::addRow("within half a bin above") << -22.76f << 94;
        QTest::addRow("next bin") << -22.7f << 95;
    }

    void valuesLandInTheirBins() {
        QFETCH(float, lufs);
        QFETCH(int, bin);
        LoudnessHistogram h;
        h.add(lufs);
        QCOMPARE(h.display().at(bin), 1.0f);
        QCOMPARE(h.cumulative().at(bin), 1.0f);
        // The total shows that the value was counted once and left nothing in another bin.
        float total = 0;
        for (float v : h.cumulative())
            total += v;
        QCOMPARE(total, 1.0f);
    }

    void displayDecaysCumulativeDoesNot() {
        LoudnessHistogram h;
        h.setDecay(0.5f);
        h.add(-20.0f);
        h.add(-10.0f);
        h.add(-10.0f);
        // Decay is applied to all bins before the new value is added. The -20 entry goes 1, 0.5,
        // 0.25; the -10 bin goes 1, then 0.5 + 1 = 1.5.
        QCOMPARE(h.display().at(h.binFor(-20.0f)), 0.25f);
        QCOMPARE(h.display().at(h.binFor(-10.0f)), 1.5f);
        QCOMPARE(h.cumulative().at(h.binFor(-20.0f)), 1.0f);
        QCOMPARE(h.cumulative().at(h.binFor(-10.0f)), 2.0f);
    }

    void decayIsClamped_data() {
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("stored");
        QTest::addRow("below") << -0.5f << 0.0f;
        QTest::addRow("within") << 0.9f << 0.9f;
        QTest::addRow("above") << 1.5f << 1.0f;
    }

    void decayIsClamped() {
        QFETCH(float, value);
        QFETCH(float, stored);
        LoudnessHistogram h;
        h.setDecay(value);
        QCOMPARE(h.decay(), stored);
    }

    void percentilesEveryFifthValue() {
        LoudnessHistogram h;
        for (int i = 0; i < 4; ++i)
            QVERIFY(!h.add(-20.0f));
        // Until the first computation the percentiles rest at the ends of the range. add() returns
        // true only when it has recomputed them.
        QCOMPARE(h.p10(), -70.0f);
        QCOMPARE(h.p95(), 5.0f);
        QVERIFY(h.add(-20.0f));
        QCOMPARE(h.p10(), -20.0f);
        QCOMPARE(h.p95(), -20.0f);
        QCOMPARE(h.spread(), 0.0f);
    }

    void percentilesOfASpread() {
        // 100 values, one per 0.5 LU from -60 to -10.5: P10 at the 10th
        // value, P95 at the 95th.
        LoudnessHistogram h;
        h.setDecay(0.0f);
        for (int i = 0; i < 100; ++i)
            h.add(-60.0f + 0.5f * i);
        // 100 is a multiple of five, so the last add() has brought the percentiles up to date.
        // They are -55.5 and -13, 42.5 apart.
        QCOMPARE(h.p10(), -60.0f + 0.5f * 9);
        QCOMPARE(h.p95(), -60.0f + 0.5f * 94);
        QCOMPARE(h.spread(), 0.5f * 85);
        // The display kept only the newest value; the percentiles did not decay.
        QCOMPARE(h.display().at(h.binFor(-10.5f)), 1.0f);
    }

    void clearAndNewWidthStartOver() {
        LoudnessHistogram h;
        for (int i = 0; i < 5; ++i)
            h.add(-30.0f);
        QCOMPARE(h.p10(), -30.0f);
        h.setBinWidth(1.0f);
        // Old counts can't be carried over to bins of another width, so the histogram starts
        // empty.
        QCOMPARE(h.p10(), -70.0f);
        QCOMPARE(h.p95(), 5.0f);
        QCOMPARE(h.cumulative().at(h.binFor(-30.0f)), 0.0f);
        for (int i = 0; i < 5; ++i)
            h.add(-30.0f);
        h.clear();
        QCOMPARE(h.p95(), 5.0f);
        // Zero, although the percentiles are back at -70 and 5: the spread of no data isn't their
        // difference.
        QCOMPARE(h.spread(), 0.0f);
        QCOMPARE(h.display().at(h.binFor(-30.0f)), 0.0f);
        // The statistics interval restarts too.
        for (int i = 0; i < 4; ++i)
            QVERIFY(!h.add(-30.0f));
        QVERIFY(h.add(-30.0f));
    }
};

ONDAVOX_TEST_MAIN(TestLoudnessHistogram)
#include "tst_loudnesshistogram.moc"
