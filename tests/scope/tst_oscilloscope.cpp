// The oscilloscope: ring capacity, window selection, the derived inputs, the
// envelope columns, the clip, the info line, show/hide activity, and the
// trace pixels of known signals.

#include "scope/oscilloscope.h"
#include "scope/analysis/oscilloscopeframedelta.h"
#include "scope/raster/oscilloscopelinerasterizer.h"
#include "scope/analysis/oscilloscopetracemath.h"
#include "tests/scope/viewpainting.h"
#include "tests/support/testenvironment.h"
#include "tests/support/testsignals.h"

#include <cmath>
#include <limits>
#include <QApplication>
#include <QAudioFormat>
#include <QImage>

using Math = OscilloscopeTraceMath;
using ViewPainting::devicePixel;

namespace {

// The colour of the left channel and of the single derived trace. Tests compare it exactly, so it
// has to match what the widget paints.
const QColor green(100, 240, 140);
// The right channel in stereo mode. It is painted after the green trace and covers it where the
// two meet.
const QColor magenta(240, 100, 255);

QAudioFormat formatAt(int rate) {
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(2);
    return format;
}

// Interleaved left and right, so the vector holds two values per frame. A constant makes each
// trace a horizontal line whose row can be computed.
QVector<float> constantStereo(int frames, float left, float right) {
    QVector<float> block(2 * frames);
    for (int i = 0; i < frames; ++i) {
        block[2 * i] = left;
        block[2 * i + 1] = right;
    }
    return block;
}

// Runs the slot that the refresh timer calls, directly and before returning, so a test need not
// wait for a tick. The slot is found by its name at run time: renaming it compiles but leaves
// these tests without a refresh.
void refresh(Oscilloscope& scope) {
    QMetaObject::invokeMethod(&scope, "onRefresh");
}

// Renders without the screen at one device pixel per logical pixel, so widget coordinates are
// image coordinates.
QImage painted(Oscilloscope& scope) {
    QImage image(scope.size(), QImage::Format_RGB32);
    scope.render(&image);
    return image;
}

// Counts exact matches. Blended pixels at antialiased edges are left out.
int countColour(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += QColor(image.pixel(x, y)) == colour;
    return count;
}

// A shown 1000 x 400 scope (plot 980 x 380 at (10, 10), centre row 200).
struct ShownScope {
    // Shown right away because a hidden scope ignores the audio it is fed.
    ShownScope() {
        scope.resize(1000, 400);
        scope.show();
    }
    Oscilloscope scope;
};

} // namespace

// Several tests depend on the defaults: 48 kHz, a 100 ms window and therefore 4800 frames, stereo
// input and gain 1.
class TestOscilloscope : public QObject {
    Q_OBJECT

private slots:
    void capacityRule_data();
    void capacityRule();
    void windowSamples_data();
    void windowSamples();
    void nothingDrawnBeforeAWholeWindow();
    void windowEndsAtTheNewestFrame();
    void resetNeedsAWholeNewWindow();
    void derivedInputs_data();
    void derivedInputs();
    void envelopeColumnsCoverEverySample_data();
    void envelopeColumnsCoverEverySample();
    void clipAtGainTen();
    void sineTraceAtExpectedRows_data();
    void sineTraceAtExpectedRows();
    void stereoDrawsBothColours_data();
    void stereoDrawsBothColours();
    void repaintsOnlyWithNews();
    void tracesLandWhereverTheWidgetIsRendered_data();
    void tracesLandWhereverTheWidgetIsRendered();
    void nonFiniteSamplesDrawAsZero();
    void infoLine();
    void quieterFrameLeavesNoStaleTrace_data();
    void quieterFrameLeavesNoStaleTrace();
    void lineStrokeCoverage();
    void frameChangesMatchAWholeFrame_data();
    void frameChangesMatchAWholeFrame();
    void setterClamps();
    void showAndHideControlActivity();
};

// The rows fit one rule: four windows, but at least two seconds and at most ten, and never under
// 4096 frames. At 48 kHz, 4800 frames ask for 19200 and get 96000, while 48000 ask for 192000 and
// get it.
void TestOscilloscope::capacityRule_data() {
    QTest::addColumn<int>("windowSamples");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("capacity");
    QTest::addRow("100 ms at 48k") << 4800 << 48000 << 96000;
    QTest::addRow("500 ms at 48k") << 24000 << 48000 << 96000;
    QTest::addRow("1 s at 48k") << 48000 << 48000 << 192000;
    QTest::addRow("5 s at 48k: ten seconds at most") << 240000 << 48000 << 480000;
    // Two seconds at 1000 Hz are just 2000 frames, so the fixed minimum decides.
    QTest::addRow("low rate: at least 4096") << 128 << 1000 << 4096;
    QTest::addRow("5 ms at 8k") << 128 << 8000 << 16000;
    // Without a rate the result equals two seconds at 48 kHz, so a ring exists before any format
    // is known.
    QTest::addRow("no rate") << 4800 << 0 << 96000;
}

