// The vectorscope widget: pixels of painted pictures for the shapes the axes
// produce, the fade, the halo, the colour modes, and the settings' clamps.

#include "scope/lissajousview.h"
#include "tests/support/testsignals.h"
#include "tests/scope/viewpainting.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QScreen>

using namespace ondavox::test;

namespace {

// Paints the vectorscope widget into images and checks single pixels or groups of trace pixels
// against positions worked out from the plot geometry. The usual path is prepare(), which readies
// a view with no trail and no grid, then feedAndRefresh(), which hands over interleaved stereo and
// runs one refresh by hand, then paint() or renderAt() and a search for trace-coloured pixels. Two
// tests instead show a real window and let paint events arrive, to check when and where the view
// repaints. The remaining tests read back settings, texts and timer state without painting.
constexpr int side = 400;
// Plot square of a 400 x 400 view: 384 pixels from (8, 8); centre 199.5.
constexpr double centre = 199.5;
constexpr double halfExtent = 191.5;

// Accepts bright cyan and nothing else that a prepared view paints: the background (12, 12, 14)
// and the axes (70, 70, 80) both fail the limit of 90, and white or grey fail the red test. A
// heavily faded trail drops out too, so this finds the visible trace, not each touched pixel.
bool isTrace(const QColor& c) {
    return c.green() > 90 && c.blue() > 90 && c.red() < c.green() * 0.6;
}

// A new QImage holds undefined pixels, so it is filled first. Magenta has no green, so a pixel the
// view leaves unpainted can't pass for trace or background.
QImage paint(LissajousView& view) {
    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    view.render(&image);
    return image;
}

// The plot square of the 400 x 400 view at a device pixel ratio.
struct DeviceSquare {
    // The end is exclusive, hence the 1 taken off: from 8 to 392 the last pixel is 391, giving a
    // half extent of 191.5 and a centre of 199.5. The centre is computed from halfExtent, so that
    // must be assigned first.
    explicit DeviceSquare(double ratio) {
        const int first = ViewPainting::devicePixel(8, ratio);
        const int end = ViewPainting::devicePixel(392, ratio);
        halfExtent = (end - first - 1) / 2.0;
        centre = first + halfExtent;
    }
    double centre;
    double halfExtent;
};

// Trace pixels, away from the info line at the top.
QVector<QPoint> tracePixels(const QImage& image, double ratio = 1.0) {
    // Coordinates are device pixels, so the skipped strip scales with the ratio: 40 rows at 1.0,
    // 80 at 2.0. Callers must pass the ratio the image was rendered at.
    QVector<QPoint> found;
    for (int y = int(40 * ratio); y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isTrace(image.pixelColor(x, y)))
                found.append(QPoint(x, y));
    return found;
}

// A view ready to take audio, with the trace drawn straight onto the widget.
void prepare(LissajousView& view) {
    view.resize(side, side);
    // Activation has to come before any feedAudio(), as an inactive view drops what it is given.
    view.setActive(true);
    view.setPersistence(0.0);
    view.setGrid(false);
    // The first render delivers the pending resize, which drops the images.
    QImage image(view.size(), QImage::Format_ARGB32);
    view.render(&image);
}

// The signal is interleaved left and right, so its frame count is half its size. The refresh is
// called directly, which spares the tests from waiting for the view's timer.
void feedAndRefresh(LissajousView& view, const QVector<float>& signal) {
    view.feedAudio(signal, signal.size() / 2);
    view.onRefresh();
}

} // namespace

class TestLissajousView : public QObject {
    Q_OBJECT

private slots:
    void monoShapes_data() {
        QTest::addColumn<int>("xSource");
        QTest::addColumn<int>("ySource");
        QTest::addColumn<bool>("diagonal");
        QTest::addColumn<double>("ratio"); // device pixels per logical pixel
        // Source numbers are 0 left, 1 right, 2 mid and 3 side. With equal channels left equals
        // right, which gives a diagonal, while side is zero, which leaves a horizontal line.
        for (double ratio : ViewPainting::ratios()) {
            const QByteArray at = " at " + QByteArray::number(ratio);
            QTest::addRow("%s", ("X = R, Y = L: rising diagonal" + at).constData())
                << 1 << 0 << true << ratio;
            QTest::addRow("%s", ("X = Mid, Y = Side: horizontal axis" + at).constData())
                << 2 << 3 << false << ratio;
        }
    }

