// The seek bar in the main window repaints, when its value moves, only the
// strip the handle leaves and enters, and nothing when the handle keeps its
// pixels: every pixel that differs between the bar before and after a move
// must lie in what was repainted.

#include "playertestaccess.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QPaintEvent>
#include <QRegion>

namespace {

// Collects what a widget is asked to repaint.
class PaintRecorder : public QObject {
public:
    QRegion painted;
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return false;
    }
};

// Lets the window repaint what is pending.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace

class SeekBarTest : public QObject {
    Q_OBJECT

private slots:
    void repaintsWhereTheHandleMoves_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("moves");
        QTest::newRow("one pixel or more") << 1920 << 5000 << 5020 << true;
        QTest::newRow("within a pixel") << 1920 << 5000 << 5001 << false;
        QTest::newRow("start to end") << 1920 << 0 << 10000 << true;
        QTest::newRow("end to start") << 1920 << 10000 << 0 << true;
        QTest::newRow("backwards") << 1920 << 7000 << 6500 << true;
        QTest::newRow("after a resize") << 1200 << 2000 << 2100 << true;
    }

    void repaintsWhereTheHandleMoves() {
        QFETCH(int, windowWidth);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, moves);
        MainWindow window;
        PlayerTestAccess player(window);
        window.setGeometry(0, 0, 1920, 1080);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSlider* bar = player.seekSlider();
        bar->setValue(from);
        settle();
        if (windowWidth != window.width()) {
            window.resize(windowWidth, window.height());
            settle();
        }
        const QImage before = bar->grab().toImage();
        PaintRecorder recorder;
        bar->installEventFilter(&recorder);
        bar->setValue(to);
        settle();
        bar->removeEventFilter(&recorder);
        const QImage after = bar->grab().toImage();
        QCOMPARE(before.size(), after.size());
        QCOMPARE(before != after, moves);
        if (!moves)
            QCOMPARE(recorder.paints, 0);
        const qreal scale = before.devicePixelRatio();
        int changed = 0;
        for (int y = 0; y < before.height(); ++y) {
            for (int x = 0; x < before.width(); ++x) {
                if (before.pixel(x, y) == after.pixel(x, y))
                    continue;
                ++changed;
                const QPoint point(int(x / scale), int(y / scale));
                if (!recorder.painted.contains(point))
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) changed unpainted")
                                         .arg(point.x())
                                         .arg(point.y())));
            }
        }
        // The repaint stays near the handle rather than covering the bar.
        if (moves && qAbs(to - from) < 1000)
            QVERIFY(recorder.painted.boundingRect().width() < bar->width() / 4);
        QCOMPARE(changed > 0, moves);
    }
};

ONDAVOX_TEST_MAIN(SeekBarTest)
#include "tst_seekbar.moc"