void TestOscilloscope::capacityRule() {
    QFETCH(int, windowSamples);
    QFETCH(int, rate);
    QFETCH(int, capacity);
    QCOMPARE(Math::ringCapacity(windowSamples, rate), capacity);
}

// Samples are rate times length: 44100 Hz for 100 ms is 4410.
void TestOscilloscope::windowSamples_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<double>("ms");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("capacity");
    QTest::addRow("5 ms at 48k") << 48000 << 5.0 << 240 << 96000;
    // 8000 Hz for 5 ms would be 40 samples, which is raised to 128.
    QTest::addRow("5 ms at 8k: the minimum") << 8000 << 5.0 << 128 << 16000;
    QTest::addRow("100 ms at 44.1k") << 44100 << 100.0 << 4410 << 88200;
    QTest::addRow("500 ms at 48k") << 48000 << 500.0 << 24000 << 96000;
    // 1 ms is first raised to 5 ms, hence 240 samples and not 48.
    QTest::addRow("below range") << 48000 << 1.0 << 240 << 96000;
}

void TestOscilloscope::windowSamples() {
    QFETCH(int, rate);
    QFETCH(double, ms);
    QFETCH(int, samples);
    QFETCH(int, capacity);
    Oscilloscope scope;
    scope.setFormat(formatAt(rate));
    scope.setWindowMs(ms);
    QCOMPARE(scope.windowSampleCount(), samples);
    QCOMPARE(scope.capacity(), capacity);
}

// Tests the boundary from both sides: 4799 frames show nothing, one more frame completes the
// window.
void TestOscilloscope::nothingDrawnBeforeAWholeWindow() {
    ShownScope s;
    Oscilloscope& scope = s.scope;
    scope.setFormat(formatAt(48000));
    QCOMPARE(scope.windowSampleCount(), 4800);
    scope.feedAudio(constantStereo(4799, 0.5f, -0.5f), 4799);
    refresh(scope);
    QVERIFY(!scope.hasWindow());
    QCOMPARE(countColour(painted(scope), green), 0);
    scope.feedAudio(constantStereo(1, 0.5f, -0.5f), 1);
    refresh(scope);
    QVERIFY(scope.hasWindow());
    // The left channel is a line across the 980 columns of the plot. The limit leaves some room
    // for pixels covered by other drawing.
    QVERIFY(countColour(painted(scope), green) > 900);
}

// The start is the write position less the window length, taken modulo the ring's 96000 frames.
void TestOscilloscope::windowEndsAtTheNewestFrame() {
    ShownScope s;
    Oscilloscope& scope = s.scope;
    scope.setFormat(formatAt(48000));
    scope.feedAudio(constantStereo(6000, 0.0f, 0.0f), 6000);
    refresh(scope);
    // 1200: the newest 4800 of the 6000 frames, with the oldest left out.
    QCOMPARE(scope.windowStart(), 6000 - 4800);
    QCOMPARE(scope.windowLength(), 4800);
    // Across the end of the ring the window wraps.
    scope.feedAudio(constantStereo(91000, 0.0f, 0.0f), 91000);
    refresh(scope);
    // 97000 frames written in all, so the window starts at 92200 and its last 1000 frames lie at
    // the beginning of the ring.
    QCOMPARE(scope.windowStart(), (97000 - 4800) % 96000);
    // Blocks shorter than their frame count are dropped whole.
    scope.feedAudio(constantStereo(10, 0.0f, 0.0f), 11);
    // A frame count of zero must not move the write position either, even though the block holds
    // samples.
    scope.feedAudio(constantStereo(10, 0.0f, 0.0f), 0);
    refresh(scope);
    QCOMPARE(scope.windowStart(), (97000 - 4800) % 96000);
}

void TestOscilloscope::resetNeedsAWholeNewWindow() {
    ShownScope s;
    Oscilloscope& scope = s.scope;
    // One block of twice the ring's capacity, which must be taken without writing past the end and
    // leave a full ring behind.
    scope.feedAudio(constantStereo(96000 * 2, 0.5f, 0.5f), 96000 * 2);
    refresh(scope);
    QVERIFY(scope.hasWindow());
    scope.reset();
    QVERIFY(!scope.hasWindow());
    // The ring's memory was full before the reset, so a scope that went by its contents and not by
    // the frames counted since would show a window here.
    scope.feedAudio(constantStereo(4000, 0.5f, 0.5f), 4000);
    refresh(scope);
    QVERIFY(!scope.hasWindow());
    QCOMPARE(countColour(painted(scope), green), 0);
    scope.feedAudio(constantStereo(800, 0.5f, 0.5f), 800);
    refresh(scope);
    QVERIFY(scope.hasWindow());
    // The 800 frames bring the count to 4800. Starting at 0 shows that the reset also put the
    // write position back.
    QCOMPARE(scope.windowStart(), 0);
}

