// The spectrum view: its levels against a reference transform of the same
// windowed frame, hop scheduling, peak fall by fed time, the clamps, titles,
// hover readout and a few pixels of the painted spectrum and waterfall.

#include "scope/analysis/frequencyaxis.h"
#include "scope/spectrumanalyzer.h"
#include "tests/scope/viewpainting.h"
#include "tests/support/testenvironment.h"
#include "tests/support/testsignals.h"

#include <cmath>
#include <fftw3.h>
#include <limits>
#include <QApplication>
#include <QAudioFormat>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QScreen>

namespace {

// Interleaved stereo of a mono signal given per frame.
template <typename Signal> QVector<float> stereoBlock(int frames, int offset, Signal signal) {
    // The signal function gets the absolute index offset + i, so consecutive blocks can continue
    // one waveform without a phase jump.
    QVector<float> block(2 * frames);
    for (int i = 0; i < frames; ++i) {
        const float v = float(signal(offset + i));
        block[2 * i] = v;
        block[2 * i + 1] = v;
    }
    return block;
}

// A frame of fftSize samples holds exactly bin periods wherever it starts, so the tone sits on the
// centre of its bin in each spectrum. At 48 kHz, bin 100 of 4096 is 1171.875 Hz.
QVector<float> binCentredSine(int frames, int bin, int fftSize, double amplitude = 1.0) {
    return stereoBlock(frames, 0,
                       [=](int i) { return amplitude * std::sin(2.0 * M_PI * bin * i / fftSize); });
}

// dBFS levels of a frame by FFTW, windowed and scaled like the view.
QVector<double> referenceLevels(const QVector<float>& mono, const QVector<double>& window,
                                double windowSum, double floorDb, double ceilingDb) {
    const int n = mono.size();
    QVector<double> in(n);
    for (int i = 0; i < n; ++i)
        in[i] = double(mono[i]) * window[i];
    // A real transform returns only the bins from DC to Nyquist, n / 2 + 1 of them.
    QVector<std::complex<double>> out(n / 2 + 1);
    // FFTW_ESTIMATE leaves the arrays alone while planning. A measuring plan would overwrite the
    // input that was filled above. The cast relies on std::complex<double> having the layout of
    // fftw_complex.
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in.data(), reinterpret_cast<fftw_complex*>(out.data()),
                                          FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    QVector<double> levels(n / 2 + 1);
    for (int k = 0; k <= n / 2; ++k) {
        // Each bin except DC and Nyquist has a mirror image that holds half the amplitude, so it
        // counts twice. A centred sine of amplitude 1 sums to windowSum / 2, which doubled and
        // divided by windowSum gives 1, or 0 dBFS.
        const double scale = (k == 0 || k == n / 2) ? 1.0 : 2.0;
        const double magnitude = std::abs(out[k]) * scale / windowSum;
        // The lower limit of 1e-12 keeps log10 away from zero and corresponds to -240 dB.
        levels[k] = std::clamp(20.0 * std::log10(std::max(magnitude, 1e-12)), floorDb, ceilingDb);
    }
    return levels;
}

// dBFS levels by a plain O(N^2) DFT in long double.
QVector<double> directDftLevels(const QVector<float>& mono, const QVector<double>& window,
                                double windowSum) {
    const int n = mono.size();
    QVector<double> levels(n / 2 + 1);
    const long double pi = 3.141592653589793238462643383279L;
    for (int k = 0; k <= n / 2; ++k) {
        // The sums stay in long double until the final level, so that rounding over the n terms
        // remains far below the tolerance of the comparison.
        long double re = 0, im = 0;
        for (int t = 0; t < n; ++t) {
            const long double x = (long double)mono[t] * window[t];
            // The phase repeats after n steps, so the product is reduced first to keep the angle
            // small and exact. With n = 1024, k = 512 and t = 3, 1536 becomes 512 and the angle is
            // -pi instead of -3 pi.
            const long double angle = -2.0L * pi * ((long long)k * t % n) / n;
            re += x * std::cos(angle);
            im += x * std::sin(angle);
        }
        const double scale = (k == 0 || k == n / 2) ? 1.0 : 2.0;
        // Unlike the FFTW reference this does not clamp, so it suits only signals with energy in
        // all bins; an exact zero would give minus infinity.
        levels[k] = 20.0 * std::log10(double(std::hypot(re, im)) * scale / windowSum);
    }
    return levels;
}

QAudioFormat formatAt(int rate) {
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(2);
    return format;
}

// Takes a range of light blues instead of one colour, because antialiasing mixes the curve with
// what lies beneath. The plot background (11, 17, 23) fails on blue and the hover line (220, 230,
// 237) fails on red.
bool isCurveColour(QRgb p) {
    return qBlue(p) > 180 && qGreen(p) > 130 && qRed(p) < 150;
}

} // namespace

