// The level meter: block sums, ballistics driven by given tick times, the
// readouts, and a few pixels of the painted bars and scale.

#include "scope/stereolevelmeter.h"
#include "tests/scope/viewpainting.h"
#include "tests/support/testenvironment.h"

#include <cmath>
#include <limits>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

namespace {

// Interleaves the two channels frame by frame, left at even indexes and right at odd ones, so the
// block holds twice as many floats as frames. The generators are plain function pointers, so a
// lambda passed here cannot capture anything.
QVector<float> stereoOf(int frames, double (*left)(int), double (*right)(int)) {
    QVector<float> block(2 * frames);
    for (int i = 0; i < frames; ++i) {
        block[2 * i] = float(left(i));
        block[2 * i + 1] = float(right(i));
    }
    return block;
}

QVector<float> constantBlock(int frames, float value) {
    return QVector<float>(2 * frames, value);
}

// The resize comes first because the image takes its size from the meter. The image has a device
// pixel ratio of 1, so logical coordinates can be used on it directly as pixel coordinates.
QImage paintedAt(StereoLevelMeter& meter, int width) {
    meter.resize(width, 82);
    QImage image(meter.size(), QImage::Format_RGB32);
    meter.render(&image);
    return image;
}

// The colour at the device pixel of a logical one (its first device pixel).
struct DeviceImage {
    QImage image;
    double ratio;
    // Takes logical coordinates, so a test can name the same points whatever ratio its data row
    // sets.
    QColor at(int x, int y) const {
        return image.pixelColor(ViewPainting::devicePixel(x, ratio),
                                ViewPainting::devicePixel(y, ratio));
    }
};

// The picture travels together with the ratio it was rendered at, so that lookups convert with
// that same ratio.
DeviceImage paintedAt(StereoLevelMeter& meter, int width, double ratio) {
    meter.resize(width, 82);
    return {ViewPainting::renderAt(meter, ratio), ratio};
}

// These are compared for exact equality with painted pixels, so a changed colour in the meter
// needs the same change here.
const QColor background(15, 22, 29);
const QColor track(37, 49, 58);
const QColor red(239, 97, 83);
const QColor green(67, 192, 139);
const QColor yellow(224, 188, 74);
const QColor peakLine(235, 239, 242);
const QColor hold(255, 190, 80);

} // namespace

class TestStereoLevelMeter : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls the slot with the _data suffix first to fill a table, then runs the test of
    // that name once for each row.
    void levelsOfKnownSignals_data();
    void levelsOfKnownSignals();
    void nonFiniteSamplesCountAsZero();
    void shortBlocksAreReadAsFarAsTheyGo();
    void holdThenFallNeverBelowPeak();
    void fallRatesFollowTheTickTime();
    void tickTimeIsBounded_data();
    void tickTimeIsBounded();
    void resetDropsEverything();
    void scaleLabelsThinOnNarrowBars();
    // The rows added here supply the double named ratio that the test fetches.
    void fullScaleSquarePaintsRedToTheEnd_data() { ViewPainting::addRatioRows(); }
    void fullScaleSquarePaintsRedToTheEnd();
    void silencePaintsNoMarkers();
    void zonesAndMarkersOfAModerateLevel_data() { ViewPainting::addRatioRows(); }
    void zonesAndMarkersOfAModerateLevel();
    void settledLevelsAreNotRepainted();
    void aTickRepaintsOnlyWhatMoved();
    void aTickGoesWithTheViewsFrame();
    void directAndPaintedPicturesAgree_data() { ViewPainting::addRatioRows(); }
    void directAndPaintedPicturesAgree();
    void partialRepaintsShowTheWholePicture();
};