// With left 1 and right -1, mid is their half sum, 0, and side their half difference, 1. Opposite
// signs keep mid and side from being mistaken for each other.
void TestOscilloscope::derivedInputs_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("expected");
    QTest::addRow("left") << int(Math::Left) << 1.0f;
    QTest::addRow("right") << int(Math::Right) << -1.0f;
    QTest::addRow("mid") << int(Math::Mid) << 0.0f;
    QTest::addRow("side") << int(Math::Side) << 1.0f;
}

void TestOscilloscope::derivedInputs() {
    QFETCH(int, mode);
    QFETCH(float, expected);
    QCOMPARE(Math::signalValue(mode, 0, 1.0f, -1.0f), expected);
    // Drawn: L = 0.5, R = -0.5 as a constant; green row at y(expected / 2).
    ShownScope s;
    Oscilloscope& scope = s.scope;
    scope.setChannelMode(mode);
    scope.feedAudio(constantStereo(4800, 0.5f, -0.5f), 4800);
    refresh(scope);
    const QImage image = painted(scope);
    // The trace's full scale is 189 rows, half the plot less one. Left and side give 200 - 94.5,
    // row 105; right gives row 294 and mid the centre row 200.
    const int row = int(Math::traceY(200.0f, 380.0f, expected * 0.5f, 1.0f));
    // Near both ends and in the middle, so a trace that does not span the plot fails.
    for (int x : {20, 500, 980})
        QCOMPARE(QColor(image.pixel(x, row)), green);
    // A derived input is a single signal and is drawn in green alone, even when it is the right
    // channel.
    QCOMPARE(countColour(image, magenta), 0);
}

// 24000 samples on 900 columns are 26.7 each, so a column takes 26 or 27. With fewer samples than
// columns each column still takes one, and neighbours repeat it.
void TestOscilloscope::envelopeColumnsCoverEverySample_data() {
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("fewest");
    QTest::addColumn<int>("most");
    QTest::addRow("500 ms on 900 px") << 24000 << 900 << 26 << 27;
    QTest::addRow("10 ms on 900 px") << 480 << 900 << 1 << 1;
    QTest::addRow("equal") << 980 << 980 << 1 << 1;
}

void TestOscilloscope::envelopeColumnsCoverEverySample() {
    QFETCH(int, samples);
    QFETCH(int, columns);
    QFETCH(int, fewest);
    QFETCH(int, most);
    int covered = 0; // every sample up to here lies in some column
    for (int i = 0; i < columns; ++i) {
        const auto [first, end] = Math::envelopeColumn(i, columns, samples);
        // A column may overlap the ones before it but not begin after them. A gap would hide
        // samples, and a short peak could vanish from the envelope.
        QVERIFY(first <= covered);
        QVERIFY(end - first >= fewest && end - first <= most);
        QVERIFY(end <= samples);
        covered = std::max(covered, end);
    }
    // Together with the check for gaps this shows that the last sample is reached too.
    QCOMPARE(covered, samples);
}

// First the formula, then the pixels: a clipped trace must reach the plot's edge rows and paint
// nothing beyond them.
void TestOscilloscope::clipAtGainTen() {
    QCOMPARE(Math::traceY(200.0f, 380.0f, 1.0f, 1.0f), 11.0f); // one pixel inside
    // The level is limited to 1.2 times full scale after the gain. That gives row -26.8, outside
    // the plot, so a clipped wave leaves the picture and does not lie flat along its edge.
    QCOMPARE(Math::traceY(200.0f, 380.0f, 1.0f, 10.0f), 200.0f - 189.0f * 1.2f);
    QCOMPARE(Math::traceY(200.0f, 380.0f, -1.0f, 10.0f), 200.0f + 189.0f * 1.2f);
    ShownScope s;
    Oscilloscope& scope = s.scope;
    // At gain 10 a level of about 0.1 already reaches the edge, so the sine spends most of its
    // period beyond it.
    scope.setGain(10.0);
    scope.setChannelMode(Math::Left);
    // 1 kHz at full scale on the left, for 100 ms.
    const QVector<float> block = ondavox::test::stereoSine(48000, 0.1, 1000, 1.0, true, false);
    scope.feedAudio(block, 4800);
    refresh(scope);
    const QImage image = painted(scope);
    int topEdge = 0, bottomEdge = 0;
    for (int x = 10; x < 990; ++x) {
        // Rows 10 and 389 are the first and last of the plot; 9 and 390 are the first ones
        // outside.
        topEdge += QColor(image.pixel(x, 10)) == green;
        bottomEdge += QColor(image.pixel(x, 389)) == green;
        QVERIFY(QColor(image.pixel(x, 9)) != green);
        QVERIFY(QColor(image.pixel(x, 390)) != green);
    }
    QVERIFY(topEdge > 100);
    QVERIFY(bottomEdge > 100);
}