// Each test builds its own view and feeds it directly, then reads the numbers through analysis()
// or the pixels of a rendered image. Only the repaint tests show a window and wait for real paint
// events. The data functions supply the rows that QFETCH reads in the test of the same name.
class TestSpectrumAnalyzer : public QObject {
    Q_OBJECT

private slots:
    void binCentredSineReadsFullScale_data();
    void binCentredSineReadsFullScale();
    void wholeSpectrumMatchesReferences_data();
    void wholeSpectrumMatchesReferences();
    void silenceReadsTheFloor();
    void nonFiniteSamplesCountAsSilence();
    void channelSelectsTheAnalysedSignal();
    void hopSchedulesSpectra_data();
    void hopSchedulesSpectra();
    void smoothingBlendsAfterTheFirstSpectrum();
    void peakFallsByFedTime();
    void fftSizeClamps_data();
    void fftSizeClamps();
    void settingClamps();
    void paletteChangeClearsHistory();
    void titlesShowTheSettings();
    void hoverReadoutShowsBinAndLevel();
    void paintedSpectrumPeaksAtTheToneColumn_data();
    void paintedSpectrumPeaksAtTheToneColumn();
    void waterfallRowsNewestAtTop_data();
    void waterfallRowsNewestAtTop();
    void repaintsOnlyWithNews();
    void partialRepaintsShowTheWholePicture_data();
    void partialRepaintsShowTheWholePicture();
};

void TestSpectrumAnalyzer::binCentredSineReadsFullScale_data() {
    QTest::addColumn<int>("fftSize");
    QTest::addColumn<int>("bin");
    QTest::addRow("1024 / 37") << 1024 << 37;
    QTest::addRow("4096 / 100") << 4096 << 100;
    QTest::addRow("16384 / 3001") << 16384 << 3001;
}

void TestSpectrumAnalyzer::binCentredSineReadsFullScale() {
    QFETCH(int, fftSize);
    QFETCH(int, bin);
    SpectrumAnalyzer view;
    view.setFftSize(fftSize);
    // Four frames give several spectra. A centred tone has the same level in each of them, so
    // blending old and new spectra does not move the reading.
    view.feedAudio(binCentredSine(fftSize * 4, bin, fftSize), fftSize * 4);
    const QVector<double>& levels = view.analysis().smoothedDb();
    QVERIFY2(std::fabs(levels[bin]) <= 0.05, qPrintable(QString::number(levels[bin])));
    // The Hann main lobe: half amplitude (-6 dB) one bin away, little beyond.
    QVERIFY(std::fabs(levels[bin + 1] + 6.02) < 0.05);
    // Three bins away lies outside the main lobe, where only small leakage remains. The bound
    // checks that a Hann window is really applied, since its side lobes fall off quickly.
    QVERIFY2(levels[bin + 3] < -70, qPrintable(QString::number(levels[bin + 3])));
}

void TestSpectrumAnalyzer::wholeSpectrumMatchesReferences_data() {
    QTest::addColumn<int>("fftSize");
    QTest::addColumn<bool>("direct");
    QTest::addRow("1024 direct DFT") << 1024 << true;
    QTest::addRow("4096 FFTW") << 4096 << false;
    QTest::addRow("16384 FFTW") << 16384 << false;
}

void TestSpectrumAnalyzer::wholeSpectrumMatchesReferences() {
    QFETCH(int, fftSize);
    QFETCH(bool, direct);
    SpectrumAnalyzer view;
    view.setFftSize(fftSize);
    // Channel 0 analyses the left samples, the ones that mono repeats for the references.
    view.setChannel(0);
    // The floor matches the -240 dB that the limit of 1e-12 in referenceLevels gives, so both
    // sides cover the same range.
    view.setDbRange(-240, 0);
    view.setSmoothing(0.99); // the first spectrum is not smoothed
    // Noise plus two tones, so that every bin lies well above the floor.
    QRandomGenerator random(fftSize);
    QVector<float> block(2 * fftSize);
    QVector<float> mono(fftSize);
    for (int i = 0; i < fftSize; ++i) {
        // The amplitudes add up to at most 0.6, so no bin gets near the 0 dB ceiling, where
        // clamping could hide a difference.
        mono[i] = float(0.3 * std::sin(2 * M_PI * 1000.5 * i / 48000) +
                        0.1 * std::sin(2 * M_PI * 7777 * i / 48000) +
                        0.2 * (random.generateDouble() * 2 - 1));
        block[2 * i] = mono[i];
        block[2 * i + 1] = 0.9f; // the right channel must not leak in
    }
    // Exactly one frame gives exactly one spectrum, taken over the same samples as mono.
    view.feedAudio(block, fftSize);
    QVERIFY(view.analysis().hasSpectrum());

    const SpectrumAnalysis& a = view.analysis();
    // The references use the view's own window and sum, so this compares the transform and its
    // scaling. The window sum is checked in fftSizeClamps.
    const QVector<double> reference =
        direct ? directDftLevels(mono, a.windowValues(), a.windowSum())
               : referenceLevels(mono, a.windowValues(), a.windowSum(), -240, 0);
    double largest = 0;
    for (int k = 0; k <= fftSize / 2; ++k) {
        // If both sides sat on the floor they would agree whatever the transform did, so the
        // signal must keep each bin clear of it.
        QVERIFY(reference[k] > -200);
        largest = std::max(largest, std::fabs(a.smoothedDb()[k] - reference[k]));
    }
    // The tolerance is in dB and holds for the worst bin, not for an average.
    QVERIFY2(largest < 1e-6, qPrintable(QString::number(largest)));
}