// Levels are in dB relative to an amplitude of 1. Each readout text is RMS, a slash, then peak,
// with one decimal, or <-60 at the floor.
void TestStereoLevelMeter::levelsOfKnownSignals_data() {
    QTest::addColumn<QVector<float>>("block");
    QTest::addColumn<double>("leftRms");
    QTest::addColumn<double>("leftPeak");
    QTest::addColumn<double>("rightRms");
    QTest::addColumn<double>("rightPeak");
    QTest::addColumn<QString>("leftText");
    QTest::addColumn<QString>("rightText");
    // Every sample has magnitude 1, so the mean square is 1 and both levels are 0 dB. The channels
    // have opposite signs, so levels worked out from their sum would come out silent.
    QTest::addRow("full-scale square") << stereoOf(
                                              4800, [](int i) { return i % 2 ? 1.0 : -1.0; },
                                              [](int i) { return i % 2 ? -1.0 : 1.0; })
                                       << 0.0 << 0.0 << 0.0 << 0.0 << "0.0/0.0"
                                       << "0.0/0.0";
    // At 48 samples a cycle the 4800 frames hold 100 whole cycles, so the mean square is half: 10
    // * log10(0.5) = -3.0103 dB. Sample 12 falls on the crest, which puts the peak at 0 dB. Half
    // the amplitude takes 6.0206 dB off both.
    QTest::addRow("full-scale sine left, half-scale sine right")
        << stereoOf(
               4800, [](int i) { return std::sin(2 * M_PI * 1000 * i / 48000); },
               [](int i) { return 0.5 * std::sin(2 * M_PI * 1000 * i / 48000); })
        << -3.0103 << 0.0 << -9.0309 << -6.0206 << "-3.0/0.0"
        << "-9.0/-6.0";
    // An amplitude of 4 would be about +12 dB; the meter is expected to stop at 0.
    QTest::addRow("beyond full scale is bounded")
        << constantBlock(100, 4.0f) << 0.0 << 0.0 << 0.0 << 0.0 << "0.0/0.0"
        << "0.0/0.0";
    // An amplitude of 1e-5 is -100 dB, below the floor, so the level reads -60 and the text says
    // only that it is under that.
    QTest::addRow("very quiet") << constantBlock(100, 1e-5f) << -60.0 << -60.0 << -60.0 << -60.0
                                << "<-60/<-60"
                                << "<-60/<-60";
    // The logarithm of zero has no finite value, so silence has to land on the floor too.
    QTest::addRow("silence") << constantBlock(100, 0.0f) << -60.0 << -60.0 << -60.0 << -60.0
                             << "<-60/<-60"
                             << "<-60/<-60";
}

void TestStereoLevelMeter::levelsOfKnownSignals() {
    QFETCH(QVector<float>, block);
    QFETCH(double, leftRms);
    QFETCH(double, leftPeak);
    QFETCH(double, rightRms);
    QFETCH(double, rightPeak);
    QFETCH(QString, leftText);
    QFETCH(QString, rightText);
    StereoLevelMeter meter;
    // Split into two blocks: the sums carry over until the tick.
    const int frames = block.size() / 2;
    // The arguments of mid() count floats, not frames: 4800 frames are 9600 floats, and the first
    // 4800 floats are 2400 frames. The frame count of a row must be even, or the second block
    // would begin on a right sample and swap the channels.
    meter.addBlock(block.mid(0, frames), frames / 2);
    meter.addBlock(block.mid(frames), frames - frames / 2);
    // A rise is taken over whole in a single tick, so one advance is enough to compare with the
    // full levels of the signal. Only falls depend on the time given.
    meter.advance(0.033);
    const auto& l = meter.levels().channel(0);
    const auto& r = meter.levels().channel(1);
    // The expected values are written with four decimals, so a thousandth of a dB is as close as
    // it makes sense to ask.
    QVERIFY2(std::fabs(l.rmsDb - leftRms) < 1e-3, qPrintable(QString::number(l.rmsDb)));
    QVERIFY2(std::fabs(l.peakDb - leftPeak) < 1e-3, qPrintable(QString::number(l.peakDb)));
    QVERIFY2(std::fabs(r.rmsDb - rightRms) < 1e-3, qPrintable(QString::number(r.rmsDb)));
    QVERIFY2(std::fabs(r.peakDb - rightPeak) < 1e-3, qPrintable(QString::number(r.peakDb)));
    QCOMPARE(meter.readoutText(0), leftText);
    QCOMPARE(meter.readoutText(1), rightText);
    // The tick has used up the sums, so the next one starts a measurement of its own.
    QCOMPARE(meter.levels().pendingFrames(), 0);
}

