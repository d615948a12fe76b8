// The recurrence graph view on a real OpenGL context (Xvfb + Mesa): snapshots
// of generated chords, pixels of the grabbed framebuffer, mouse handling, and
// a view that never gets a context.

#include "frg/featurerecurrencegraphview.h"
#include "frg/engine/graphpalette.h"
#include "frg/engine/orbitcamera.h"
#include "tests/support/testsignals.h"
#include "tests/support/testenvironment.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <QApplication>
#include <QAudioFormat>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

// Drives a recurrence graph view from generated audio to drawn pixels and compares the picture
// with the engine's own nodes, edges and vertex colours. A fresh 640 x 480 view is built for each
// test, and the pixel positions used below rely on that size. Tests that need a graph go through
// snapshot: settings first, then interleaved stereo fed in blocks of 480 frames, then the grab.
// Node positions are projected with the view's current matrix, so the camera must not move between
// projecting and reading pixels. Feeding drops a remainder shorter than one block.
void feed(FeatureRecurrenceGraphView& view, const QVector<float>& audio) {
    const int block = 480;
    for (int start = 0; start + block <= audio.size() / 2; start += block)
        view.feedAudio(audio.mid(2 * start, 2 * block), block);
}

int brightness(const QColor& c) {
    return std::max({c.red(), c.green(), c.blue()});
}

// Projects p onto the line through a and b and clamps the position t to 0..1, so a point beyond an
// end is measured to that end. For a = (0,0), b = (10,0) and p = (13,4), t is 1.3, becomes 1, and
// the distance is 5. A segment of zero length takes t = 0, which avoids dividing by zero.
double segmentDistance(const QPointF& p, const QPointF& a, const QPointF& b) {
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    const double t =
        length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0.0;
    const QPointF d = p - (a + ab * t);
    return std::sqrt(QPointF::dotProduct(d, d));
}

// sendEvent delivers directly and returns once the event is handled, so a test can check the
// view's state on the next line. The single button is the one that changed, the set is what is
// held afterwards: a move names no button but lists the held ones, a release names its button and
// no longer lists it.
void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& at, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The angle is in eighths of a degree, as Qt defines it: 120 means 15 degrees, one notch of a
// common wheel. The pixel delta stays null.
void sendWheel(QWidget* widget, int angle) {
    const QPoint at(10, 10);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestRecurrenceGraphView : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void withoutContextNothingHappens();
    void waitingMessageBeforeSnapshot();
    void notEnoughAudioTakesNoSnapshot();
    void snapshotDrawsPointsAndFaintLines();
    void colorModeRecoloursAtOnce();
    void legendCanBeHidden();
    void hoverAndSelect();
    void wheelAndDrag();
    void clearGraphAndReset();
    void hidingFreesTheAudioAndTheGraph();

private:
    void snapshot(double seconds, int pointsPerSecond, int k);
    std::vector<QPointF> projectedNodes() const;
    std::unique_ptr<FeatureRecurrenceGraphView> view;
};

// Qt Test runs this before each test function. The OpenGL context only exists some time after the
// window is shown, so both waits must come before anything is grabbed. The format matches the
// 48000 Hz stereo that the tests feed.
void TestRecurrenceGraphView::init() {
    view = std::make_unique<FeatureRecurrenceGraphView>();
    view->resize(640, 480);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QTRY_VERIFY(view->isValid());
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(2);
    view->setFormat(format);
}

void TestRecurrenceGraphView::cleanup() {
    view.reset();
}

// The extra 0.2 s are 9600 frames or 20 blocks, so the window fills even if feed drops a short
// tail. The window length is set before the audio goes in, because it decides when the buffer
// counts as full.
void TestRecurrenceGraphView::snapshot(double seconds, int pointsPerSecond, int k) {
    view->setWindowSeconds(seconds);
    view->setPointsPerSecond(pointsPerSecond);
    view->setK(k);
    feed(*view, ondavox::test::chords(48000, seconds + 0.2));
    QVERIFY(view->isBufferFull());
    view->grab(false, 0);
    QVERIFY(view->hasGraph());
}

// Entry i belongs to node i of the engine, so edge ends and vertex data can be looked up with the
// same index. A position that project leaves unwritten stays at (-1000, -1000), outside the
// rectangles the tests look at.
std::vector<QPointF> TestRecurrenceGraphView::projectedNodes() const {
    std::vector<QPointF> points;
    const QMatrix4x4 mvp = view->mvp();
    for (const GraphNode& node : view->engine().nodes()) {
        QPointF p(-1000, -1000);
        OrbitCamera::project(mvp, node.position, view->width(), view->height(), &p);
        points.push_back(p);
    }
    return points;
}

