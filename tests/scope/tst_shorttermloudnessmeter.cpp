// The short-term loudness against libebur128 as an independent reference,
// the calibration points, and block handling that must not depend on how the
// audio is cut into pieces.

#include "scope/analysis/shorttermloudnessmeter.h"
#include "tests/support/testsignals.h"
#include "tests/support/testenvironment.h"

#include <ebur128.h>
#include <QApplication>

using namespace ondavox::test;

// Lets a whole signal travel as a test data column, since Qt Test keeps column values by
// meta-type.
Q_DECLARE_METATYPE(QVector<float>)

namespace {

// Short-term values after every 100 ms block, fed in pieces of pieceFrames.
QVector<float> meterReadings(const QVector<float>& signal, int rate, int pieceFrames) {
    ShortTermLoudnessMeter meter(rate);
    QVector<float> readings;
    // The samples are interleaved stereo, so a frame is two floats and positions in the data are 2
    // * at.
    const int frames = signal.size() / 2;
    for (int at = 0; at < frames; at += pieceFrames) {
        // The last piece may be shorter: 192000 frames in pieces of 10007 end with one of 1867.
        const int n = qMin(pieceFrames, frames - at);
        // The callback runs as each block completes inside process(), so one long piece can add
        // many readings and a short one none.
        meter.process(signal.constData() + 2 * at, n,
                      [&] { readings.append(meter.shortTermLufs()); });
    }
    return readings;
}

// libebur128's short-term loudness at the same block ends.
QVector<double> referenceReadings(const QVector<float>& signal, int rate, int blockFrames) {
    ebur128_state* state = ebur128_init(2, rate, EBUR128_MODE_S);
    QVector<double> readings;
    const int frames = signal.size() / 2;
    // Only whole blocks are fed. A shorter rest gives no reading, just as the meter reports only
    // completed blocks.
    for (int at = 0; at + blockFrames <= frames; at += blockFrames) {
        ebur128_add_frames_float(state, signal.constData() + 2 * at, blockFrames);
        // A call that writes no value leaves minus infinity, which no finite meter reading comes
        // close to.
        double value = -HUGE_VAL;
        ebur128_loudness_shortterm(state, &value);
        readings.append(value);
    }
    ebur128_destroy(&state);
    return readings;
}

} // namespace

class TestShortTermLoudnessMeter : public QObject {
    Q_OBJECT

private slots:
    void agreesWithLibebur128_data() {
        QTest::addColumn<QVector<float>>("signal");
        // Six seconds at 48 kHz are 60 blocks of 4800 frames, enough for the window to fill and
        // then slide through 30 more.
        const int rate = 48000;
        const double seconds = 6.0;
        for (double hz : {100.0, 997.0, 5000.0}) {
            for (double db : {0.0, -12.0, -30.0, -50.0}) {
                QTest::addRow("sine %g Hz %g dBFS", hz, db)
                    << stereoSine(rate, seconds, hz, dbToAmplitude(db));
            }
        }
        QTest::addRow("pink noise, same in both") << pinkNoise(rate, seconds, 1.0, false);
        QTest::addRow("pink noise, decorrelated, quiet") << pinkNoise(rate, seconds, 0.05, true);
        QTest::addRow("different channels") << differentChannels(rate, seconds);
        QTest::addRow("sine left only") << stereoSine(rate, seconds, 440.0, 0.5, true, false);
    }

    void agreesWithLibebur128() {
        QFETCH(QVector<float>, signal);
        // Pieces of 1024 do not divide a block of 4800, so block ends fall inside pieces here,
        // while the reference gets exact blocks.
        const QVector<float> ours = meterReadings(signal, 48000, 1024);
        const QVector<double> reference = referenceReadings(signal, 48000, 4800);
        QCOMPARE(ours.size(), reference.size());
        // From 3 s on both measure exactly the last 3 s of audio.
        for (int block = 29; block < ours.size(); ++block) {
            // Block 29 is the thirtieth and ends at 3 s. Earlier readings are left out because the
            // meter then averages only the blocks it has so far.
            QVERIFY2(std::abs(ours[block] - reference[block]) <= 0.1,
                     qPrintable(QString("block %1: %2 against %3 LUFS")
                                    .arg(block)
                                    .arg(ours[block])
                                    .arg(reference[block])));
        }
    }

    void fullScale997HzCalibration_data() {
        QTest::addColumn<bool>("bothChannels");
        QTest::addColumn<double>("expected");
        QTest::addRow("both channels") << true << 0.0;
        // One silent channel halves the summed energy, and 10 * log10(0.5) is -3.01, within the
        // tolerance of 0.1.
        QTest::addRow("one channel") << false << -3.0;
    }

