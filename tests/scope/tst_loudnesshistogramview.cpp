// The loudness view as the panel drives it: activity, the first 3 s,
// statistics signals, formats, bin widths and a painted picture.

#include "scope/loudnesshistogramview.h"
#include "tests/support/testsignals.h"
#include "tests/scope/viewpainting.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QSignalSpy>

using namespace ondavox::test;

namespace {

// Feeds a signal in 10 ms capture-sized pieces.
void feed(LoudnessHistogramView& view, const QVector<float>& signal, int rate = 48000) {
    // 480 frames at 48000, well under the 100 ms block, so the view has to assemble its blocks
    // across calls. The last piece is shorter when the signal isn't a multiple of this.
    const int piece = rate / 100;
    const int frames = signal.size() / 2;
    for (int at = 0; at < frames; at += piece) {
        const int n = qMin(piece, frames - at);
        view.feedAudio(framesOf(signal, at, n), n);
    }
}

// Each short-term value adds 1 to the cumulative bins, so their sum is the number of values so
// far. These are small whole numbers, which a float holds exactly, so tests compare without a
// tolerance.
float histogramTotal(const QVector<float>& bins) {
    float total = 0;
    for (float v : bins)
        total += v;
    return total;
}

QAudioFormat formatAt(int rate) {
    QAudioFormat f;
    f.setSampleRate(rate);
    f.setChannelCount(1);
    return f;
}

} // namespace