    void monoShapes() {
        QFETCH(int, xSource);
        QFETCH(int, ySource);
        QFETCH(bool, diagonal);
        QFETCH(double, ratio);
        const DeviceSquare square(ratio);
        // These hide the file's constants of the same name, which hold for a ratio of 1.0 only.
        const double centre = square.centre;
        const double halfExtent = square.halfExtent;
        // Zero draws the trace straight onto the widget and 0.85 goes through the fading trail, so
        // both ways of drawing must give the same shape.
        for (double persistence : {0.0, 0.85}) {
            LissajousView view;
            prepare(view);
            view.setPersistence(persistence);
            view.setXSource(xSource);
            view.setYSource(ySource);
            feedAndRefresh(view, stereoSine(48000, 0.05, 441.0, 0.9));
            const QVector<QPoint> lit = tracePixels(
                ViewPainting::renderAt(view, ratio, QImage::Format_ARGB32), ratio);
            // Without this an empty picture would run the loop below zero times and check no pixel
            // at all.
            QVERIFY(lit.size() > 100);
            double reach = 0;
            for (const QPoint& p : lit) {
                const double dx = p.x() - centre;
                const double dy = p.y() - centre;
                // Off the line by at most the pen and its antialiasing.
                const double offLine = diagonal ? std::abs(dx + dy) / std::sqrt(2.0) : std::abs(dy);
                QVERIFY2(offLine < 2.5 * ratio,
                         qPrintable(QString("lit at %1,%2").arg(p.x()).arg(p.y())));
                reach = qMax(reach, std::abs(dx));
                // Image rows grow downwards, so a rising line has dx and dy of opposite sign.
                // Within 10 pixels of the centre the width of the pen can put a lit pixel on
                // either side, so the sign means nothing there.
                if (diagonal && std::abs(dx) > 10)
                    QVERIFY2(dx * dy < 0, "the diagonal rises from lower left to upper right");
            }
            // 0.9 soft-clips to 0.47 of the half extent.
            QVERIFY(std::abs(reach - 0.9 / 1.9 * halfExtent) < 3.0 * ratio);
        }
    }

    void repaintsOnlyWhileThePictureChanges() {
        // After the audio stops the trail fades out; once the fade changes no
        // pixel the view is not painted again until something changes.
        LissajousView view;
        QVERIFY(ViewPainting::showExposed(view, side, side));
        view.setActive(true);
        view.feedAudio(stereoSine(48000, 0.05, 441.0, 0.9), 2400);
        // From here on the view's own refresh timer drives the repaints; the test calls no refresh
        // itself.
        ViewPainting::PaintCounter paints(view);
        QTest::qWait(2500); // the default trail (0.85) is gone in about a second
        QVERIFY(paints.count > 5);
        paints.count = 0;
        QTest::qWait(1000);
        QCOMPARE(paints.count, 0);
        view.setGrid(false);
        QTRY_COMPARE(paints.count, 1);
        view.feedAudio(stereoSine(48000, 0.05, 441.0, 0.9), 2400);
        // New audio is drawn, and its trail starts fading at the next refresh.
        QTRY_VERIFY(paints.count >= 2);
    }

    void partialRepaintsShowTheWholePicture() {
        // Each refresh paints only what it changed; the window then shows what
        // a paint of the whole view shows, while the trace moves and fades.
        LissajousView view;
        QVERIFY(ViewPainting::showExposed(view, side, side));
        view.setActive(true);
        view.setGlow(true);
        // The first 8 rounds feed new audio with rising pitch and level, 300 to 720 Hz and 0.3 to
        // 0.86, so the trace changes shape and grows. The other 32 refresh without audio and let
        // the trail fade.
        for (int i = 0; i < 40; ++i) {
            if (i < 8)
                view.feedAudio(stereoSine(48000, 0.03, 300.0 + 60.0 * i, 0.3 + 0.08 * i), 1440);
            view.onRefresh();
            QCoreApplication::processEvents();
            // The view's own refresh timer may also have fired in there, on a
            // slow run; the paint it asked for is then still queued.
            QCoreApplication::sendPostedEvents();
            // Compares at rounds 5, 18 and 31: once while audio still arrives and twice during the
            // fade.
            if (i % 13 != 5)
                continue;
            // The screen content is read before view.grab(), which renders the whole view anew.
            // Both go to RGB32 so that a difference in format or alpha doesn't count as a
            // difference in the picture.
            const QImage shown =
                view.screen()->grabWindow(view.winId()).toImage().convertToFormat(
                    QImage::Format_RGB32);
            QCOMPARE(shown, view.grab().toImage().convertToFormat(QImage::Format_RGB32));
        }
    }