void TestSpectrumAnalyzer::silenceReadsTheFloor() {
    SpectrumAnalyzer view;
    view.feedAudio(QVector<float>(2 * 4096, 0.0f), 4096);
    QVERIFY(view.analysis().hasSpectrum());
    for (double v : view.analysis().smoothedDb())
        QCOMPARE(v, -100.0);
    // After the floor is raised, the bins must read exactly -60. An old -100 blended into the new
    // values would show up here.
    view.setDbRange(-60, 0);
    view.feedAudio(QVector<float>(2 * 4096, 0.0f), 4096);
    for (double v : view.analysis().smoothedDb())
        QCOMPARE(v, -60.0);
}

void TestSpectrumAnalyzer::nonFiniteSamplesCountAsSilence() {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    QVector<float> dirty = binCentredSine(4096, 50, 4096, 0.5);
    QVector<float> clean = dirty;
    // The step of 97 is odd, so the hits alternate between left samples (even index, infinity) and
    // right ones (odd index, NaN).
    for (int i = 0; i < dirty.size(); i += 97) {
        dirty[i] = (i % 2) ? nan : inf;
        // i ^ 1 is the other sample of the same frame: 96 gives 97 and 97 gives 96.
        dirty[i ^ 1] = -inf; // the partner channel too, so Mid loses both
        clean[i] = 0.0f;
        clean[i ^ 1] = 0.0f;
    }
    SpectrumAnalyzer withNonFinite;
    SpectrumAnalyzer withZeros;
    withNonFinite.feedAudio(dirty, 4096);
    withZeros.feedAudio(clean, 4096);
    for (int k = 0; k <= 2048; ++k) {
        // One NaN in the input of a transform would spread to all its bins, so the whole spectrum
        // is checked and not just the tone.
        QVERIFY(std::isfinite(withNonFinite.analysis().smoothedDb()[k]));
        QVERIFY(std::isfinite(withNonFinite.analysis().peakDb()[k]));
        QCOMPARE(withNonFinite.analysis().smoothedDb()[k], withZeros.analysis().smoothedDb()[k]);
    }
    // The stored history must match too, because a bad row would stay visible until it is
    // overwritten.
    QCOMPARE(withNonFinite.analysis().waterfall(), withZeros.analysis().waterfall());
}

void TestSpectrumAnalyzer::channelSelectsTheAnalysedSignal() {
    // A tone on the left and its negation on the right: Mid cancels, Side doubles up.
    // 64 periods in 4096 samples (a "rate" of 4096 for one second).
    QVector<float> block = ondavox::test::stereoSine(4096, 1.0, 64, 0.5, true, false);
    for (int i = 0; i < 4096; ++i)
        block[2 * i + 1] = -block[2 * i];
    struct Case {
        int channel;
        double expected;
    };
    // Channels 0 to 3 are left, right, Mid and Side. An amplitude of 0.5 is -6.02 dB. Side is half
    // the difference, so opposite channels give back the full 0.5, while Mid falls to the floor.
    for (const Case& c : {Case{0, -6.02}, Case{1, -6.02}, Case{2, -100.0}, Case{3, -6.02}}) {
        // A fresh view for each case keeps the spectrum of the previous channel out of the
        // smoothing.
        SpectrumAnalyzer view;
        view.setChannel(c.channel);
        view.feedAudio(block, 4096);
        QVERIFY2(
            std::fabs(view.analysis().smoothedDb()[64] - c.expected) < 0.01,
            qPrintable(
                QString("channel %1: %2").arg(c.channel).arg(view.analysis().smoothedDb()[64])));
    }
}

// The hop is the larger of half a frame and a 30th of a second. At 48 kHz, 4096 gives max(2048,
// 1600) = 2048 and 1024 gives max(512, 1600) = 1600, so there are never more than 30 spectra a
// second.
void TestSpectrumAnalyzer::hopSchedulesSpectra_data() {
    QTest::addColumn<int>("fftSize");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("hop");
    QTest::addRow("4096 at 48k: half the frame") << 4096 << 48000 << 2048;
    QTest::addRow("1024 at 48k: a 30th of a second") << 1024 << 48000 << 1600;
    QTest::addRow("16384 at 44.1k") << 16384 << 44100 << 8192;
    QTest::addRow("no rate means 48k") << 1024 << 0 << 1600;
}