// A single NaN or infinity added to a running sum would spoil it for the whole tick, so such
// samples must be replaced before they are summed.
void TestStereoLevelMeter::nonFiniteSamplesCountAsZero() {
    QVector<float> block(2 * 1000);
    for (int i = 0; i < 1000; ++i) {
        // Left alternates between NaN and 1, which shows that the bad samples still count as
        // frames: leaving them out would give a mean square of 1 and 0 dB.
        block[2 * i] = i % 2 ? 1.0f : std::numeric_limits<float>::quiet_NaN();
        block[2 * i + 1] = std::numeric_limits<float>::infinity();
    }
    StereoLevelMeter meter;
    meter.addBlock(block, 1000);
    meter.advance(0.033);
    // Half the left samples are 0: mean square 0.5.
    QVERIFY(std::fabs(meter.levels().channel(0).rmsDb + 3.0103) < 1e-3);
    QCOMPARE(meter.levels().channel(0).peakDb, 0.0);
    // Right holds nothing but infinities, and they must read as silence rather than as a bounded
    // full-scale level.
    QCOMPARE(meter.readoutText(1), QString("<-60/<-60"));
}

// The frame count passed with a block may be larger than the block, zero or negative; the meter
// takes the smaller of the count and what is really there.
void TestStereoLevelMeter::shortBlocksAreReadAsFarAsTheyGo() {
    StereoLevelMeter meter;
    meter.addBlock(constantBlock(10, 0.5f), 400);
    QCOMPARE(meter.levels().pendingFrames(), 10);
    // These three calls must add nothing. The first two carry full-scale samples, so counting even
    // one frame of them would lift the peak below from -6.0206 dB to 0.
    meter.addBlock(constantBlock(10, 1.0f), 0);
    meter.addBlock(constantBlock(10, 1.0f), -3);
    meter.addBlock(QVector<float>(), 5);
    QCOMPARE(meter.levels().pendingFrames(), 10);
    meter.advance(0.033);
    QVERIFY(std::fabs(meter.levels().channel(1).peakDb + 6.0206) < 1e-3);
}

void TestStereoLevelMeter::holdThenFallNeverBelowPeak() {
    // A -6 dBFS peak, then a steady -20 dBFS tone: the marker holds for one
    // second, falls at 25 dB/s and stops on the peak line.
    StereoLevelMeter meter;
    const float peakAmplitude = float(std::pow(10.0, -6.0 / 20));
    const float toneAmplitude = float(std::pow(10.0, -20.0 / 20));
    meter.addBlock(constantBlock(100, peakAmplitude), 100);
    meter.advance(0.05);
    // The reference is taken once and read again after every later tick, so the test relies on
    // channel() giving access to the live state, not to a copy.
    const auto& l = meter.levels().channel(0);
    QVERIFY(std::fabs(l.holdDb + 6) < 1e-4);
    double t = 0;
    // Twenty ticks of 0.05 s. The small margin keeps the rounding error of the repeated addition
    // from causing a twenty-first.
    while (t < 1.0 - 1e-9) {
        meter.addBlock(constantBlock(100, toneAmplitude), 100);
        meter.advance(0.05);
        t += 0.05;
        // The tick that completes the second is left out, because rounding decides whether the
        // hold runs out in it or in the next one.
        if (t < 1.0 - 1e-9)
            QVERIFY2(std::fabs(l.holdDb + 6) < 1e-4, qPrintable(QString::number(t)));
        // The peak falls 2.25 dB a tick, so it covers the 14 dB down to the tone in seven ticks
        // and waits there long before the marker starts to move.
        QVERIFY(l.holdDb >= l.peakDb);
    }
    // Falling: 25 dB/s per tick of 0.05 s = 1.25 dB each.
    double previous = l.holdDb;
    // Forty ticks allow 50 dB of fall, while the marker needs only 14 dB, or twelve ticks, to
    // reach the peak. The rest show that it stays there.
    for (int i = 0; i < 40; ++i) {
        meter.addBlock(constantBlock(100, toneAmplitude), 100);
        meter.advance(0.05);
        QVERIFY(l.holdDb >= l.peakDb - 1e-12);
        // The last step is shorter than 1.25 dB because the marker stops on the peak, hence the
        // second alternative. Once it rests at -20 there is no step left to measure.
        if (l.holdDb > -20 + 1e-9)
            QVERIFY(std::fabs(previous - l.holdDb - 1.25) < 1e-6 || l.holdDb == l.peakDb);
        previous = l.holdDb;
    }
    QVERIFY(std::fabs(l.holdDb + 20) < 1e-4);
    QVERIFY(std::fabs(l.peakDb + 20) < 1e-4);
}