void TestRecurrenceGraphView::withoutContextNothingHappens() {
    FeatureRecurrenceGraphView hidden;
    QVERIFY(!hidden.isValid());
    QCOMPARE(hidden.sizeHint(), QSize(900, 650));
    hidden.setWindowSeconds(1.0);
    feed(hidden, ondavox::test::chords(48000, 1.2));
    QVERIFY(hidden.isBufferFull());
    QCOMPARE(hidden.collectedSeconds(), 1.0);
    hidden.grab(false, 0);
    QVERIFY(!hidden.hasGraph());
    QVERIFY(hidden.engine().nodes().empty());
    hidden.setColorMode(2);
    hidden.updateGeometry();
    hidden.clearGraph();
    hidden.reset();
    QVERIFY(!hidden.isBufferFull());
    QCOMPARE(hidden.collectedSeconds(), 0.0);
}

void TestRecurrenceGraphView::waitingMessageBeforeSnapshot() {
    const QImage image = view->grabFramebuffer();
    QCOMPARE(image.size(), QSize(640, 480));
    // The band is 440 x 80 = 35200 pixels around the centre. Asking for a little over 200 bright
    // ones proves that text is there without depending on exact glyph shapes.
    int lit = 0;
    for (int y = 200; y < 280; ++y) {
        for (int x = 100; x < 540; ++x)
            lit += brightness(image.pixelColor(x, y)) > 120;
    }
    QVERIFY2(lit > 200, qPrintable(QString::number(lit)));
    QCOMPARE(image.pixelColor(5, 5), QColor(Qt::black));
    QCOMPARE(image.pixelColor(630, 470), QColor(Qt::black));
}

void TestRecurrenceGraphView::notEnoughAudioTakesNoSnapshot() {
    view->setWindowSeconds(2.0);
    feed(*view, ondavox::test::chords(48000, 1.5));
    QVERIFY(!view->isBufferFull());
    // 1.5 s are 72000 frames, exactly 150 blocks; the tolerance of 0.01 s is the length of one
    // block.
    QVERIFY(std::abs(view->collectedSeconds() - 1.5) < 0.01);
    view->grab(false, 0);
    QVERIFY(!view->hasGraph());
}