void TestSpectrumAnalyzer::hopSchedulesSpectra() {
    QFETCH(int, fftSize);
    QFETCH(int, rate);
    QFETCH(int, hop);
    SpectrumAnalyzer view;
    view.setFormat(formatAt(rate));
    view.setFftSize(fftSize);
    QCOMPARE(view.analysis().hop(), hop);
    // One stereo frame, used to step up to a boundary sample by sample.
    const QVector<float> one(2, 0.25f);
    // Nothing until a whole frame has arrived after the reset.
    view.feedAudio(QVector<float>(2 * (fftSize - 1), 0.25f), fftSize - 1);
    QVERIFY(!view.analysis().hasSpectrum());
    QCOMPARE(view.analysis().waterfallHead(), 0);
    view.feedAudio(one, 1);
    QVERIFY(view.analysis().hasSpectrum());
    const int rows = view.analysis().historyRows();
    // The waterfall is a ring written upwards: the head starts at 0, and the first spectrum wraps
    // it to the last row. Each later one lowers it by one, so the head counts the spectra.
    QCOMPARE(view.analysis().waterfallHead(), rows - 1);
    // Then one spectrum per hop, in whatever block sizes the audio comes.
    for (int i = 0; i < hop - 1; ++i)
        view.feedAudio(one, 1);
    QCOMPARE(view.analysis().waterfallHead(), rows - 1);
    view.feedAudio(one, 1);
    QCOMPARE(view.analysis().waterfallHead(), rows - 2);
    // Three hops in one call must give three rows, from rows - 2 to rows - 5, and not just one for
    // the latest audio.
    view.feedAudio(QVector<float>(2 * hop * 3, 0.25f), hop * 3);
    QCOMPARE(view.analysis().waterfallHead(), rows - 5);
    // A block shorter than its frame count is read only as far as it goes.
    view.feedAudio(QVector<float>(2 * (hop - 1), 0.25f), hop + 500);
    // The vector holds hop - 1 frames although hop + 500 were announced. Counting the announced
    // number would have produced a row here.
    QCOMPARE(view.analysis().waterfallHead(), rows - 5);
    // Zero and negative frame counts change nothing, even though the vector holds a frame.
    view.feedAudio(one, 0);
    view.feedAudio(one, -4);
    QCOMPARE(view.analysis().waterfallHead(), rows - 5);
    view.feedAudio(one, 1);
    // A single frame completes the hop, which shows that exactly hop - 1 frames were counted from
    // the short block.
    QCOMPARE(view.analysis().waterfallHead(), rows - 6);
}

void TestSpectrumAnalyzer::smoothingBlendsAfterTheFirstSpectrum() {
    SpectrumAnalyzer view;
    view.setSmoothing(0.5);
    view.setChannel(0);
    // The first spectrum is taken as it is. Blending it with the floor would read -50 here instead
    // of 0.
    view.feedAudio(binCentredSine(4096, 100, 4096), 4096);
    QVERIFY(std::fabs(view.analysis().smoothedDb()[100]) < 0.01);
    // Two hops of silence: the next spectrum halves the distance to the floor.
    view.feedAudio(QVector<float>(2 * 4096, 0.0f), 4096);
    // 4096 frames are two hops of 2048, so the tone fills the first half of the next frame and is
    // gone from the one after.
    const double afterTwo = view.analysis().smoothedDb()[100];
    // First hop: half the frame was still the tone (-6.02 dB, blended with 0),
    // second hop: the floor blended with that.
    const double first = 0.5 * -6.0206 + 0.5 * 0.0;
    // In numbers, the first hop gives -3.01 and the second 0.5 * -100 + 0.5 * -3.01 = -51.51.
    QVERIFY2(std::fabs(afterTwo - (0.5 * -100.0 + 0.5 * first)) < 0.05,
             qPrintable(QString::number(afterTwo)));
}

void TestSpectrumAnalyzer::peakFallsByFedTime() {
    SpectrumAnalyzer view;
    view.setChannel(0);
    view.setPeakHold(true);
    view.feedAudio(binCentredSine(4096, 100, 4096), 4096);
    QVERIFY(std::fabs(view.analysis().peakDb()[100]) < 0.01);
    // Bins without signal hold their peak at the floor, so the envelope does not start at 0.
    QCOMPARE(view.analysis().peakDb()[300], -100.0);

    // Wall-clock time alone changes nothing.
    QTest::qWait(120);
    QVERIFY(std::fabs(view.analysis().peakDb()[100]) < 0.01);

    // Each hop of 2048 silent samples lowers the peak by 12 dB/s x 2048/48000 s.
    const double perHop = 12.0 * 2048 / 48000;
    // Ten hops of 0.512 dB make 5.12 dB. The first of these frames still contains half the tone,
    // but at -6.02 dB it lies below the falling peak and cannot lift it again.
    view.feedAudio(QVector<float>(2 * 2048 * 10, 0.0f), 2048 * 10);
    const double expected = -10 * perHop;
    QVERIFY2(std::fabs(view.analysis().peakDb()[100] - expected) < 1e-6,
             qPrintable(QString::number(view.analysis().peakDb()[100])));
    // ... and stops at the floor.
    view.feedAudio(QVector<float>(2 * 48000 * 10, 0.0f), 48000 * 10);
    // Ten seconds hold 234 hops, a fall of about 120 dB, which is more than the 95 dB left above
    // the floor.
    QCOMPARE(view.analysis().peakDb()[100], -100.0);

    // Switching peak hold clears the envelope.
    view.feedAudio(binCentredSine(4096, 100, 4096), 4096);
    // Peak hold was already on, so setting the same value clears the envelope as well.
    view.setPeakHold(true);
    QCOMPARE(view.analysis().peakDb()[100], -100.0);
    view.setPeakHold(false);
    view.feedAudio(binCentredSine(8192, 100, 4096), 8192);
    // With peak hold off the tone leaves no trace in the envelope, which stays at the floor.
    QCOMPARE(view.analysis().peakDb()[100], -100.0);
}