// Every fall is rate times tick time and runs in a straight line in dB, so the expected levels can
// be added up over ticks of any length.
void TestStereoLevelMeter::fallRatesFollowTheTickTime() {
    StereoLevelMeter meter;
    meter.addBlock(constantBlock(100, float(std::pow(10.0, -6.0 / 20))), 100);
    meter.advance(0.033);
    const auto& l = meter.levels().channel(0);
    // Silence from here: RMS falls 28 dB/s, peak 45 dB/s, the marker holds.
    meter.advance(0.2);
    // 0.2 s takes 5.6 dB off the RMS, giving -11.6, and 9 dB off the peak, giving -15.
    QVERIFY(std::fabs(l.rmsDb - (-6 - 28 * 0.2)) < 1e-4);
    QVERIFY(std::fabs(l.peakDb - (-6 - 45 * 0.2)) < 1e-4);
    QVERIFY(std::fabs(l.holdDb + 6) < 1e-4);
    for (int i = 0; i < 4; ++i)
        meter.advance(0.2);                   // 1.0 s of silence in all
    QVERIFY(std::fabs(l.peakDb + 51) < 1e-5); // -6 - 45
    // Five ticks of 0.2 s just use up the one-second hold. Depending on rounding the marker still
    // stands at -6 or has made its first step of 5 dB to -11, and both are accepted.
    QVERIFY(std::fabs(l.holdDb + 6) < 1e-4 || std::fabs(l.holdDb + 6 + 25 * 0.2) < 1e-4);
    meter.advance(0.2);
    meter.advance(0.2);
    // After 1.4 s the peak would be at -6 - 63 = -69 dB, so it has been stopped at the floor,
    // while the RMS is still on its way at -45.2.
    QCOMPARE(l.peakDb, -60.0);
    QVERIFY(std::fabs(l.rmsDb - (-6 - 28 * 1.4)) < 1e-5);
    QVERIFY(l.holdDb < -6 && l.holdDb > -60);
    // Four more seconds are worth 100 dB of marker fall, enough to reach the floor from wherever
    // the rounding left it.
    for (int i = 0; i < 20; ++i)
        meter.advance(0.2);
    QCOMPARE(l.holdDb, -60.0);
    QCOMPARE(meter.readoutText(0), QString("<-60/<-60"));
}

// The effective column is the time the levels must fall by: the time given, kept between 0.001 and
// 0.5 s. Unbounded, 7 s would send both levels to the floor, and a negative time would make them
// rise.
void TestStereoLevelMeter::tickTimeIsBounded_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("effective");
    QTest::addRow("several seconds") << 7.0 << 0.5;
    QTest::addRow("zero") << 0.0 << 0.001;
    QTest::addRow("negative") << -2.0 << 0.001;
    QTest::addRow("ordinary") << 0.033 << 0.033;
}

void TestStereoLevelMeter::tickTimeIsBounded() {
    QFETCH(double, seconds);
    QFETCH(double, effective);
    StereoLevelMeter meter;
    // Full scale puts both levels at exactly 0 dB, so after the second tick they equal the fall
    // itself: 0.5 s gives -14 and -22.5 dB, clear of the floor, and 0.001 s gives -0.028 and
    // -0.045.
    meter.addBlock(constantBlock(10, 1.0f), 10);
    meter.advance(0.033);
    meter.advance(seconds);
    QVERIFY(std::fabs(meter.levels().channel(1).rmsDb + 28 * effective) < 1e-9);
    QVERIFY(std::fabs(meter.levels().channel(1).peakDb + 45 * effective) < 1e-9);
}