// Crosses the three trace modes with the device pixel ratios. Each mode has to put the crests in
// the same place at each ratio.
void TestOscilloscope::sineTraceAtExpectedRows_data() {
    QTest::addColumn<int>("traceMode");
    QTest::addColumn<double>("ratio"); // device pixels per logical pixel
    for (double ratio : ViewPainting::ratios()) {
        const QByteArray at = " at " + QByteArray::number(ratio);
        QTest::addRow("%s", ("envelope" + at).constData()) << int(Oscilloscope::Envelope) << ratio;
        QTest::addRow("%s", ("line" + at).constData()) << int(Oscilloscope::Line) << ratio;
        QTest::addRow("%s", ("both" + at).constData()) << int(Oscilloscope::Both) << ratio;
    }
}

void TestOscilloscope::sineTraceAtExpectedRows() {
    QFETCH(int, traceMode);
    QFETCH(double, ratio);
    ShownScope s;
    Oscilloscope& scope = s.scope;
    scope.setChannelMode(Math::Left);
    scope.setTraceMode(traceMode);
    // 100 Hz at half scale: ten periods in the 100 ms window, crests at
    // samples 120 + 480 k, troughs at 360 + 480 k.
    const QVector<float> block = ondavox::test::stereoSine(48000, 0.1, 100, 0.5, true, false);
    scope.feedAudio(block, 4800);
    refresh(scope);
    const QImage image = ViewPainting::renderAt(scope, ratio);
    // The plot (10 px in from every edge) in device pixels.
    const int left = devicePixel(10, ratio);
    // The difference of the two converted edges and not 980 times the ratio, which may round to a
    // different width from the one between the edges.
    const int width = devicePixel(990, ratio) - left;
    const int top = devicePixel(10, ratio);
    const float height = float(devicePixel(390, ratio) - top);
    const float centre = float(top) + height * 0.5f;
    // The line is antialiased: mostly green is enough.
    const auto greenNear = [&](int x, int y) {
        // One row either way, because at fractional ratios the line's centre can fall between two
        // rows.
        for (int dy = -1; dy <= 1; ++dy) {
            const QRgb p = image.pixel(x, y + dy);
            // Admits a green blended with the dark background but neither the grey grid nor
            // magenta, whose red is too high.
            if (qGreen(p) > 150 && qRed(p) < 130 && qBlue(p) < 170)
                return true;
        }
        return false;
    };
    const int crestRow = int(Math::traceY(centre, height, 0.5f, 1.0f));   // 105 at 1.0
    const int troughRow = int(Math::traceY(centre, height, -0.5f, 1.0f)); // 294 at 1.0
    for (int k = 0; k < 10; ++k) {
        // For k = 0 at ratio 1 the crest lies at 10 + 120 * 980 / 4800 = 34 and the trough at 83.
        // Multiplying before dividing keeps the integer result exact to a pixel.
        const int crestX = left + (120 + 480 * k) * width / 4800;
        const int troughX = left + (360 + 480 * k) * width / 4800;
        QVERIFY2(greenNear(crestX, crestRow), qPrintable(QString::number(k)));
        QVERIFY2(greenNear(troughX, troughRow), qPrintable(QString::number(k)));
        // At a crest the other extreme must be empty. This catches a trace that is smeared over
        // the full height, or a wave shifted by half a period.
        QVERIFY(!greenNear(crestX, troughRow));
        // Well above the crest, at row 60 against 105, so a trace drawn too tall is found as well.
        QVERIFY(!greenNear(crestX, devicePixel(60, ratio)));
    }
}

// The expected rows are written out and not computed with traceY(), so an error in the formula
// cannot cancel itself out.
void TestOscilloscope::stereoDrawsBothColours_data() {
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("leftRow");  // y(0.5) in device pixels
    QTest::addColumn<int>("rightRow"); // y(-0.5)
    // Plot rows 10 ... 389 become 13 ... 487 at 1.25 (centre 250.5, 236.5
    // rows to the trace's full scale) and 15 ... 584 at 1.5 (300, 284).
    QTest::addRow("1.0") << 1.0 << 105 << 294;
    // 250.5 - 0.5 * 236.5 = 132.25 gives row 132, and 250.5 + 118.25 = 368.75 gives row 368: rows
    // are cut down, not rounded.
    QTest::addRow("1.25") << 1.25 << 132 << 368;
    QTest::addRow("1.5") << 1.5 << 158 << 442;
}