// Sizes go up to the next power of two between 1024 and 16384: 3000 becomes 4096, and 8193 already
// needs 16384. Requests beyond either end take the nearest limit.
void TestSpectrumAnalyzer::fftSizeClamps_data() {
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("size");
    QTest::addRow("3000") << 3000 << 4096;
    QTest::addRow("100") << 100 << 1024;
    QTest::addRow("100000") << 100000 << 16384;
    QTest::addRow("negative") << -5 << 1024;
    QTest::addRow("1024") << 1024 << 1024;
    QTest::addRow("8193") << 8193 << 16384;
    QTest::addRow("16384") << 16384 << 16384;
}

void TestSpectrumAnalyzer::fftSizeClamps() {
    QFETCH(int, requested);
    QFETCH(int, size);
    SpectrumAnalyzer view;
    view.setFftSize(requested);
    const SpectrumAnalysis& a = view.analysis();
    QCOMPARE(a.fftSize(), size);
    // The levels, the peaks and the waterfall columns share one bin count, DC to Nyquist
    // inclusive, so one bin index works for all three.
    QCOMPARE(a.smoothedDb().size(), size / 2 + 1);
    QCOMPARE(a.peakDb().size(), size / 2 + 1);
    QCOMPARE(a.waterfall().width(), size / 2 + 1);
    QCOMPARE(a.windowValues().size(), size);
    // A symmetric Hann window, zero at both ends, sums to (size - 1) / 2. A periodic one would
    // give size / 2 and fail here.
    QVERIFY(std::fabs(a.windowSum() - (size - 1) / 2.0) < 1e-9);
    // Always a reset, even when the size stays.
    view.feedAudio(QVector<float>(2 * size, 0.5f), size);
    QVERIFY(view.analysis().hasSpectrum());
    view.setFftSize(requested);
    QVERIFY(!view.analysis().hasSpectrum());
}

void TestSpectrumAnalyzer::settingClamps() {
    SpectrumAnalyzer view;
    // The reference is kept across all the setters below, so this test needs analysis() to keep
    // returning the same object.
    const SpectrumAnalysis& a = view.analysis();
    // Equal limits, reversed limits and NaN are refused as a whole: the old range stays and
    // nothing is swapped or adjusted.
    view.setDbRange(-60, -60);
    QCOMPARE(a.dbFloor(), -100.0);
    view.setDbRange(0, -60);
    QCOMPARE(a.dbFloor(), -100.0);
    view.setDbRange(std::nan(""), 0);
    QCOMPARE(a.dbFloor(), -100.0);
    view.setDbRange(-80, 0);
    QCOMPARE(a.dbFloor(), -80.0);
    // The levels move to the new floor at once, before any audio is fed.
    QCOMPARE(a.smoothedDb().first(), -80.0);

    // The history is limited to 50 to 1000 rows, and the waterfall image is resized with it.
    view.setHistoryRows(10);
    QCOMPARE(a.historyRows(), 50);
    QCOMPARE(a.waterfall().height(), 50);
    view.setHistoryRows(5000);
    QCOMPARE(a.historyRows(), 1000);
    view.setHistoryRows(300);
    QCOMPARE(a.historyRows(), 300);

    // Smoothing stops at 0.99, just short of 1, and at 0 below.
    view.setSmoothing(1.5);
    QCOMPARE(a.smoothing(), 0.99);
    view.setSmoothing(-1);
    QCOMPARE(a.smoothing(), 0.0);

    // Palettes run from 0 to 2, and a number outside takes the nearest one.
    view.setPalette(-3);
    QCOMPARE(a.palette(), 0);
    view.setPalette(7);
    QCOMPARE(a.palette(), 2);

    // Changing the channel resets; choosing the same one keeps the history.
    view.feedAudio(QVector<float>(2 * 4096, 0.5f), 4096);
    // Channel 2 is the one a new view starts with, so this call changes nothing.
    view.setChannel(2);
    QVERIFY(a.hasSpectrum());
    view.setChannel(3);
    QVERIFY(!a.hasSpectrum());
    // Axis and display mode keep the history.
    view.feedAudio(QVector<float>(2 * 4096, 0.5f), 4096);
    // None of these three settings alters what has been analysed, so the spectrum and its history
    // can stay.
    view.setLogScale(false);
    view.setDisplayMode(2);
    view.setSmoothing(0.3);
    QVERIFY(a.hasSpectrum());
}