void TestStereoLevelMeter::resetDropsEverything() {
    StereoLevelMeter meter;
    meter.addBlock(constantBlock(10, 1.0f), 10);
    meter.advance(0.033);
    // This block is left without a tick, so the reset has unfinished sums to drop as well as
    // levels.
    meter.addBlock(constantBlock(10, 1.0f), 10);
    meter.reset();
    QCOMPARE(meter.levels().pendingFrames(), 0);
    for (int c = 0; c < 2; ++c) {
        const auto& ch = meter.levels().channel(c);
        QCOMPARE(ch.rmsDb, -60.0);
        QCOMPARE(ch.peakDb, -60.0);
        QCOMPARE(ch.holdDb, -60.0);
        QCOMPARE(ch.holdRemaining, 0.0);
        QCOMPARE(ch.sumSquares, 0.0);
    }
    // The wall-clock tick works from the restarted clock.
    meter.tick();
    QCOMPARE(meter.readoutText(0), QString("<-60/<-60"));
}

void TestStereoLevelMeter::scaleLabelsThinOnNarrowBars() {
    // The bar starts at x = 25 and ends 112 pixels before the right edge: 300 - 112 - 25 = 163.
    QCOMPARE(StereoLevelMeter::barEndForWidth(300) - StereoLevelMeter::barLeft, 163);
    // On the shorter bar every second label of the 12 dB steps goes, and -6 with them; both ends
    // of the scale stay.
    QCOMPARE(StereoLevelMeter::scaleLabels(163), (QVector<int>{-60, -36, -12, 0}));
    QCOMPARE(StereoLevelMeter::scaleLabels(220), (QVector<int>{-60, -48, -36, -24, -12, -6, 0}));
    // 50 - 112 would be negative, so the end is held one pixel past the start and the bar never
    // gets an empty or negative width.
    QCOMPARE(StereoLevelMeter::barEndForWidth(50), 26);
    QCOMPARE(StereoLevelMeter::levelX(-60, 163), 25);
    QCOMPARE(StereoLevelMeter::levelX(0, 163), 188);
    // The position is 25 plus the rounded share of the 60 dB range: -30 is half of 163.
    QCOMPARE(StereoLevelMeter::levelX(-30, 163), 25 + 82); // 81.5 rounds up

    // At 300 px the -48 label would be centred at x = 58: nothing is painted
    // between the -60 and -36 labels.
    StereoLevelMeter meter;
    QImage narrow = paintedAt(meter, 300);
    for (int x = 45; x <= 70; ++x)
        for (int y = 0; y < 17; ++y)
            QCOMPARE(QColor(narrow.pixel(x, y)), background);
    // At 800 px it is there.
    QImage wide = paintedAt(meter, 800);
    // On this bar of 663 pixels -48 is a fifth of the way: 132.6 rounds to 133, so the label is
    // centred at x = 158.
    const int x48 = StereoLevelMeter::levelX(-48, 800 - 112 - 25);
    // One differing pixel near that place is enough, since the shapes of the digits depend on the
    // font.
    bool painted = false;
    for (int x = x48 - 10; x <= x48 + 10; ++x)
        for (int y = 0; y < 17; ++y)
            painted = painted || QColor(wide.pixel(x, y)) != background;
    QVERIFY(painted);
}

void TestStereoLevelMeter::fullScaleSquarePaintsRedToTheEnd() {
    QFETCH(double, ratio);
    StereoLevelMeter meter;
    meter.addBlock(stereoOf(
                       480, [](int i) { return i % 2 ? 1.0 : -1.0; },
                       [](int i) { return i % 2 ? 1.0 : -1.0; }),
                   480);
    meter.advance(0.033);
    const DeviceImage image = paintedAt(meter, 440, ratio);
    const int barEnd = StereoLevelMeter::barEndForWidth(440);
    // The bars start at rows 20 and 47, and their middle row lies nine rows further down, away
    // from the hold mark near the top.
    for (int top : {20, 47}) {
        const int y = top + 9;
        QCOMPARE(image.at(30, y), green);
        // On this bar of 303 pixels -6 dB is at x = 298, which must already belong to the yellow
        // zone.
        QCOMPARE(image.at(StereoLevelMeter::levelX(-6, barEnd - 25), y), yellow);
        QCOMPARE(image.at(barEnd - 2, y), red);
        // 0 dB maps to barEnd itself, one column past the bar, so the markers have to be moved
        // back to the last column to be seen. Peak and hold share that column here, and the hold
        // shows in the upper rows.
        QCOMPARE(image.at(barEnd - 1, y), peakLine); // peak line at the end
        QCOMPARE(image.at(barEnd - 1, top + 2), hold);
        QCOMPARE(image.at(barEnd + 1, y), background);
    }
}