void TestOscilloscope::stereoDrawsBothColours() {
    QFETCH(double, ratio);
    QFETCH(int, leftRow);
    QFETCH(int, rightRow);
    ShownScope s;
    Oscilloscope& scope = s.scope;
    // Opposite constants put the two traces far apart, so neither can cover the other.
    scope.feedAudio(constantStereo(4800, 0.5f, -0.5f), 4800);
    refresh(scope);
    const QImage image = ViewPainting::renderAt(scope, ratio);
    const int x = devicePixel(400, ratio);
    QCOMPARE(QColor(image.pixel(x, leftRow)), green);
    QCOMPARE(QColor(image.pixel(x, rightRow)), magenta);
    // One device pixel each: nothing of the trace above or below.
    QVERIFY(QColor(image.pixel(x, leftRow - 1)) != green);
    QVERIFY(QColor(image.pixel(x, leftRow + 1)) != green);
}

void TestOscilloscope::repaintsOnlyWithNews() {
    // With no new audio the refresh timer keeps ticking but the picture
    // would not change, so nothing is repainted; a setting or new audio is.
    ShownScope s;
    Oscilloscope& scope = s.scope;
    // Paint events come only to an exposed window; without the wait a count of 0 would mean
    // nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&scope));
    scope.feedAudio(constantStereo(4800, 0.5f, -0.5f), 4800);
    QTRY_VERIFY(scope.hasWindow());
    // Gives the paint for the first window time to arrive before counting starts.
    QTest::qWait(100);
    ViewPainting::PaintCounter paints(scope);
    QTest::qWait(1000); // about 30 ticks
    QCOMPARE(paints.count, 0);
    scope.setGain(2.0);
    // Exactly one paint for a changed setting. The wait that follows would reveal a scope that
    // goes on repainting after it.
    QTRY_COMPARE(paints.count, 1);
    QTest::qWait(200);
    QCOMPARE(paints.count, 1);
    // 10 ms of new audio slide the window, which counts as news although no setting has changed.
    scope.feedAudio(constantStereo(480, 0.1f, -0.1f), 480);
    QTRY_COMPARE(paints.count, 2);
    QTest::qWait(200);
    QCOMPARE(paints.count, 2);
}

void TestOscilloscope::tracesLandWhereverTheWidgetIsRendered_data() {
    // The frame is composed straight into the target image when it can be;
    // a part-region render must fall back and leave the rest untouched.
    QTest::addColumn<QSize>("imageSize");
    // Stored as int, as is the trace mode elsewhere, so that the test data needs no further type
    // registration.
    QTest::addColumn<int>("format");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<int>("regionWidth"); // 0: the whole widget
    // The one row in which image and widget coincide. The others leave a margin around the widget
    // in which stray pixels can be seen.
    QTest::addRow("own size") << QSize(1000, 400) << int(QImage::Format_RGB32) << QPoint(0, 0) << 0;
    QTest::addRow("offset") << QSize(1100, 500) << int(QImage::Format_RGB32) << QPoint(30, 20) << 0;
    QTest::addRow("premultiplied")
        << QSize(1100, 500) << int(QImage::Format_ARGB32_Premultiplied) << QPoint(30, 20) << 0;
    // The region ends at x = 500, so the pixel at 400 is inside it and the one at 700 is not.
    QTest::addRow("left half") << QSize(1100, 500) << int(QImage::Format_RGB32) << QPoint(30, 20)
                               << 500;
}

void TestOscilloscope::tracesLandWhereverTheWidgetIsRendered() {
    QFETCH(QSize, imageSize);
    QFETCH(int, format);
    QFETCH(QPoint, offset);
    QFETCH(int, regionWidth);
    ShownScope s;
    Oscilloscope& scope = s.scope;
    scope.setTraceMode(Oscilloscope::Both);
    scope.feedAudio(constantStereo(4800, 0.5f, -0.5f), 4800);
    refresh(scope);
    // A colour the scope does not paint, so any pixel still holding it was not written.
    const QRgb untouched = qRgb(1, 2, 3);
    for (int pass = 0; pass < 2; ++pass) { // the second paint reuses the layers
        QImage image(imageSize, QImage::Format(format));
        image.fill(untouched);
        // An empty region makes QWidget::render() draw the whole widget.
        const QRegion region = regionWidth > 0 ? QRegion(0, 0, regionWidth, 400) : QRegion();
        scope.render(&image, offset, region);
        // Rows 105 and 294 belong to levels 0.5 and -0.5, shifted by the offset together with
        // everything else.
        QCOMPARE(QColor(image.pixel(offset + QPoint(400, 105))), green);
        QCOMPARE(QColor(image.pixel(offset + QPoint(400, 294))), magenta);
        // A point in the border outside the plot, where the plain background shows.
        QCOMPARE(QColor(image.pixel(offset + QPoint(3, 3))), QColor(12, 12, 14));
        // With no offset these neighbours would lie outside the image, where pixel() is not valid.
        if (offset.x() > 0) {
            QCOMPARE(image.pixel(offset + QPoint(-1, 105)), untouched);
            QCOMPARE(image.pixel(offset + QPoint(1000, 105)), untouched);
            QCOMPARE(image.pixel(offset + QPoint(400, -1)), untouched);
            QCOMPARE(image.pixel(offset + QPoint(400, 400)), untouched);
        }
        if (regionWidth > 0)
            QCOMPARE(image.pixel(offset + QPoint(700, 105)), untouched);
        else
            QCOMPARE(QColor(image.pixel(offset + QPoint(700, 105))), green);
    }
}