void TestRecurrenceGraphView::snapshotDrawsPointsAndFaintLines() {
    if (ondavox::test::runningUnderWine())
        QSKIP("Wine 8.0's OpenGL shows no node sprites at the projected node positions");
    // A k of 100 is above the limit, and the engine's configuration must show it cut to 64.
    snapshot(5.0, 30, 100);
    QCOMPARE(view->engine().config().k, 64);
    QCOMPARE(view->engine().config().historySeconds, 15.0f);
    // The 5 s window holds 240000 frames and 30 points per second means a step of 48000 / 30 =
    // 1600 frames. (240000 - 2048) / 1600 is 148 in whole numbers, so 149 nodes are expected.
    QCOMPARE(view->engine().nodes().size(), size_t(1 + (240000 - 2048) / 1600));
    const auto range = view->frequencyRange();
    QVERIFY(range.first >= 2300.0f && range.first < range.second && range.second <= 7700.0f);

    // The audio is still held after the first grab, so a second one needs no new feeding. The
    // smaller k leaves fewer edges, and the checks below need gaps between them.
    view->setK(12);
    view->grab(false, 0);
    QCOMPARE(view->engine().config().k, 12);
    const QImage image = view->grabFramebuffer();
    const std::vector<QPointF> nodes = projectedNodes();
    // The legend takes the rightmost 115 pixels, x 525 to 639. Its colours would be mistaken for
    // nodes or lines, so positions inside it are skipped.
    const QRect legend(640 - 115, 0, 115, 480);
    // The margin of 2 pixels keeps the neighbours read at an offset of 1 inside the image.
    const QRect inside(2, 2, 636, 476);

    // Every node shows as a round sprite of at least 4 pixels, opaque in the
    // centre and in its own colour unless a later point covers it.
    int checked = 0;
    int ownColour = 0;
    // Flat array of 8 floats per vertex, one vertex per node in node order, with red, green and
    // blue at offsets 3 to 5. Node 2, for example, has its red at index 19.
    const auto& vertices = view->geometry().nodeVertices;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const QPoint at = nodes[i].toPoint();
        if (!inside.contains(at) || legend.contains(at))
            continue;
        ++checked;
        const QColor centre = image.pixelColor(at);
        QVERIFY2(brightness(centre) > 100,
                 qPrintable(QString("node at %1,%2").arg(at.x()).arg(at.y())));
        for (const QPoint& offset : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
            QVERIFY(brightness(image.pixelColor(at + offset)) > 40);
        const QColor expected =
            QColor::fromRgbF(vertices[i * 8 + 3], vertices[i * 8 + 4], vertices[i * 8 + 5]);
        // Each channel may differ by up to 39 of 255. The comparison yields 0 or 1, so the sum
        // counts the nodes that show their own colour.
        ownColour += std::abs(centre.red() - expected.red()) < 40 &&
                     std::abs(centre.green() - expected.green()) < 40 &&
                     std::abs(centre.blue() - expected.blue()) < 40;
    }
    QVERIFY(checked > 100);
    // Integer arithmetic: with 101 nodes checked, 303 / 4 gives 75, so at least 76 must match. The
    // rest may be covered by later points.
    QVERIFY2(ownColour > checked * 3 / 4,
             qPrintable(QString("%1 / %2").arg(ownColour).arg(checked)));

    std::vector<std::pair<QPointF, QPointF>> segments;
    for (const GraphEdge& e : view->engine().edges())
        segments.emplace_back(nodes[static_cast<size_t>(e.a)], nodes[static_cast<size_t>(e.b)]);
    // Distance in pixels from p to the closest projected node, found by trying each of them; 1e9
    // if there are none.
    auto nearestNode = [&](const QPointF& p) {
        double best = 1e9;
        for (const QPointF& n : nodes)
            best = std::min(best, std::hypot(n.x() - p.x(), n.y() - p.y()));
        return best;
    };

    // Lines are faint: midpoints of edges away from every point are lit, but dimly.
    int lines = 0;
    int litLines = 0;
    // At 30 pixels or more from each node, no sprite reaches the midpoint, so the light found
    // there comes from lines.
    for (const auto& s : segments) {
        const QPointF mid = (s.first + s.second) / 2.0;
        if (!inside.contains(mid.toPoint()) || legend.contains(mid.toPoint()) ||
            nearestNode(mid) < 30)
            continue;
        ++lines;
        int peak = 0;
        // Rounding the midpoint can miss a thin line by a pixel, so the brightest of the 3 x 3
        // pixels around it counts. The upper limit also has to hold where several lines cross.
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx)
                peak = std::max(peak, brightness(image.pixelColor(mid.toPoint() + QPoint(dx, dy))));
        }
        QVERIFY2(peak < 150, qPrintable(QString::number(peak)));
        litLines += peak > 0;
    }
    QVERIFY(lines > 10);
    QVERIFY2(litLines > lines * 9 / 10, qPrintable(QString("%1 / %2").arg(litLines).arg(lines)));

    // Black wherever no point and no line comes near.
    int empty = 0;
    // Samples a grid with steps of 6 pixels. x ends at 514, short of the legend that starts at
    // 525.
    for (int y = 4; y < 476; y += 6) {
        for (int x = 4; x < 520; x += 6) {
            const QPointF p(x, y);
            if (nearestNode(p) < 30)
                continue;
            bool nearLine = false;
            for (const auto& s : segments) {
                // Within 3 pixels a line may still light the sample through its width or
                // smoothing, so such samples are not tested for black.
                if (segmentDistance(p, s.first, s.second) < 3.0) {
                    nearLine = true;
                    break;
                }
            }
            if (nearLine)
                continue;
            ++empty;
            QCOMPARE(image.pixelColor(x, y), QColor(Qt::black));
        }
    }
    // Without a minimum count the test would also pass if each sample had been skipped.
    QVERIFY2(empty > 20, qPrintable(QString::number(empty)));
}

