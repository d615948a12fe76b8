// Capacity and feeding of the vectorscope's sample rings.

#include "scope/stereohistoryring.h"
#include "tests/support/testenvironment.h"

#include <limits>
#include <QApplication>

namespace {

// Feeds a stereo ring with frames that carry their own number, then reads single slots to see
// which frames survived and where they landed. The helper builds interleaved blocks with n on the
// left and -n on the right, so swapped channels or a shifted position show at once. Each test
// makes its own ring and calls rebuild before feeding it, since a ring without capacity refuses
// audio.
QVector<float> numberedFrames(int frames, int first = 0) {
    QVector<float> out(2 * frames);
    for (int i = 0; i < frames; ++i) {
        out[2 * i] = float(first + i);
        out[2 * i + 1] = -float(first + i);
    }
    return out;
}

} // namespace

class TestStereoHistoryRing : public QObject {
    Q_OBJECT

private slots:
    // The rows follow from the larger of 2 s and 4 * points, capped at 10 s and then raised to at
    // least 4096. For 8000 Hz and 50000 points, 200000 is cut to 80000; for 1000 Hz and 64 points,
    // 2000 becomes 4096.
    void capacity_data() {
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

    void capacity() {
        QFETCH(int, rate);
        QFETCH(int, points);
        QFETCH(int, capacity);
        QCOMPARE(StereoHistoryRing::capacityFor(rate, points), capacity);
        StereoHistoryRing ring;
        ring.rebuild(rate, points);
        QCOMPARE(ring.capacity(), capacity);
        QCOMPARE(ring.available(), 0);
    }

    void keepsOnlyTheNewestFramesOfALongBlock() {
        StereoHistoryRing ring;
        ring.rebuild(1000, 64); // 4096 frames
        QVERIFY(ring.append(numberedFrames(10000), 10000));
        QVERIFY(ring.hasWrapped());
        // Only the last 4096 frames are stored, starting at slot 0 with frame 5904. Writing all
        // 10000 in turn would have ended at slot 1808 instead.
        QCOMPARE(ring.writePosition(), 0);
        QCOMPARE(ring.left()[0], 10000.0f - 4096);
        QCOMPARE(ring.left()[4095], 9999.0f);
        QCOMPARE(ring.right()[4095], -9999.0f);
    }

    void wrapsAround() {
        StereoHistoryRing ring;
        ring.rebuild(1000, 64);
        ring.append(numberedFrames(4000), 4000);
        QVERIFY(!ring.hasWrapped());
        QCOMPARE(ring.available(), 4000);
        ring.append(numberedFrames(200, 4000), 200);
        QVERIFY(ring.hasWrapped());
        // 4000 + 200 - 4096 = 104 is the next slot to write. Slot 103 therefore holds the newest
        // frame, 4199, and slot 104 the oldest one left, 104.
        QCOMPARE(ring.writePosition(), 104);
        QCOMPARE(ring.available(), 4096);
        QCOMPARE(ring.left()[103], 4199.0f);
        QCOMPARE(ring.left()[104], 104.0f);
    }

    // A full ring counts as wrapped even though no frame has been overwritten yet.
    void exactlyTheCapacityCountsAsWrapped() {
        StereoHistoryRing ring;
        ring.rebuild(1000, 64);
        ring.append(numberedFrames(4096), 4096);
        QVERIFY(ring.hasWrapped());
        QCOMPARE(ring.available(), 4096);
    }

    void nonFiniteSamplesBecomeSilence() {
        StereoHistoryRing ring;
        ring.rebuild(48000, 2048);
        const float inf = std::numeric_limits<float>::infinity();
        // Two frames, (NaN, 0.5) and (-inf, inf). Each sample is judged alone, so the 0.5 beside
        // the NaN stays.
        const QVector<float> block{std::numeric_limits<float>::quiet_NaN(), 0.5f, -inf, inf};
        QVERIFY(ring.append(block, 2));
        QCOMPARE(ring.left()[0], 0.0f);
        QCOMPARE(ring.right()[0], 0.5f);
        QCOMPARE(ring.left()[1], 0.0f);
        QCOMPARE(ring.right()[1], 0.0f);
    }

    void rejectsEmptyAndShortBlocks() {
        StereoHistoryRing ring;
        QVERIFY(!ring.append(numberedFrames(4), 4)); // no capacity yet
        ring.rebuild(48000, 2048);
        QVERIFY(!ring.append(numberedFrames(4), 0));
        QVERIFY(!ring.append(numberedFrames(4), -1));
        // The block holds 8 floats, but 5 frames need 10. It is refused whole, not stored in part.
        QVERIFY(!ring.append(numberedFrames(4), 5));
        QCOMPARE(ring.available(), 0);
    }

    void clearForgetsTheAudio() {
        StereoHistoryRing ring;
        ring.rebuild(1000, 64);
        // More frames than the capacity of 4096, so the ring is full and marked as wrapped before
        // it is cleared.
        ring.append(numberedFrames(5000), 5000);
        ring.clear();
        QCOMPARE(ring.available(), 0);
        QCOMPARE(ring.writePosition(), 0);
        QVERIFY(!ring.hasWrapped());
    }
};

ONDAVOX_TEST_MAIN(TestStereoHistoryRing)
#include "tst_stereohistoryring.moc"