    void fullScaleReachesHalfWayToTheEdge() {
        LissajousView view;
        prepare(view);
        // The default X source is right, so the trace lies on the horizontal axis. Soft clipping
        // takes 1.0 to 1.0 / (1 + 1.0) = 0.5, or 95.75 of the 191.5 pixels. With no trace at all
        // reach stays 0 and the last check fails.
        feedAndRefresh(view, stereoSine(48000, 0.05, 441.0, 1.0, false, true)); // right only
        const QVector<QPoint> lit = tracePixels(paint(view));
        double reach = 0;
        for (const QPoint& p : lit) {
            QVERIFY(std::abs(p.y() - centre) < 2.5); // left is silent: Y = 0
            reach = qMax(reach, std::abs(p.x() - centre));
        }
        QVERIFY2(std::abs(reach - halfExtent / 2) < 2.0, qPrintable(QString::number(reach)));
    }

    void traceDisappearsWhenTheAudioStops() {
        LissajousView view;
        prepare(view);
        feedAndRefresh(view, stereoSine(48000, 0.05, 441.0, 0.9));
        QVERIFY(!view.trace().isEmpty());
        QVERIFY(!tracePixels(paint(view)).isEmpty());
        // With the persistence of 0 from prepare() there is no trail, so one silent refresh must
        // leave nothing behind.
        view.onRefresh(); // no audio since the last refresh
        QVERIFY(view.trace().isEmpty());
        QVERIFY(tracePixels(paint(view)).isEmpty());
    }

    void persistenceFadesByItsAlpha_data() {
        // The expected alphas agree with the persistence raised to the power 0.85, times 255 and
        // rounded: 0.5 gives 0.5548, so 141, and 0.85 gives 0.8710, so 222.
        QTest::addColumn<double>("persistence");
        QTest::addColumn<int>("alpha");
        QTest::addRow("default 0.85") << 0.85 << 222;
        QTest::addRow("0.5") << 0.5 << 141;
        QTest::addRow("0.99") << 0.99 << 253;
    }

    void persistenceFadesByItsAlpha() {
        QFETCH(double, persistence);
        QFETCH(int, alpha);
        QCOMPARE(LissajousView::fadeAlpha(persistence, 0.85), alpha);

        LissajousView view;
        prepare(view);
        view.setPersistence(persistence);
        feedAndRefresh(view, stereoSine(48000, 0.05, 441.0, 0.9));
        const QImage lit = paint(view);
        // The brightest trace pixel, then the same pixel one silent refresh later.
        QPoint brightest;
        for (const QPoint& p : tracePixels(lit))
            if (lit.pixelColor(p).green() > lit.pixelColor(brightest).green())
                brightest = p;
        view.onRefresh();
        const QImage faded = paint(view);
        // Fading acts on the light above the background, whose green is 12, so that is taken off
        // before the ratio is formed. With alpha 222, a pixel at 212 should go from 200 above the
        // background to about 174.
        const double before = lit.pixelColor(brightest).green() - 12;
        const double after = faded.pixelColor(brightest).green() - 12;
        QVERIFY2(std::abs(after / before - alpha / 255.0) < 0.02,
                 qPrintable(QString("%1 -> %2").arg(before).arg(after)));
    }

    void glowLightsAHaloAroundTheTrace() {
        // Renders a fresh view for each setting, so no trail of the first can reach the second.
        // The probe is pixel (242, 162): dx is 42.5 and dy is -37.5, which is 5 / sqrt(2), about
        // 3.5 pixels, off the diagonal.
        auto haloAt = [](bool glow) {
            LissajousView view;
            prepare(view);
            view.setPersistence(0.85);
            view.setGlow(glow);
            view.setIntensity(1.0);
            feedAndRefresh(view, stereoSine(48000, 0.05, 441.0, 0.9));
            // 3.5 px across the diagonal, 40 px up it from the centre.
            return paint(view).pixelColor(int(centre + 40 + 2.5), int(centre - 40 + 2.5));
        };
        const QColor off = haloAt(false);
        const QColor on = haloAt(true);
        // An exact match with the background shows that the pen and its antialiasing don't reach
        // the probe, so the light found with glow on is the halo's.
        QCOMPARE(off, QColor(12, 12, 14));
        QVERIFY2(on.green() > 20 && on.blue() > 20, qPrintable(on.name()));
    }