// NaN on one side and infinity on the other reach the mid signal together. It must come out as
// level 0 on centre row 200, and not as a gap or a row computed from NaN.
void TestOscilloscope::nonFiniteSamplesDrawAsZero() {
    ShownScope s;
    Oscilloscope& scope = s.scope;
    scope.setChannelMode(Math::Mid);
    scope.setTraceMode(Oscilloscope::Both);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    scope.feedAudio(constantStereo(4800, nan, std::numeric_limits<float>::infinity()), 4800);
    refresh(scope);
    const QImage image = painted(scope);
    QCOMPARE(QColor(image.pixel(500, 200)), green);
}

// The window is divided into ten: 100 ms gives 10.00 ms/div and 25 ms gives 2.50. Before any
// format is set the rate reads 48 kHz.
void TestOscilloscope::infoLine() {
    Oscilloscope scope;
    QCOMPARE(scope.infoText(), QString::fromUtf8("SR: 48.0 kHz  •  TW: 100.0 ms  •  10.00 ms/div"));
    scope.setFormat(formatAt(44100));
    scope.setWindowMs(25);
    QCOMPARE(scope.infoText(), QString::fromUtf8("SR: 44.1 kHz  •  TW: 25.0 ms  •  2.50 ms/div"));
    // The info text is painted in the top left of the plot.
    scope.resize(1000, 400);
    const QImage image = painted(scope);
    bool text = false;
    for (int x = 18; x < 120; ++x)
        for (int y = 16; y < 30; ++y)
            text = text || qRed(image.pixel(x, y)) > 100;
    // Looks for any bright pixel where the text begins, since the exact glyphs depend on the font.
    QVERIFY(text);
}

void TestOscilloscope::setterClamps() {
    Oscilloscope scope;
    scope.setWindowMs(1);
    QCOMPARE(scope.windowLengthMs(), 5.0);
    scope.setWindowMs(1e6);
    QCOMPARE(scope.windowLengthMs(), 5000.0);
    // 5000 ms at 48 kHz. Four such windows would be 960000 frames, so the ring stops at its limit
    // of ten seconds.
    QCOMPARE(scope.windowSampleCount(), 240000);
    QCOMPARE(scope.capacity(), 480000);
    // Zero becomes 0.01, so the gain can never flatten the trace completely.
    scope.setGain(0);
    QCOMPARE(scope.displayGain(), 0.01);
    scope.setGain(1000);
    QCOMPARE(scope.displayGain(), 100.0);
    scope.setFps(1);
    QCOMPARE(scope.refreshRate(), 5);
    // The interval is 1000 divided by the rate in whole milliseconds: 200 at 5 fps, and 16 at 60
    // fps where the exact value is 16.7.
    QCOMPARE(scope.refreshInterval(), 200);
    scope.setFps(100);
    QCOMPARE(scope.refreshRate(), 60);
    QCOMPARE(scope.refreshInterval(), 16);
    QVERIFY(!scope.isRefreshing()); // not shown
}

void TestOscilloscope::showAndHideControlActivity() {
    Oscilloscope scope;
    scope.resize(600, 300);
    scope.feedAudio(constantStereo(9600, 0.5f, 0.5f), 9600); // hidden: ignored
    QVERIFY(!scope.isActive());
    // A rate set while hidden is kept and used once the scope is shown: 20 fps gives 50 ms.
    scope.setFps(20);
    scope.show();
    QVERIFY(scope.isActive());
    QVERIFY(scope.isRefreshing());
    QCOMPARE(scope.refreshInterval(), 50);
    refresh(scope);
    // The 9600 frames fed while hidden would have filled two windows; none of them may count now.
    QVERIFY(!scope.hasWindow());
    scope.feedAudio(constantStereo(4800, 0.5f, 0.5f), 4800);
    // The refresh timer selects the window by itself.
    QTRY_VERIFY(scope.hasWindow());
    // Hiding stops the timer, so a scope out of sight costs no refreshes. Showing it again
    // restarts the timer at the same interval.
    scope.hide();
    QVERIFY(!scope.isActive());
    QVERIFY(!scope.isRefreshing());
    scope.show();
    QVERIFY(scope.isRefreshing());
    QCOMPARE(scope.refreshInterval(), 50);
}

