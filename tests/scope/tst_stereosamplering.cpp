// The two rings of the newest left and right samples the oscilloscope and the
// vectorscope read.

#include "scope/analysis/stereosamplering.h"
#include "tests/support/testenvironment.h"

#include <limits>
#include <QApplication>

namespace {

// Left holds the frame's number and right its negative, so a value read from the ring tells both
// which frame it is and from which channel. With first a later block can carry the numbering on.
QVector<float> numberedFrames(int frames, int first = 0) {
    QVector<float> out(2 * frames);
    for (int i = 0; i < frames; ++i) {
        out[2 * i] = float(first + i);
        out[2 * i + 1] = -float(first + i);
    }
    return out;
}

} // namespace

class TestStereoSampleRing : public QObject {
    Q_OBJECT

private slots:
    void aLongBlockLeavesItsNewestFrames() {
        StereoSampleRing ring;
        ring.resize(4096);
        ring.write(numberedFrames(10000), 10000);
        QVERIFY(ring.hasWrapped());
        QCOMPARE(ring.available(), 4096);
        // The newest 4096 of the 10000 frames are 5904 to 9999. They need not begin at slot 0,
        // hence the modulo for the last one.
        const int start = ring.startOfNewest(4096);
        QCOMPARE(ring.left(start), 10000.0f - 4096);
        QCOMPARE(ring.left((start + 4095) % 4096), 9999.0f);
        QCOMPARE(ring.right((start + 4095) % 4096), -9999.0f);
    }

    void wrapsAround() {
        StereoSampleRing ring;
        ring.resize(4096);
        ring.write(numberedFrames(4000), 4000);
        QVERIFY(!ring.hasWrapped());
        QCOMPARE(ring.available(), 4000);
        QCOMPARE(ring.startOfNewest(10), 3990);
        // 96 frames fill the ring to its end and the other 104 go to the front, so slot 103 holds
        // the newest frame, 4199, and slot 104 still the oldest, 104. The newest 200 start at 104
        // - 200 + 4096 = 4000.
        ring.write(numberedFrames(200, 4000), 200);
        QVERIFY(ring.hasWrapped());
        QCOMPARE(ring.writePosition(), 104);
        QCOMPARE(ring.available(), 4096);
        QCOMPARE(ring.left(103), 4199.0f);
        QCOMPARE(ring.left(104), 104.0f);
        QCOMPARE(ring.startOfNewest(200), 4000);
    }

    // A write position back at the front looks the same as in an empty ring, so a full ring has to
    // be recognised by the wrapped state.
    void exactlyTheCapacityCountsAsWrapped() {
        StereoSampleRing ring;
        ring.resize(4096);
        ring.write(numberedFrames(4096), 4096);
        QVERIFY(ring.hasWrapped());
        QCOMPARE(ring.available(), 4096);
    }

    // Each sample is judged by itself: the 0.5 next to the NaN in the same frame is kept.
    void nonFiniteSamplesBecomeSilence() {
        StereoSampleRing ring;
        ring.resize(16);
        const float inf = std::numeric_limits<float>::infinity();
        const QVector<float> block{std::numeric_limits<float>::quiet_NaN(), 0.5f, -inf, inf};
        ring.write(block, 2);
        QCOMPARE(ring.left(0), 0.0f);
        QCOMPARE(ring.right(0), 0.5f);
        QCOMPARE(ring.left(1), 0.0f);
        QCOMPARE(ring.right(1), 0.0f);
    }

    void writesNoMoreThanTheBlockHolds() {
        StereoSampleRing ring;
        ring.write(numberedFrames(4), 4); // no capacity: nothing happens
        QCOMPARE(ring.available(), 0);
        ring.resize(16);
        ring.write(numberedFrames(4), 0);
        QCOMPARE(ring.available(), 0);
        ring.write(numberedFrames(4), 6);
        QCOMPARE(ring.available(), 4);
    }

    void clearingForgetsTheAudio() {
        StereoSampleRing ring;
        ring.resize(4096);
        // More than the capacity, so that the wrapped state has something to forget as well.
        ring.write(numberedFrames(5000), 5000);
        ring.clearIndexes();
        QCOMPARE(ring.available(), 0);
        QCOMPARE(ring.writePosition(), 0);
        QVERIFY(!ring.hasWrapped());
        ring.resize(0);
        QCOMPARE(ring.capacity(), 0);
    }
};

ONDAVOX_TEST_MAIN(TestStereoSampleRing)
#include "tst_stereosamplering.moc"