void TestStereoLevelMeter::silencePaintsNoMarkers() {
    StereoLevelMeter meter;
    // Zeros are fed in so that the picture comes from measured silence and not just from a meter
    // that was never used.
    meter.addBlock(constantBlock(480, 0.0f), 480);
    meter.advance(0.033);
    QCOMPARE(meter.readoutText(0), QString("<-60/<-60"));
    const QImage image = paintedAt(meter, 440);
    const int barEnd = StereoLevelMeter::barEndForWidth(440);
    for (int top : {20, 47})
        for (int x = 25; x < barEnd; x += 7)
            for (int y : {top, top + 2, top + 9, top + 16})
                QCOMPARE(QColor(image.pixel(x, y)), track);
}

void TestStereoLevelMeter::zonesAndMarkersOfAModerateLevel() {
    QFETCH(double, ratio);
    // Left at -20 dBFS (green only), right silent.
    StereoLevelMeter meter;
    QVector<float> block(2 * 480, 0.0f);
    for (int i = 0; i < 480; ++i)
        block[2 * i] = 0.1f;
    meter.addBlock(block, 480);
    meter.advance(0.033);
    const DeviceImage image = paintedAt(meter, 440, ratio);
    const int barWidth = StereoLevelMeter::barEndForWidth(440) - 25;
    // -20 dB is two thirds of the range: 25 + 202 = 227.
    const int x20 = StereoLevelMeter::levelX(-20, barWidth);
    // RMS and peak are equal for a constant signal, so the green fill runs right up to the peak
    // line.
    QCOMPARE(image.at(x20 - 2, 29), green);
    QCOMPARE(image.at(x20, 29), peakLine);
    QCOMPARE(image.at(x20, 21), hold);
    QCOMPARE(image.at(x20 + 3, 29), track);
    QCOMPARE(image.at(x20 - 2, 47 + 9), track);
    // The peak line is the device pixels of its one logical column.
    const int first = ViewPainting::devicePixel(x20, ratio);
    const int end = ViewPainting::devicePixel(x20 + 1, ratio);
    const int row = ViewPainting::devicePixel(29, ratio);
    // The device pixels on either side are checked as well, so at a fractional ratio the line may
    // neither leave a gap next to the fill nor spill into the next logical column.
    QCOMPARE(image.image.pixelColor(first - 1, row), green);
    QCOMPARE(image.image.pixelColor(end - 1, row), peakLine);
    QCOMPARE(image.image.pixelColor(end, row), track);
}

void TestStereoLevelMeter::settledLevelsAreNotRepainted() {
    // Ticks go on while capture runs; once silence has brought every level
    // to the floor they change nothing, and nothing is repainted.
    StereoLevelMeter meter;
    // Widget updates are painted only for a window that is exposed, so the meter must really be on
    // screen before paints can be counted.
    QVERIFY(ViewPainting::showExposed(meter, 440, 82));
    meter.addBlock(constantBlock(480, 0.5f), 480);
    meter.advance(0.033);
    // Lets the paints from showing the window and from the first tick finish, so the counter
    // installed next starts from a quiet meter.
    QTest::qWait(50);
    ViewPainting::PaintCounter paints(meter);
    meter.advance(0.5); // falling
    QTRY_COMPARE(paints.count, 1);
    // Five seconds in all. The slowest is the hold marker: one second of holding and then 54 dB at
    // 25 dB/s, a little over three seconds.
    for (int i = 0; i < 10; ++i)
        meter.advance(0.5); // down at the floor after a few
    QTest::qWait(50);
    paints.count = 0;
    for (int i = 0; i < 30; ++i) { // a second of ticks
        meter.advance(0.033);
        // Events are handled after each tick, so that a repaint asked for by any one of them would
        // be delivered and counted.
        QCoreApplication::processEvents();
    }
    QCOMPARE(paints.count, 0);
    // A new level must still get through after the quiet stretch: skipping repaints may not stick.
    meter.addBlock(constantBlock(480, 0.5f), 480);
    meter.advance(0.033);
    QTRY_COMPARE(paints.count, 1);
}