    void fullScale997HzCalibration() {
        QFETCH(bool, bothChannels);
        QFETCH(double, expected);
        // 3.5 s give 35 blocks, five more than the window holds, so the start of the tone has
        // already left it.
        const QVector<float> signal = stereoSine(48000, 3.5, 997.0, 1.0, true, bothChannels);
        ShortTermLoudnessMeter meter(48000);
        meter.process(signal.constData(), signal.size() / 2, [] {});
        QVERIFY(meter.windowFull());
        QVERIFY2(std::abs(meter.shortTermLufs() - expected) <= 0.1,
                 qPrintable(QString::number(meter.shortTermLufs())));
    }

    void blocksDoNotDependOnPieceSizes() {
        const QVector<float> signal = differentChannels(48000, 4.0);
        const QVector<float> whole = meterReadings(signal, 48000, 4800);
        // 4 s of 4800-frame blocks. This pins the count, so that the comparisons below cannot pass
        // on empty lists.
        QCOMPARE(whole.size(), 40);
        for (int piece : {1, 333, 4799, 4801, 10007, 192000})
            QCOMPARE(meterReadings(signal, 48000, piece), whole);
    }

    void windowFillsAfterThirtyBlocks() {
        ShortTermLoudnessMeter meter(48000);
        QCOMPARE(meter.shortTermLufs(), ShortTermLoudnessMeter::silenceLufs);
        // Exactly 30 blocks. Half amplitude on both channels is 20 * log10(0.5) = -6.02 against
        // the 0 LUFS of full scale.
        const QVector<float> signal = stereoSine(48000, 3.0, 997.0, 0.5);
        int blocks = 0;
        meter.process(signal.constData(), 29 * 4800, [&] { ++blocks; });
        QCOMPARE(blocks, 29);
        QVERIFY(!meter.windowFull());
        // Before the window is full the value averages the blocks seen so far.
        QVERIFY(std::abs(meter.shortTermLufs() - (-6.02f)) < 0.1);
        // Skips the 29 blocks already fed, two floats per frame, and adds the one that completes
        // the window.
        meter.process(signal.constData() + 2 * 29 * 4800, 4800, [&] { ++blocks; });
        QVERIFY(meter.windowFull());
    }

    void silenceReadsTheFloor() {
        ShortTermLoudnessMeter meter(48000);
        // 31 blocks fill the window and push one block out, so the floor is also read after the
        // window has moved.
        const QVector<float> silence(2 * 4800 * 31, 0.0f);
        meter.process(silence.constData(), 4800 * 31, [] {});
        QVERIFY(std::abs(meter.shortTermLufs() - (-200.691f)) < 0.01);
    }

    void loudnessFallsWhenTheMusicStops() {
        // The running sum must not keep loud blocks that left the window.
        QVector<float> signal = pinkNoise(48000, 4.0, 1.0, true);
        // The window covers exactly these last 3 s, or 30 blocks. Any noise energy left in the sum
        // would lift the final reading above -20.
        signal += stereoSine(48000, 3.0, 997.0, dbToAmplitude(-20.0));
        const QVector<float> ours = meterReadings(signal, 48000, 4800);
        QVERIFY2(std::abs(ours.last() - (-20.0f)) < 0.1, qPrintable(QString::number(ours.last())));
    }

    // A block is a tenth of a second, 4410 samples at 44100. A rate of 0 counts as 48000, and a
    // rate of 100 gets the minimum of 32 samples instead of 10.
    void blockLengthFollowsTheRate_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("blockSamples");
        QTest::addColumn<bool>("nominal");
        QTest::addRow("48000") << 48000 << 4800 << true;
        QTest::addRow("44100") << 44100 << 4410 << false;
        QTest::addRow("96000") << 96000 << 9600 << false;
        QTest::addRow("unknown") << 0 << 4800 << true;
        QTest::addRow("tiny") << 100 << 32 << false;
    }

    void blockLengthFollowsTheRate() {
        QFETCH(int, rate);
        QFETCH(int, blockSamples);
        QFETCH(bool, nominal);
        ShortTermLoudnessMeter meter(rate);
        QCOMPARE(meter.blockSamples(), blockSamples);
        // The window is counted in blocks, not seconds: at the rate of 100 it spans 30 * 32 = 960
        // samples, or 9.6 s.
        QCOMPARE(meter.windowBlocks(), 30);
        QCOMPARE(meter.isNominalRate(), nominal);
    }
};

ONDAVOX_TEST_MAIN(TestShortTermLoudnessMeter)
#include "tst_shorttermloudnessmeter.moc"