// The history holds finished colours, not levels, so older rows could not be redrawn in a new
// palette. Clearing them avoids a picture in two palettes.
void TestSpectrumAnalyzer::paletteChangeClearsHistory() {
    SpectrumAnalyzer view;
    view.setPalette(2);
    view.feedAudio(QVector<float>(2 * 4096, 0.5f), 4096);
    QVERIFY(view.analysis().hasSpectrum());
    view.setPalette(2); // same: nothing
    QVERIFY(view.analysis().hasSpectrum());
    view.setPalette(7); // clamps to Gray, which is selected, but still clears
    QCOMPARE(view.analysis().palette(), 2);
    QVERIFY(!view.analysis().hasSpectrum());
    // Cleared rows are black.
    QCOMPARE(view.analysis().waterfall().pixel(0, 0), qRgb(0, 0, 0));
}

void TestSpectrumAnalyzer::titlesShowTheSettings() {
    SpectrumAnalyzer view;
    // 48000 / 4096 is 11.72 Hz per bin. The default history of 300 rows covers 300 * 2048 / 48000
    // = 12.8 s.
    QCOMPARE(view.spectrumTitle(),
             QString("Spectrum | 48000 Hz | FFT 4096 | 11.7 Hz/bin | LOG | dBFS"));
    QCOMPARE(view.waterfallTitle(), QString("Waterfall | 12.8 s history | newest at top"));
    view.setFormat(formatAt(44100));
    view.setFftSize(16384);
    view.setLogScale(false);
    view.setHistoryRows(1000);
    // 44100 / 16384 is 2.69 Hz per bin, and 1000 rows with a hop of 8192 cover 185.76 s. Both
    // titles must follow the rate, the size and the rows together.
    QCOMPARE(view.spectrumTitle(),
             QString("Spectrum | 44100 Hz | FFT 16384 | 2.7 Hz/bin | LIN | dBFS"));
    QCOMPARE(view.waterfallTitle(), QString("Waterfall | 185.8 s history | newest at top"));
    // An invalid rate falls back to 48000 and does not keep the 44100 set before.
    view.setFormat(formatAt(-1));
    QVERIFY(view.spectrumTitle().contains("| 48000 Hz |"));
}