void TestStereoLevelMeter::aTickRepaintsOnlyWhatMoved() {
    // A tick with the left channel rising and the right one silent repaints
    // the left bar and readout, and neither the scale nor the right channel.
    StereoLevelMeter meter;
    QVERIFY(ViewPainting::showExposed(meter, 440, 82));
    // The first paint covers the whole widget and would make the region checks below meaningless,
    // so it has to be over before recording starts.
    QTest::qWait(50);
    ViewPainting::PaintedRegion painted(meter);
    QVector<float> block(2 * 480, 0.0f);
    for (int i = 0; i < 480; ++i)
        block[2 * i] = 0.5f;
    meter.addBlock(block, 480);
    meter.advance(0.033);
    QTRY_VERIFY(!painted.region.isEmpty());
    const int barEnd = StereoLevelMeter::barEndForWidth(440);
    QVERIFY(painted.region.intersects(QRect(30, 29, 1, 1)));          // left bar
    QVERIFY(painted.region.intersects(QRect(barEnd + 50, 29, 1, 1))); // left readout
    QVERIFY(!painted.region.intersects(QRect(0, 0, 440, 17)));        // scale
    // This strip begins at row 49, two rows below the top of the right bar, so a repaint reaching
    // only rows 47 and 48 is not judged.
    QVERIFY(!painted.region.intersects(QRect(0, 49, 440, 33)));       // right channel
    QCOMPARE(meter.readoutText(1), QString("<-60/<-60"));
}

namespace {

// Which widgets painted in each of a window's repaint passes.
class RepaintPasses : public QObject {
public:
    // The parameters hide the members of the same name, so the body works on the widgets passed
    // in. The window is watched for the start of a pass, the other two for their paints.
    RepaintPasses(QWidget& window, QWidget& meter, QWidget& view) : meter(&meter), view(&view) {
        window.installEventFilter(this);
        meter.installEventFilter(this);
        view.installEventFilter(this);
    }
    int pass = 0;
    // Each paint appends the number of the pass it came in, so equal numbers in both lists mean
    // that the two widgets were painted together.
    QVector<int> meterPasses, viewPasses;

protected:
    // The update request reaches the window before the paints it causes, so raising the count
    // there gives those paints the new number. Returning false passes every event on; otherwise
    // nothing would be painted.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest)
            ++pass;
        else if (event->type() == QEvent::Paint && watched == meter)
            meterPasses << pass;
        else if (event->type() == QEvent::Paint && watched == view)
            viewPasses << pass;
        return false;
    }

private:
    QObject* meter;
    QObject* view;
};

// Ten amplitudes from 0.05 to 0.41 in turn. Two ticks in a row never have the same one, so each
// tick gives the meter something to repaint.
QVector<float> levelBlock(int tick) {
    return constantBlock(480, float(0.05 + 0.04 * (tick % 10)));
}

} // namespace