// Follows audio through the view: it is gathered into 100 ms blocks, 30 blocks fill the 3 s
// window, and from then on each block yields one short-term value for the histograms. Every fifth
// value updates the percentiles and emits statsChanged. Views start active, so these tests feed
// them without any preparation.
class TestLoudnessHistogramView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<float>("float"); }

    void startsActiveAndStopsWhenDeactivated() {
        LoudnessHistogramView view;
        QVERIFY(view.isActive());
        QVERIFY(view.updatesEnabled());
        view.setActive(false);
        QVERIFY(!view.updatesEnabled());
        // Four seconds would fill the window if they were taken. The short-term level stays at
        // -120, its value before any measurement.
        feed(view, stereoSine(48000, 4.0, 997.0, 0.5));
        QVERIFY(!view.windowFull());
        QCOMPARE(view.shortTermLufs(), -120.0f);
        view.setActive(true);
        QVERIFY(view.updatesEnabled());
        feed(view, stereoSine(48000, 3.0, 997.0, 0.5));
        QVERIFY(view.windowFull());
    }

    void rejectsEmptyAndShortBlocks() {
        LoudnessHistogramView view;
        const QVector<float> block = stereoSine(48000, 3.0, 997.0, 0.5);
        view.feedAudio(block, 0);
        view.feedAudio(block, -5);
        view.feedAudio(block, block.size() / 2 + 1);
        QVERIFY(!view.windowFull());
        // The full 3 s arrive in one call, so a single call may complete many blocks.
        view.feedAudio(block, block.size() / 2);
        QVERIFY(view.windowFull());
    }

    void firstThreeSecondsOnlyFillTheWindow() {
        LoudnessHistogramView view;
        QSignalSpy stats(&view, &LoudnessHistogramView::statsChanged);
        view.reset();
        // A reset announces the empty state at once, as short-term level, P10, P95 and spread.
        QCOMPARE(stats.count(), 1);
        QCOMPARE(stats.at(0).at(0).toFloat(), -120.0f);
        QCOMPARE(stats.at(0).at(1).toFloat(), -70.0f);
        QCOMPARE(stats.at(0).at(2).toFloat(), 5.0f);
        QCOMPARE(stats.at(0).at(3).toFloat(), 0.0f);

        const QVector<float> tone = stereoSine(48000, 4.0, 997.0, dbToAmplitude(-20.0));
        // Offsets and lengths are in floats, two per frame, hence the factor 2. 96000 frames are
        // 20 blocks, and the next 43200 bring the total to 29, one short of the window.
        feed(view, tone.mid(0, 2 * 96000));
        QCOMPARE(stats.count(), 1);
        QCOMPARE(histogramTotal(view.cumulativeHistogram()), 0.0f);
        QCOMPARE(view.headerText(), QString("ST: collecting 3 s"));
        feed(view, tone.mid(2 * 96000, 2 * 43200)); // 2.9 s in all
        QCOMPARE(histogramTotal(view.cumulativeHistogram()), 0.0f);
        feed(view, tone.mid(2 * 139200, 2 * 4800)); // the 30th block
        QCOMPARE(histogramTotal(view.cumulativeHistogram()), 1.0f);
        QCOMPARE(histogramTotal(view.displayHistogram()), 1.0f);
        QCOMPARE(stats.count(), 1);
        // These are values two to five, and the fifth triggers the second signal. The tone sits on
        // the centre of a bin, (-20 + 70) / 0.5 = 100, so P10 is exactly -20.
        feed(view, tone.mid(2 * 144000, 2 * 19200)); // four blocks more
        QCOMPARE(stats.count(), 2);
        QVERIFY(std::abs(stats.last().at(0).toFloat() - (-20.0f)) < 0.1);
        QCOMPARE(stats.last().at(1).toFloat(), -20.0f);
    }

    void constantSignalHasNoSpread() {
        LoudnessHistogramView view;
        // The 62 s give 591 values, of which the first 20 still have noise in their window. That
        // is 3.4 percent, too few to move P10 or P95 off the tone, whichever side they fall on.
        feed(view, pinkNoise(48000, 2.0, 0.3, true, 7) + stereoSine(48000, 60.0, 440.0, 0.25));
        QCOMPARE(view.p10(), view.p95());
        QCOMPARE(view.spread(), 0.0f);
        QVERIFY(view.headerText().contains("P95-P10 0.0 LU"));
    }

    void levelsOutsideTheRangeUseTheEndBins() {
        LoudnessHistogramView view;
        // Full-scale square-ish pink noise, boosted by the K-weighting, and
        // digital silence.
        QVector<float> loud(2 * 48000 * 4);
        // i / 2 is the frame, so both channels carry the same two samples up and two down.
        for (int i = 0; i < loud.size(); ++i)
            loud[i] = ((i / 2) % 4 < 2) ? 1.0f : -1.0f; // 12 kHz square wave
        feed(view, loud);
        QVERIFY(view.shortTermLufs() > 5.0f);
        QVERIFY(view.cumulativeHistogram().last() > 0.0f);
        // Empties the window too; otherwise the loud blocks would still count in the first values
        // of the silence.
        view.reset();
        // Silence has no finite level in decibels, yet it must be counted in the lowest bin and
        // not be skipped.
        feed(view, QVector<float>(2 * 48000 * 4, 0.0f));
        QVERIFY(view.shortTermLufs() < -70.0f);
        QVERIFY(view.cumulativeHistogram().first() > 0.0f);
    }

    void formatsAndBinWidths_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<float>("binWidth");
        QTest::addColumn<int>("blockSamples");
        QTest::addColumn<int>("bins");
        QTest::addColumn<QString>("footer");
        QTest::addRow("48 kHz") << 48000 << 0.5f << 4800 << 151 << "Bin 0.50 LU   Block 100 ms";
        // A rate of 0 falls back to 48000, so the block is 4800 samples and the footer carries no
        // note about the rate. The block is a tenth of the rate: 44100 gives 4410.
        QTest::addRow("unknown rate") << 0 << 1.0f << 4800 << 76 << "Bin 1.00 LU   Block 100 ms";
        QTest::addRow("fine bins")
            << 48000 << 0.01f << 4800 << 1501 << "Bin 0.05 LU   Block 100 ms";
        QTest::addRow("44.1 kHz") << 44100 << 0.1f << 4410 << 751
                                  << "Bin 0.10 LU   Block 100 ms   (Fs != 48k: 48k K-weight "
                                     "coeff approx)";
    }

    void formatsAndBinWidths() {
        QFETCH(int, rate);
        QFETCH(float, binWidth);
        QFETCH(int, blockSamples);
        QFETCH(int, bins);
        QFETCH(QString, footer);
        LoudnessHistogramView view;
        // Fills the window first, so that the check after setFormat() shows it being emptied.
        feed(view, stereoSine(48000, 3.5, 997.0, 0.5));
        QSignalSpy stats(&view, &LoudnessHistogramView::statsChanged);
        view.setFormat(formatAt(rate));
        QCOMPARE(stats.count(), 1);
        QVERIFY(!view.windowFull());
        view.setBinWidth(binWidth);
        QCOMPARE(view.blockSamples(), blockSamples);
        QCOMPARE(view.binCount(), bins);
        QCOMPARE(view.footerText(), footer);
    }

    void paintsBarsAndMarker_data() { ViewPainting::addRatioRows(); }

    void paintsBarsAndMarker() {
        QFETCH(double, ratio);
        LoudnessHistogramView view;
        view.resize(600, 300);
        // Without decay the bars of the -20 tone keep their full height while the quieter tone
        // plays.
        view.setDecay(1.0f);
        feed(view, stereoSine(48000, 10.0, 997.0, dbToAmplitude(-20.0)));
        // Half a second longer than the window, so the last value covers the -40 tone alone.
        // Windows holding both tones give values in between, which pull P10 below the -23.3 probed
        // for the band.
        feed(view, stereoSine(48000, 3.5, 997.0, dbToAmplitude(-40.0)));
        QVERIFY(std::abs(view.shortTermLufs() - (-40.0f)) < 0.2);
        const QImage image = ViewPainting::renderAt(view, ratio, QImage::Format_ARGB32);

        // Plot: x from 24 to 576, y from 22 to 248 at this size, in logical
        // pixels; looked up at their device pixels.
        auto x = [ratio](float lufs) {
            // The 75 LU spread over 552 pixels, so -20 lies at 24 + 552 x 50 / 75 = 392.
            return ViewPainting::devicePixel(24 + 552 * (lufs + 70) / 75.0, ratio);
        };
        const int row120 = ViewPainting::devicePixel(120, ratio);
        const int row140 = ViewPainting::devicePixel(140, ratio);
        const QColor bar = image.pixelColor(x(-20), row120);
        QVERIFY2(bar.blue() > 120 && bar.blue() > bar.red() + 60, qPrintable(bar.name()));
        const QColor empty = image.pixelColor(x(-62.3f), row120);
        QVERIFY2(empty.blue() < empty.red() + 20, qPrintable(empty.name()));
        const QColor marker = image.pixelColor(x(view.shortTermLufs()), row140);
        QVERIFY2(marker.red() > 180 && marker.green() > 160 && marker.blue() < marker.green(),
                 qPrintable(marker.name()));
        // The percentile band spans P10..P95 and tints the background there.
        const QColor band = image.pixelColor(x(-23.3f), row140);
        const QColor outside = image.pixelColor(x(-67.3f), row140);
        QVERIFY2(band.blue() > outside.blue(),
                 qPrintable(band.name() + outside.name() +
                            QString(" %1 %2").arg(view.p10()).arg(view.p95())));
    }

    void aBlockRepaintsWhatItChanges_data() { ViewPainting::addRatioRows(); }

    void aBlockRepaintsWhatItChanges() {
        // A block repaints only part of the view; everywhere else the
        // picture after it is the one before it, so what is on screen is
        // what a whole repaint would show. The pictures come from a twin
        // fed the same audio (rendering the shown view repaints it whole).
        QFETCH(double, ratio);
        LoudnessHistogramView view;
        LoudnessHistogramView twin;
        // The twin must have the shown view's size for its pixels to be comparable. It is never
        // shown, so rendering it adds nothing to the region recorded for the view.
        twin.resize(600, 300);
        QVERIFY(ViewPainting::showExposed(view, 600, 300));
        const auto feedBoth = [&](const QVector<float>& signal) {
            feed(view, signal);
            feed(twin, signal);
        };
        feedBoth(stereoSine(48000, 4.0, 997.0, dbToAmplitude(-20.0)));
        // Lets the paints of the first tone finish, so they aren't recorded as part of the next
        // change.
        QTest::qWait(100);
        const QImage before = ViewPainting::renderAt(twin, ratio);
        ViewPainting::PaintedRegion painted(view);
        feedBoth(stereoSine(48000, 1.0, 997.0, dbToAmplitude(-45.0)));
        QTRY_VERIFY(!painted.region.isEmpty());
        const QImage after = ViewPainting::renderAt(twin, ratio);
        // A repaint of the whole view would pass the pixel comparison without testing anything.
        QVERIFY(painted.region.boundingRect().height() < view.height() - 40); // not the footer
        int outside = 0;
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                // Logical pixels near this device pixel, for the rounding.
                const QRect near(int(x / ratio) - 1, int(y / ratio) - 1, 3, 3);
                if (painted.region.intersects(near))
                    continue;
                ++outside;
                QVERIFY2(before.pixel(x, y) == after.pixel(x, y),
                         qPrintable(QString("%1,%2").arg(x).arg(y)));
            }
        }
        // The comparison counts for something only if a fair share of the pixels, here over a
        // tenth, lay outside the repainted region.
        QVERIFY(outside > after.width() * after.height() / 10);
        QVERIFY(before != after);
    }

    void repaintsOnlyAfterABlockOrASetting() {
        // The refresh timer runs at 30 per second while active; without a
        // completed 100 ms block or a setting nothing changes and nothing is
        // repainted.
        LoudnessHistogramView view;
        QVERIFY(ViewPainting::showExposed(view, 600, 300));
        // The paints that come with showing the window must be over before counting starts.
        QTest::qWait(100);
        ViewPainting::PaintCounter paints(view);
        QTest::qWait(1000);
        QCOMPARE(paints.count, 0);
        view.setShowPercentiles(false);
        QTRY_COMPARE(paints.count, 1);
        // 2400 of the 4800 frames of a block. The view keeps them without repainting, and the next
        // half completes the block and causes exactly one paint.
        feed(view, stereoSine(48000, 0.05, 997.0, 0.5)); // half a block
        QTest::qWait(200);
        QCOMPARE(paints.count, 1);
        feed(view, stereoSine(48000, 0.05, 997.0, 0.5)); // completes it
        QTRY_COMPARE(paints.count, 2);
        QTest::qWait(200);
        QCOMPARE(paints.count, 2);
    }
};

ONDAVOX_TEST_MAIN(TestLoudnessHistogramView)
#include "tst_loudnesshistogramview.moc"