    void colourModesFollowTheAge_data() {
        QTest::addColumn<int>("mode");
        QTest::addRow("time") << 1;
        QTest::addRow("rainbow") << 3;
        QTest::addRow("velocity") << 2;
    }

    void colourModesFollowTheAge() {
        QFETCH(int, mode);
        // A ramp up the diagonal: the oldest sample at the lower left.
        LissajousView view;
        prepare(view);
        view.setColorMode(mode);
        // As many points as the ramp has frames, so its first sample is still drawn and is the
        // oldest on show.
        view.setPoints(2048);
        QVector<float> ramp(2 * 2048);
        for (int i = 0; i < 2048; ++i)
            ramp[2 * i] = ramp[2 * i + 1] = -0.9f + 1.8f * i / 2047;
        feedAndRefresh(view, ramp);
        const QImage image = paint(view);
        // Where a sample of 0.8 lands after soft clipping, about 85 pixels from the centre. The
        // ramp ends at 0.9, about 91 pixels out, so both probes sit on the line just inside its
        // ends.
        const double reach = 0.8 / 1.8 * halfExtent;
        const QColor oldest = image.pixelColor(int(centre - reach), int(centre + reach));
        const QColor newest = image.pixelColor(int(centre + reach), int(centre - reach));
        switch (mode) {
        case 1: // dark, blue, translucent to bright cyan
            QVERIFY2(newest.green() > oldest.green() + 80 && newest.blue() > oldest.blue(),
                     qPrintable(oldest.name() + newest.name()));
            break;
        case 3: // red to magenta
            QVERIFY2(oldest.red() > oldest.blue() + 40 && oldest.red() > oldest.green() &&
                         newest.blue() > 150 && newest.red() > 150 && newest.green() < 60,
                     qPrintable(oldest.name() + newest.name()));
            break;
        default: // constant speed: one colour, slow is blue
            // The ramp climbs by the same step per frame and the probes mirror each other about
            // the centre, so the speed is equal at both, soft clipping included.
            QCOMPARE(oldest, newest);
            QVERIFY2(oldest.blue() > oldest.red(), qPrintable(oldest.name()));
        }
    }

    void gridAndAxes() {
        LissajousView view;
        prepare(view);
        view.setGrid(true);
        const QImage image = paint(view);
        QCOMPARE(image.pixelColor(200, 300), QColor(70, 70, 80)); // vertical axis at 8 + 192
        QCOMPARE(image.pixelColor(300, 200), QColor(70, 70, 80));
        QCOMPARE(image.pixelColor(250, 250), QColor(12, 12, 14));
        // The axes go with the grid: the pixel that was axis colour must return to plain
        // background.
        view.setGrid(false);
        QCOMPARE(paint(view).pixelColor(200, 300), QColor(12, 12, 14));
    }

    void inactiveOrHiddenViewsIgnoreAudio() {
        LissajousView view;
        prepare(view);
        view.setActive(false);
        QVERIFY(!view.isRefreshing());
        feedAndRefresh(view, stereoSine(48000, 0.05, 441.0, 0.9));
        QVERIFY(view.trace().isEmpty());

        view.setActive(true);
        view.show();
        QVERIFY(view.isRefreshing());
        view.hide();
        QVERIFY(!view.isActive());
        QVERIFY(!view.isRefreshing());
        // hide() has deactivated the view, so this block must be dropped on arrival. Activating
        // and refreshing afterwards would reveal it if it had merely been kept for later.
        view.feedAudio(stereoSine(48000, 0.05, 441.0, 0.9), 2400);
        view.setActive(true);
        view.onRefresh();
        QVERIFY(view.trace().isEmpty());
    }

    void emptyAndShortBlocksAreIgnored() {
        LissajousView view;
        prepare(view);
        const QVector<float> block = stereoSine(48000, 0.01, 441.0, 0.9); // 480 frames
        view.feedAudio(block, 0);
        view.feedAudio(block, -1);
        // The block holds 480 frames, so a count of 481 would read past its end. The whole call is
        // ignored, not shortened to what is there.
        view.feedAudio(block, 481);
        view.onRefresh();
        QVERIFY(view.trace().isEmpty());
        view.feedAudio(block, 480);
        view.onRefresh();
        QVERIFY(!view.trace().isEmpty());
    }