void TestRecurrenceGraphView::colorModeRecoloursAtOnce() {
    if (ondavox::test::runningUnderWine())
        QSKIP("Wine 8.0's OpenGL shows no node sprites at the projected node positions");
    snapshot(3.0, 30, 12);
    const auto& nodes = view->engine().nodes();
    // No grab follows a mode change: the new colours must be in the vertex data as soon as
    // setColorMode returns. Every seventh node is compared, and the frequency range stays that of
    // the snapshot.
    for (int mode : {1, 2, 0}) {
        view->setColorMode(mode);
        QCOMPARE(view->colorMode(), mode);
        const auto& vertices = view->geometry().nodeVertices;
        for (size_t i = 0; i < nodes.size(); i += 7) {
            const QColor c = GraphPalette::nodeColor(mode, nodes[i], view->frequencyRange(),
                                                     EngineConfig::defaultBands(), 48000);
            QCOMPARE(vertices[i * 8 + 3], static_cast<float>(c.redF()));
            QCOMPARE(vertices[i * 8 + 5], static_cast<float>(c.blueF()));
        }
    }
    // The loop ended in mode 0, so reading back 2 shows that 9 is cut to the highest mode rather
    // than ignored.
    view->setColorMode(9);
    QCOMPARE(view->colorMode(), 2);
    // Vibrant hues cluster around red: the points turn reddish.
    view->setColorMode(1);
    const QImage image = view->grabFramebuffer();
    int reddish = 0;
    int total = 0;
    for (const QPointF& p : projectedNodes()) {
        const QPoint at = p.toPoint();
        // Covers x 2 to 521 and so stays left of the legend.
        if (!QRect(2, 2, 520, 476).contains(at))
            continue;
        const QColor c = image.pixelColor(at);
        ++total;
        reddish += c.red() > 200 && c.red() > c.blue();
    }
    // If no node were inside the rectangle, 0 > 0 would fail, so an empty picture cannot pass.
    QVERIFY(reddish > total * 9 / 10);
}

void TestRecurrenceGraphView::legendCanBeHidden() {
    snapshot(2.0, 30, 12);
    // The bar's top (x 600..611, y0 = (480 - 264) / 2 = 108) is the cyan end.
    QImage image = view->grabFramebuffer();
    const QColor top = image.pixelColor(605, 110);
    QVERIFY2(top.green() > 230 && top.blue() > 230, qPrintable(top.name()));
    // Only the legend setting changes between the two pictures, so a different colour at the same
    // pixel means that the bar is gone.
    view->setShowLegend(false);
    image = view->grabFramebuffer();
    QVERIFY(image.pixelColor(605, 110) != top);
}