void TestSpectrumAnalyzer::hoverReadoutShowsBinAndLevel() {
    SpectrumAnalyzer view;
    view.resize(900, 500);
    view.setChannel(0);
    view.feedAudio(binCentredSine(48000, 100, 4096), 48000);
    const QRect plot = view.spectrumPlotRect();
    QVERIFY(!plot.isNull());
    // The same mapping from columns to bins as in the view, with its log scale and plot, so that
    // the test can find the cursor column for the tone.
    const FrequencyAxis axis(48000, true, plot.left(), plot.width());
    int x = plot.left();
    while (x <= plot.right() && axis.binForX(x, 4096) != 100)
        ++x;
    // The search may run off the plot without a hit. Then the mouse position below would mean
    // nothing, so the test stops here.
    QVERIFY(x <= plot.right());
    QVERIFY(view.hoverReadout().isEmpty());

    QMouseEvent move(QEvent::MouseMove, QPointF(x, plot.center().y()), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent delivers at once, so the readout can be checked on the next line without showing
    // the view or running an event loop.
    QApplication::sendEvent(&view, &move);
    // The level is a hair below zero, but never printed as "-0.0".
    QVERIFY(view.analysis().smoothedDb()[100] <= 0.0);
    QCOMPARE(view.hoverReadout(), QString("1171.9 Hz | 0.0 dBFS"));

    // Five pixels left of the plot is still inside the widget, so leaving the plot is tested apart
    // from leaving the widget.
    QMouseEvent outside(QEvent::MouseMove, QPointF(plot.left() - 5, plot.center().y()),
                        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &outside);
    QVERIFY(view.hoverReadout().isEmpty());
    QApplication::sendEvent(&view, &move);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    QVERIFY(view.hoverReadout().isEmpty());

    // The readout box is painted over the plot next to the cursor.
    QApplication::sendEvent(&view, &move);
    QImage image(view.size(), QImage::Format_RGB32);
    view.render(&image);
    bool boxSeen = false;
    for (int bx = x + 6; bx < x + 30; ++bx) {
        // The box colour is accepted within one step, as it may be blended with the plot. The bare
        // plot background has a blue of 23, too far from 17 to be taken for the box.
        const QColor c = image.pixel(bx, plot.top() + 5);
        boxSeen = boxSeen || (std::abs(c.red() - 8) <= 1 && std::abs(c.blue() - 17) <= 1);
    }
    QVERIFY(boxSeen);
    bool lineSeen = false;
    // Starts 30 pixels down, clear of the readout box at the top. One pixel in the exact colour is
    // enough, since the curve or a grid line may cross the cursor line.
    for (int y = plot.top() + 30; y < plot.bottom(); ++y)
        lineSeen = lineSeen || QColor(image.pixel(x, y)) == QColor(220, 230, 237);
    QVERIFY(lineSeen);
}

namespace {
// A logical rectangle's device pixels at the ratio.
QRect deviceRect(const QRect& logical, double ratio) {
    using ViewPainting::devicePixel;
    // Both edges are converted, not the origin and the size. For a left edge of 52 and a width of
    // 739 the end comes from 791, so neighbouring areas meet at the same device pixel at
    // fractional ratios.
    const QPoint topLeft(devicePixel(logical.left(), ratio), devicePixel(logical.top(), ratio));
    const QPoint end(devicePixel(logical.left() + logical.width(), ratio),
                     devicePixel(logical.top() + logical.height(), ratio));
    // end is the first pixel past the rectangle, while a QRect built from two points includes its
    // last one.
    return QRect(topLeft, end - QPoint(1, 1));
}
} // namespace

void TestSpectrumAnalyzer::paintedSpectrumPeaksAtTheToneColumn_data() {
    ViewPainting::addRatioRows();
}

void TestSpectrumAnalyzer::paintedSpectrumPeaksAtTheToneColumn() {
    QFETCH(double, ratio);
    SpectrumAnalyzer view;
    view.resize(800, 400);
    view.setDisplayMode(1);
    // Without peak hold there is no second curve near the top that curveNear could mistake for the
    // spectrum.
    view.setPeakHold(false);
    view.setChannel(0);
    view.setLogScale(false);
    view.feedAudio(binCentredSine(8192, 512, 4096), 8192); // 6 kHz
    const QImage image = ViewPainting::renderAt(view, ratio);
    // The margins are fixed in logical pixels: 61 across and 44 down in total, which makes 739 by
    // 356 here.
    QCOMPARE(view.spectrumPlotRect(), QRect(52, 22, 800 - 61, 400 - 44));
    // The curve has a point per device column.
    const QRect plot = deviceRect(view.spectrumPlotRect(), ratio);
    // This axis is built in device pixels, because the image is examined at that resolution.
    const int toneX = FrequencyAxis(48000, false, plot.left(), plot.width()).curveX(512, 4096);
    // Looks one column to either side and up to two rows down, to allow for rounding and the
    // line's width. It never looks above y, so a search from the plot's top stays inside the plot.
    const auto curveNear = [&](int x, int y) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = 0; dy <= 2; ++dy)
                if (isCurveColour(image.pixel(x + dx, y + dy)))
                    return true;
        return false;
    };
    QVERIFY(curveNear(toneX, plot.top()));             // 0 dBFS at the top of the plot
    QVERIFY(!curveNear(toneX + 40, plot.top()));       // nothing at that level elsewhere
    QVERIFY(curveNear(toneX + 40, plot.bottom() - 2)); // the floor at the bottom
    // Inside the plot its own background must show, and in the margin below it the widget's.
    QCOMPARE(QColor(image.pixel(plot.left() + 3, plot.top() + 30)), QColor(11, 17, 23));
    QCOMPARE(QColor(image.pixel(3, plot.bottom() + 15)), QColor(15, 22, 29));
    // Plot and background meet at the plot's device edge.
    QCOMPARE(QColor(image.pixel(plot.left() - 1, plot.top() + 30)), QColor(15, 22, 29));
}

void TestSpectrumAnalyzer::repaintsOnlyWithNews() {
    // The refresh timer keeps ticking; without a new spectrum, a setting or
    // the mouse nothing would change, so nothing is repainted.
    SpectrumAnalyzer view;
    QVERIFY(ViewPainting::showExposed(view, 800, 400));
    view.feedAudio(binCentredSine(8192, 512, 4096), 8192);
    // Lets the paints caused by showing and feeding finish before counting starts.
    QTest::qWait(200);
    ViewPainting::PaintCounter paints(view);
    QTest::qWait(1000);
    QCOMPARE(paints.count, 0);
    view.setLogScale(false);
    // Waits until the repaint arrives. The further 200 ms then show that no second one follows.
    QTRY_COMPARE(paints.count, 1);
    QTest::qWait(200);
    QCOMPARE(paints.count, 1);
    // These 4096 frames complete two hops in a single call, and both are shown by the same
    // repaint.
    view.feedAudio(binCentredSine(4096, 512, 4096), 4096); // one more spectrum
    QTRY_COMPARE(paints.count, 2);
    QTest::qWait(200);
    QCOMPARE(paints.count, 2);
}

void TestSpectrumAnalyzer::partialRepaintsShowTheWholePicture_data() {
    QTest::addColumn<int>("mode");
    QTest::addRow("spectrum and waterfall") << 0;
    QTest::addRow("spectrum only") << 1;
}