    void resetEmptiesTheDisplay() {
        LissajousView view;
        prepare(view);
        view.setPersistence(0.85);
        view.setGlow(true);
        feedAndRefresh(view, stereoSine(48000, 0.05, 441.0, 0.9));
        view.reset();
        QVERIFY(view.trace().isEmpty());
        QVERIFY(tracePixels(paint(view)).isEmpty());
        // A further refresh must not bring the old trace back from audio received before the
        // reset.
        view.onRefresh();
        QVERIFY(view.trace().isEmpty());
    }

    void ringCapacityFollowsPointsAndFormat() {
        LissajousView view;
        // The capacities match the larger of twice the sample rate and four times the points: 2 x
        // 48000 = 96000, then 4 x 50000 = 200000. With 64 points the rate decides again, so the
        // ring also shrinks.
        QCOMPARE(view.ringCapacity(), 96000);
        view.setPoints(50000);
        QCOMPARE(view.ringCapacity(), 200000);
        view.setPoints(64);
        QCOMPARE(view.ringCapacity(), 96000);
        QAudioFormat format;
        format.setSampleRate(44100);
        view.setFormat(format);
        QCOMPARE(view.ringCapacity(), 88200);
        QVERIFY(view.infoText().contains("SR:44100 Hz"));
    }

    void settersClamp() {
        LissajousView view;
        view.setFps(100);
        QCOMPARE(view.fps(), 60);
        // The interval is 1000 ms over the rate with the fraction dropped: 1000 / 60 gives 16 and
        // 1000 / 5 gives 200.
        QCOMPARE(view.refreshInterval(), 16);
        view.setFps(1);
        QCOMPARE(view.fps(), 5);
        QCOMPARE(view.refreshInterval(), 200);
        view.setPoints(10);
        QCOMPARE(view.points(), 64);
        view.setPoints(1000000);
        QCOMPARE(view.points(), 50000);
        view.setGainX(0.0);
        view.setGainY(1000.0);
        QCOMPARE(view.gainX(), 0.01);
        QCOMPARE(view.gainY(), 100.0);
        view.setPersistence(-1.0);
        QCOMPARE(view.persistence(), 0.0);
        view.setPersistence(2.0);
        // The ceiling stays below 1, so a trail loses light even at the highest setting.
        QCOMPARE(view.persistence(), 0.99);
        view.setIntensity(-0.5);
        QCOMPARE(view.intensity(), 0.0);
        view.setIntensity(7.0);
        QCOMPARE(view.intensity(), 1.0);
    }

    void timerRunsOnlyWhileActive() {
        LissajousView view;
        QVERIFY(!view.isRefreshing());
        // A new rate must not start the timer of an inactive view, but it is kept: activation
        // below runs at 1000 / 45, so 22 ms.
        view.setFps(45);
        QVERIFY(!view.isRefreshing());
        view.setActive(true);
        QVERIFY(view.isRefreshing());
        QCOMPARE(view.refreshInterval(), 22);
        view.setActive(false);
        QVERIFY(!view.isRefreshing());
    }

    void infoLine_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("glow");
        QTest::addColumn<QString>("text");
        QTest::addRow("defaults") << 1 << 0 << 0 << false
                                  << "X:R  Y:L  N:2048  Pers:0.85  SR:48000 Hz  Color:Cyan";
        // Together the rows use all four source numbers. The glow part is appended only when glow
        // is on, so the other rows end with the colour.
        QTest::addRow("mid/side rainbow glow")
            << 2 << 3 << 3 << true
            << "X:M  Y:S  N:2048  Pers:0.85  SR:48000 Hz  Color:Rainbow  Glow:ON";
        QTest::addRow("velocity") << 0 << 1 << 2 << false
                                  << "X:L  Y:R  N:2048  Pers:0.85  SR:48000 Hz  Color:Velocity";
    }

    void infoLine() {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, mode);
        QFETCH(bool, glow);
        QFETCH(QString, text);
        LissajousView view;
        view.setXSource(x);
        view.setYSource(y);
        view.setColorMode(mode);
        view.setGlow(glow);
        QCOMPARE(view.infoText(), text);
    }
};

ONDAVOX_TEST_MAIN(TestLissajousView)
#include "tst_lissajousview.moc"