void TestStereoLevelMeter::aTickGoesWithTheViewsFrame() {
    // While a view repaints the window between every two ticks, the meter's
    // repaint goes along with the view's next frame: one pass to the screen
    // instead of two. Without such frames it is repainted at its tick.
    QWidget window;
    auto* meter = new StereoLevelMeter(&window);
    auto* view = new QWidget(&window);
    meter->setGeometry(0, 0, 440, 82);
    // The view lies below the meter without touching it, so updating one does not by itself cause
    // a paint of the other.
    view->setGeometry(0, 90, 440, 100);
    QVERIFY(ViewPainting::showExposed(window, 440, 200));
    QTest::qWait(50);
    RepaintPasses passes(window, *meter, *view);
    int tick = 0;
    for (; tick < 30; ++tick) {
        meter->addBlock(levelBlock(tick), 480);
        meter->advance(0.033);
        // Gives the meter the chance to repaint on its own before the view asks for its frame; a
        // repaint in this call would get a pass number the view does not have.
        QCoreApplication::processEvents();
        view->update();
        QCoreApplication::processEvents();
    }
    // Only the later half is judged, since the meter must first have seen some frames of the view
    // before it can count on the next one.
    const QVector<int> late = passes.meterPasses.mid(passes.meterPasses.size() / 2);
    // Makes sure that the loop below has something to check: a meter that never repainted would
    // otherwise pass.
    QVERIFY(late.size() >= 10);
    for (int pass : late)
        QVERIFY2(passes.viewPasses.contains(pass), "the meter repainted in a pass of its own");

    // The view stops: after at most one more tick, every tick repaints.
    meter->addBlock(levelBlock(tick), 480);
    meter->advance(0.033);
    QCoreApplication::processEvents();
    for (++tick; tick < 40; ++tick) {
        const int before = passes.meterPasses.size();
        meter->addBlock(levelBlock(tick), 480);
        meter->advance(0.033);
        QCoreApplication::processEvents();
        QCOMPARE(passes.meterPasses.size(), before + 1);
    }
}

namespace {

// A left and a right channel at different levels, changing from tick to tick.
QVector<float> unevenBlock(int tick) {
    QVector<float> block(2 * 480);
    // Left runs through seven levels from 1 down to 1/64, right through five from 0.3 down to
    // about 0.04, so the same pair returns only after 35 ticks.
    const double left = std::pow(0.5, tick % 7), right = 0.3 * std::pow(0.6, tick % 5);
    for (int i = 0; i < 480; ++i) {
        block[2 * i] = float(left * std::sin(0.1 * i + tick));
        block[2 * i + 1] = float(right * std::sin(0.37 * i + tick));
    }
    return block;
}

} // namespace

void TestStereoLevelMeter::directAndPaintedPicturesAgree() {
    // Into an image it can write, the meter writes its bars and cleared
    // parts itself; into any other it has the painter fill them. Both draw
    // the same picture, markers and all.
    QFETCH(double, ratio);
    StereoLevelMeter meter;
    meter.resize(523, 82);
    for (int tick = 0; tick < 12; ++tick) {
        if (tick % 4 != 3) // every fourth tick silent: levels fall, holds stay
            meter.addBlock(unevenBlock(tick), 480);
        meter.advance(0.033);
        const QImage direct = ViewPainting::renderAt(meter, ratio);
        // QImage counts pictures of different formats as unequal, so the painted one is converted
        // before the comparison, which allows no tolerance.
        const QImage painted = ViewPainting::renderAt(meter, ratio, QImage::Format_ARGB32)
                                   .convertToFormat(QImage::Format_RGB32);
        QVERIFY2(direct == painted, qPrintable(QString("tick %1").arg(tick)));
    }
}

void TestStereoLevelMeter::partialRepaintsShowTheWholePicture() {
    // Each tick repaints only what moved; what the window then shows is what
    // a whole paint draws.
    StereoLevelMeter meter;
    QVERIFY(ViewPainting::showExposed(meter, 440, 82));
    QTest::qWait(50);
    ViewPainting::PaintCounter paints(meter);
    for (int tick = 0; tick < 20; ++tick) {
        if (tick % 4 != 3)
            meter.addBlock(unevenBlock(tick), 480);
        // The count is taken before the tick, so the wait below cannot be satisfied by a paint
        // from an earlier one. The silent ticks must repaint too, since the levels are still
        // falling then.
        const int before = paints.count;
        meter.advance(0.033);
        QTRY_VERIFY(paints.count > before);
        // This reads back what is on the screen, put together from partial repaints, while grab()
        // below has the widget paint itself afresh. It needs a platform that lets a window be read
        // back; an empty picture would fail the comparison.
        const QImage shown = meter.screen()->grabWindow(meter.winId()).toImage().convertToFormat(
            QImage::Format_RGB32);
        QVERIFY2(shown == meter.grab().toImage().convertToFormat(QImage::Format_RGB32),
                 qPrintable(QString("tick %1").arg(tick)));
    }
}

ONDAVOX_TEST_MAIN(TestStereoLevelMeter)
#include "tst_stereolevelmeter.moc"