void TestSpectrumAnalyzer::partialRepaintsShowTheWholePicture() {
    // A new spectrum repaints only where the curves were and are; what the
    // window then shows is what a full paint draws.
    QFETCH(int, mode);
    SpectrumAnalyzer view;
    view.setDisplayMode(mode);
    view.setChannel(0);
    QVERIFY(ViewPainting::showExposed(view, 800, 400));
    ViewPainting::PaintCounter paints(view);
    // The fixed seed makes the bins and amplitudes the same on each run, so a failure can be
    // repeated.
    QRandomGenerator random(mode);
    const auto newSpectrum = [&] {
        const int bin = 40 + int(random.bounded(900));
        const double amplitude = 0.05 + random.generateDouble();
        // Read before feeding, so only a paint that follows this spectrum ends the wait. The
        // result is false if none comes in time.
        const int before = paints.count;
        view.feedAudio(binCentredSine(4096, bin, 4096, amplitude), 4096);
        return QTest::qWaitFor([&] { return paints.count > before; });
    };
    const auto shownIsFull = [&] {
        // The grabbed screen shows what the partial repaints have built up, while grab() draws the
        // view afresh. Both are converted to one format so that only the picture is compared.
        const QImage shown = view.screen()->grabWindow(view.winId()).toImage().convertToFormat(
            QImage::Format_RGB32);
        return shown == view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    // Moving the tone each time forces the old curve to be erased in one place and the new one
    // drawn in another. A region chosen too small would leave remains behind.
    for (int i = 0; i < 6; ++i)
        QVERIFY(newSpectrum());
    QVERIFY(shownIsFull());
    // With the hover readout shown, its level changes with each spectrum.
    const QPoint over = view.spectrumPlotRect().center();
    QMouseEvent move(QEvent::MouseMove, over, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    for (int i = 0; i < 3; ++i)
        QVERIFY(newSpectrum());
    // Makes sure the readout was really on, since otherwise the comparison below would not cover
    // it.
    QVERIFY(!view.hoverReadout().isEmpty());
    QVERIFY(shownIsFull());
}

void TestSpectrumAnalyzer::waterfallRowsNewestAtTop_data() {
    ViewPainting::addRatioRows();
}

void TestSpectrumAnalyzer::waterfallRowsNewestAtTop() {
    QFETCH(double, ratio);
    SpectrumAnalyzer view;
    view.resize(700, 400);
    view.setDisplayMode(2);
    view.setChannel(0);
    view.setLogScale(false);
    view.setHistoryRows(50);
    // Without blending, a silent frame drops to the floor at once and the tone does not trail into
    // the newer rows.
    view.setSmoothing(0);
    // A bin that a device column of the plot shows exactly, away from the
    // grid lines.
    const QRect devicePlot = deviceRect(view.waterfallPlotRect(), ratio);
    const FrequencyAxis deviceAxis(48000, false, devicePlot.left(), devicePlot.width());
    const int toneX = devicePlot.left() + devicePlot.width() * 3 / 7;
    // Going from the column to the bin ensures that the column samples this very bin. On a linear
    // plot narrower than the 2049 bins, many bins have no column of their own.
    const int toneBin = deviceAxis.binForX(toneX, 4096);
    view.feedAudio(binCentredSine(4096, toneBin, 4096), 4096); // then silence
    // 12288 frames are six hops, so with the tone there are seven spectra.
    view.feedAudio(QVector<float>(2 * 4096 * 3, 0.0f), 4096 * 3);
    const SpectrumAnalysis& a = view.analysis();
    // The head went from 0 to 50 - 7 = 43 and marks the newest row, so the tone is at 43 + 6 = 49.
    // The modulo keeps the index inside the ring.
    QCOMPARE(a.waterfall().pixel(toneBin, (a.waterfallHead() + 6) % 50), qRgb(253, 231, 37));
    QCOMPARE(a.waterfall().pixel(toneBin, a.waterfallHead()), qRgb(0, 0, 0));

    const QImage image = ViewPainting::renderAt(view, ratio);
    // Seven spectra in a history of fifty rows: the tone is the seventh row
    // from the top.
    const int toneRowY = devicePlot.top() + int((6.5 * devicePlot.height()) / 50);
    // Each row is a fiftieth of the plot's height, and 6.5 rows down is the middle of the seventh,
    // away from its edges at any ratio.
    QCOMPARE(QColor(image.pixel(toneX, toneRowY)), QColor(253, 231, 37));
    QCOMPARE(QColor(image.pixel(toneX, devicePlot.top() + 2)), QColor(0, 0, 0));
    // Twenty columns to the side is well outside the tone's main lobe, so the bright colour
    // belongs to the tone and does not fill the row.
    QVERIFY(QColor(image.pixel(toneX + 20, toneRowY)) != QColor(253, 231, 37));
    // 50 rows of 2048 samples are 2.13 s. The title gives the capacity of the history, not the
    // seven rows filled so far.
    QVERIFY(view.waterfallTitle().startsWith("Waterfall | 2.1 s history"));
}

ONDAVOX_TEST_MAIN(TestSpectrumAnalyzer)
#include "tst_spectrumanalyzer.moc"