void TestRecurrenceGraphView::hoverAndSelect() {
    snapshot(3.0, 30, 12);
    const std::vector<QPointF> nodes = projectedNodes();
    const int target = static_cast<int>(nodes.size()) / 2;
    const QPoint at = nodes[static_cast<size_t>(target)].toPoint();
    // Another node may lie as close to this pixel as the chosen one or cover it. The expected
    // index therefore comes from the same pick with a radius of 16 pixels, not from target itself.
    const int expected = OrbitCamera::pick(view->engine().nodes(), view->mvp(), 640, 480, at, 16);
    QVERIFY(expected >= 0);

    sendMouse(view.get(), QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    QCOMPARE(view->hoveredNode(), expected);
    // The tooltip box (18, 370, 360 x 92) is drawn over the scene.
    const QImage tip = view->grabFramebuffer();
    int text = 0;
    for (int y = 380; y < 450; ++y) {
        for (int x = 30; x < 370; ++x)
            text += brightness(tip.pixelColor(x, y)) > 200;
    }
    QVERIFY(text > 100);

    // Empty space (far corner, no node within the radius).
    QPoint empty(0, 0);
    // QPoint(0, 0) counts as null and serves as the mark for nothing found yet, which also ends
    // the outer loop after a hit. Should (0, 0) itself be free, the search goes on in the next
    // row.
    for (int y = 0; y < 480 && empty.isNull(); y += 8) {
        for (int x = 0; x < 640; x += 8) {
            // The radius of 60 is far wider than the 16 used above, so the point found is clearly
            // out of reach of each node.
            if (OrbitCamera::pick(view->engine().nodes(), view->mvp(), 640, 480, QPoint(x, y), 60) <
                0) {
                empty = QPoint(x, y);
                break;
            }
        }
    }
    QVERIFY(!empty.isNull());
    sendMouse(view.get(), QEvent::MouseMove, empty, Qt::NoButton, Qt::NoButton);
    QCOMPARE(view->hoveredNode(), -1);

    // A right click without movement selects the node under it.
    sendMouse(view.get(), QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    sendMouse(view.get(), QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    QCOMPARE(view->selectedNode(), expected);
    sendMouse(view.get(), QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    QCOMPARE(view->hoveredNode(), expected);
    // Leaving the widget ends the hover but must keep the selection.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view.get(), &leave);
    QCOMPARE(view->hoveredNode(), -1);
    QCOMPARE(view->selectedNode(), expected);
    // The press alone on empty space already clears the selection, without a release.
    sendMouse(view.get(), QEvent::MouseButtonPress, empty, Qt::RightButton, Qt::RightButton);
    QCOMPARE(view->selectedNode(), -1);
}

void TestRecurrenceGraphView::wheelAndDrag() {
    // One notch towards the scene takes the distance from 10 to 9.
    sendWheel(view.get(), 120);
    QVERIFY(std::abs(view->distance() - 9.0f) < 1e-4f);
    sendWheel(view.get(), 3); // rounds to no degrees at all
    QVERIFY(std::abs(view->distance() - 9.0f) < 1e-4f);
    // More steps than needed in both directions, so that the limits are reached: 120 far out and
    // 0.5 close up. Steps grow with the distance, since 80 steps of 1 from 120 would only get to
    // 40. The zoom scale is 1 at the far limit and 8 at the near one.
    for (int i = 0; i < 60; ++i)
        sendWheel(view.get(), -120);
    QCOMPARE(view->distance(), 120.0f);
    QCOMPARE(view->zoomScale(), 1.0f);
    for (int i = 0; i < 80; ++i)
        sendWheel(view.get(), 120);
    QCOMPARE(view->distance(), 0.5f);
    QCOMPARE(view->zoomScale(), 8.0f);

    // The event is sent straight to the widget, so a start at y = 1100 works although the view is
    // only 480 high. Dragging 1000 pixels up drives the pitch to its limit of -85, while 40 pixels
    // to the right add 40 * 0.35 = 14 degrees to the yaw of 25.
    sendMouse(view.get(), QEvent::MouseButtonPress, QPoint(300, 1100), Qt::LeftButton,
              Qt::LeftButton);
    sendMouse(view.get(), QEvent::MouseMove, QPoint(340, 100), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(view->pitch(), -85.0f);
    QCOMPARE(view->yaw(), 25.0f + 40 * 0.35f);
    sendMouse(view.get(), QEvent::MouseButtonRelease, QPoint(340, 100), Qt::LeftButton,
              Qt::NoButton);
    // Once the button is released, a move must not turn the camera any more.
    sendMouse(view.get(), QEvent::MouseMove, QPoint(340, 300), Qt::NoButton, Qt::NoButton);
    QCOMPARE(view->pitch(), -85.0f);

    // Yaw wraps around instead of stopping at a limit: 190 - 360 = -170.
    view->setYaw(190.0f);
    QCOMPARE(view->yaw(), -170.0f);
    view->resetView();
    QCOMPARE(view->yaw(), 25.0f);
    QCOMPARE(view->pitch(), 18.0f);
    QCOMPARE(view->distance(), 10.0f);
}

void TestRecurrenceGraphView::clearGraphAndReset() {
    snapshot(2.0, 30, 12);
    QVERIFY(view->geometry().nodeVertexCount() > 0);
    view->clearGraph();
    QVERIFY(!view->hasGraph());
    QCOMPARE(view->geometry().nodeVertexCount(), 0);
    QCOMPARE(view->geometry().edgeVertexCount(), 0);
    QVERIFY(view->isBufferFull()); // the collected audio stays
    // A new graph comes from the audio kept by clearGraph, with nothing fed in between.
    view->grab(false, 0);
    QVERIFY(view->hasGraph());
    view->reset();
    QVERIFY(!view->hasGraph());
    QVERIFY(!view->isBufferFull());
    QCOMPARE(view->collectedSeconds(), 0.0);
    // This pixel lies in the legend's bar while a graph is shown; after reset the legend is gone
    // too.
    const QImage image = view->grabFramebuffer();
    QCOMPARE(image.pixelColor(605, 110), QColor(Qt::black));
}

void TestRecurrenceGraphView::hidingFreesTheAudioAndTheGraph() {
    // A hidden page gets no audio: what it collected and its graph go, and
    // the window is there again, empty, when it is shown.
    snapshot(2.0, 30, 12);
    view->hide();
    QCOMPARE(view->collectionCapacity(), 0);
    QVERIFY(!view->hasGraph());
    QVERIFY(view->engine().nodes().empty());
    // A reset while hidden must not allocate the buffer again.
    view->reset(); // the panel resets every page when it switches
    QCOMPARE(view->collectionCapacity(), 0);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    // The capacity counts frames: 2 s at 48000 Hz are 96000. The window length set before hiding
    // is therefore kept, while the audio is not.
    QCOMPARE(view->collectionCapacity(), 96000);
    QCOMPARE(view->collectedSeconds(), 0.0);
    snapshot(2.0, 30, 12);
}

ONDAVOX_TEST_MAIN(TestRecurrenceGraphView)
#include "tst_recurrencegraphview.moc"