// The test functions defined after this point belong to the class all the same, as their
// declarations above are enough for moc and the test runner.
ONDAVOX_TEST_MAIN(TestOscilloscope)
#include "tst_oscilloscope.moc"

void TestOscilloscope::quieterFrameLeavesNoStaleTrace_data() {
    // Envelope and line draw different shapes, so each has to erase its own; the third row covers
    // the two together.
    QTest::addColumn<int>("traceMode");
    QTest::addRow("envelope") << int(Oscilloscope::Envelope);
    QTest::addRow("line") << int(Oscilloscope::Line);
    QTest::addRow("both") << int(Oscilloscope::Both);
}

void TestOscilloscope::quieterFrameLeavesNoStaleTrace() {
    // Frames are composed over the previous one; what the loud frame drew
    // must be gone once a quiet one is shown.
    QFETCH(int, traceMode);
    ShownScope s;
    Oscilloscope& scope = s.scope;
    scope.setTraceMode(traceMode);
    // Levels of 0.9 put the loud traces near rows 29 and 370, far from where the quiet ones will
    // be.
    scope.feedAudio(constantStereo(4800, 0.9f, -0.9f), 4800);
    refresh(scope);
    QImage image = painted(scope);
    QVERIFY(countColour(image, green) > 500);
    // Exactly one window of silence, so no loud frame is left in view and any trace colour away
    // from the centre is a leftover.
    scope.feedAudio(constantStereo(4800, 0.0f, 0.0f), 4800);
    refresh(scope);
    image = painted(scope);
    for (int y = 10; y < 390; ++y) {
        // The quiet traces lie here. Two rows on either side allow for the line's width.
        if (std::abs(y - 200) <= 2)
            continue;
        for (int x = 10; x < 990; x += 7) {
            const QRgb p = image.pixel(x, y);
            // Green and red differ by 140 in both trace colours, so a blended leftover of less
            // than half strength still passes the limit of 60.
            const bool trace = std::abs(qGreen(p) - qRed(p)) > 60; // the grid and text are grey
            QVERIFY2(!trace, qPrintable(QString("%1,%2").arg(x).arg(y)));
        }
    }
    // Both channels are at zero and the right one is painted last, so magenta is what remains
    // visible.
    QCOMPARE(QColor(image.pixel(500, 200)), magenta);
}

void TestOscilloscope::lineStrokeCoverage() {
    const QRgb background = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    // Larger than the clip of 40 x 100, so that anything drawn past the clip lands on a pixel that
    // can be checked.
    QImage image(60, 120, QImage::Format_RGB32);
    image.fill(background);
    // Flat at y = 20 from x = 5 to 24, then one column climbing to y = 90.
    QVector<QPointF> points;
    for (int i = 0; i < 20; ++i)
        points.push_back(QPointF(5 + i, 20.0));
    // From (24, 20) to (25, 90): 70 rows within one column, the case where a line's coverage has
    // to be built up row by row.
    points.push_back(QPointF(25, 90.0));
    OscilloscopeTraceRuns runs;
    const QRect clip(0, 0, 40, 100);
    OscilloscopeLineRasterizer::stroke(clip, points.constData(), points.size(), runs);
    // Comes after the stroke is complete and before any rows are painted. Painting is asked for
    // rows 0 to 119, beyond the clip, to show that the runs themselves are already cut.
    runs.beginBands();
    runs.paintRows(image, 0, 119, white);
    // Width 2 around y = 20: rows 19 and 20 solid, 18 and 21 untouched.
    for (int x = 6; x < 20; ++x) {
        // The loop keeps clear of the first point and of the bend near x = 24, where the coverage
        // is not that of a flat line.
        QCOMPARE(image.pixel(x, 19), white);
        QCOMPARE(image.pixel(x, 20), white);
        QCOMPARE(image.pixel(x, 18), background);
        QCOMPARE(image.pixel(x, 21), background);
    }
    // Flat ends: nothing left of the first point.
    QCOMPARE(image.pixel(3, 20), background);
    // The steep segment covers its column all the way down, cut by the clip.
    for (int y = 22; y < 88; ++y)
        QVERIFY2(image.pixel(24, y) == white, qPrintable(QString::number(y)));
    // Row 105 is below both the segment's end at 90 and the clip's last row, 99.
    QCOMPARE(image.pixel(25, 105), background);
    // Its antialiased edge spills into the next column, blended, not solid.
    bool partial = false;
    for (int y = 20; y < 90; ++y)
        partial = partial || (qRed(image.pixel(25, y)) > 0 && qRed(image.pixel(25, y)) < 255);
    QVERIFY(partial);
}

void TestOscilloscope::frameChangesMatchAWholeFrame_data() {
    QTest::addColumn<QRect>("part"); // of the background written; null: all
    QTest::addRow("whole") << QRect();
    // A part smaller than the area drawn into, so traces cross its borders on every side.
    QTest::addRow("part") << QRect(20, 15, 200, 120);
}

void TestOscilloscope::frameChangesMatchAWholeFrame() {
    // Frames written as their changes over the previous one, into an image
    // offset by some pixels, equal frames drawn whole: envelopes and
    // antialiased lines over a background with lines and a second colour,
    // through loud, quiet and empty frames; outside the part written the
    // image stays untouched.
    QFETCH(QRect, part);
    // Dots and a vertical line make the background uneven. Restoring a pixel from the wrong place
    // would go unseen on a plain colour.
    QImage background(300, 200, QImage::Format_RGB32);
    background.fill(qRgb(12, 12, 14));
    for (int y = 0; y < 200; y += 9)
        for (int x = y % 3; x < 300; x += 3)
            background.setPixel(x, y, qRgb(45, 45, 52));
    for (int y = 0; y < 200; ++y)
        background.setPixel(150, y, qRgb(85, 85, 95));
    // One colour per layer, in painting order: two envelopes, then two lines. Later layers cover
    // or blend over the earlier ones.
    const QRgb colours[4] = {green.rgb(), magenta.rgb(), green.rgb(), magenta.rgb()};
    const QPoint origin(7, 5);
    const QRect area(10, 10, 280, 180);
    // Lives across all frames, as does the image it writes to, because each write builds on what
    // the previous one left there. A new object per frame would test nothing but first frames.
    OscilloscopeFrameDelta delta;
    QImage shown(320, 220, QImage::Format_RGB32);
    shown.fill(qRgb(1, 2, 3));
    for (int frame = 0; frame < 8; ++frame) {
        OscilloscopeTraceRuns layers[4];
        // The amplitudes run 20, 80, 140, 20, 80, 0, 20, 80. At 140 around row 100 the traces run
        // past the top and bottom of the background; at 0 they are nearly flat.
        const float amplitude = frame == 5 ? 0.0f : float(20 + 60 * (frame % 3));
        for (int i = 0; i < 2; ++i) {
            // Frame 6 has envelopes with no columns at all, so everything frame 5 drew in them
            // must be taken away.
            layers[i].reset(area.left(), frame == 6 ? 0 : area.width());
            for (int x = 0; x < (frame == 6 ? 0 : area.width()); ++x) {
                const int centre = 100 + int(amplitude * std::sin(0.05 * x * (i + 1) + frame));
                // The remainders make the column heights uneven, and the top edge also shifts with
                // the frame, so neighbouring columns and successive frames differ.
                layers[i].add(centre - 5 - (x + frame) % 13, centre + 3 + x % 7, 256);
                // Closes the column even though it holds a single run; the number of columns
                // closed has to match the width given to reset().
                layers[i].endColumn();
            }
            QVector<QPointF> line;
            for (int x = 0; x < area.width(); ++x)
                line.push_back(QPointF(area.left() + x,
                                       100.0 + amplitude * std::cos(0.07 * x * (i + 1) - frame)));
            // The width alternates between 2 and 2.5, so the antialiased edges change from frame
            // to frame as well.
            OscilloscopeLineRasterizer::stroke(area, line.constData(), line.size(), layers[2 + i],
                                               frame % 2 ? 2.5f : 2.0f);
        }
        OscilloscopeTraceRuns* const order[4] = {&layers[0], &layers[1], &layers[2], &layers[3]};
        delta.write(shown, origin, background, part, order, colours, 4, true);
        // The reference starts afresh in each frame, so it cannot carry over anything from an
        // earlier one.
        QImage whole(320, 220, QImage::Format_RGB32);
        whole.fill(qRgb(1, 2, 3));
        OscilloscopeTraceRuns::composeOnto(whole, origin, background, order, colours, 4, part);
        if (!part.isNull())
            QCOMPARE(whole.pixel(origin + part.bottomRight() + QPoint(1, 1)), qRgb(1, 2, 3));
        // Compares the full images, which includes the margin around the background and, in the
        // second row, everything outside the part.
        QVERIFY2(shown == whole, qPrintable(QString("frame %1").arg(frame)));
    }
}
