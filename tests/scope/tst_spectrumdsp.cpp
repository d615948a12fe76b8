// The spectrum's building blocks against independent references: the FFT
// against a direct DFT and FFTW, the window, the palettes, the frequency axis
// and the number texts the views paint.

#include "audio/core/channelselection.h"
#include "scope/analysis/frequencyaxis.h"
#include "scope/analysis/hannwindow.h"
#include "scope/analysis/radix2fft.h"
#include "scope/raster/scopenumbertext.h"
#include "scope/raster/spectrumpalette.h"
#include "tests/support/testenvironment.h"

#include <cmath>
#include <fftw3.h>
#include <limits>
#include <QApplication>
#include <QRandomGenerator>

using Complex = std::complex<double>;

// Checks the numeric and drawing helpers behind the spectrum views against values worked out
// another way: a slow sum, a second library, closed formulas or fixed tables. Qt Test runs a slot
// ending in _data first, then its partner once for each row, which QFETCH reads back by column
// name. The class has no fields and each test builds its own inputs, so the tests may run in any
// order or alone. Random inputs come from fixed seeds, so a failure repeats with the same numbers.
class TestSpectrumDsp : public QObject {
    Q_OBJECT

private slots:
    void fftMatchesDirectDft_data();
    void fftMatchesDirectDft();
    void fftMatchesFftw();
    void hannWindowIsSymmetricWithKnownSum_data();
    void hannWindowIsSymmetricWithKnownSum();
    void paletteColours_data();
    void paletteColours();
    void paletteIgnoresOutOfRangeAndNan();
    void frequencyAxisRoundTrips_data();
    void frequencyAxisRoundTrips();
    void frequencyLabels_data();
    void frequencyLabels();
    void narrowPlotsLabelFewerTicks();
    void numberTextHasNoNegativeZero_data();
    void numberTextHasNoNegativeZero();
    void channelSelection_data();
    void channelSelection();
};

// The sizes are powers of two, from the smallest pair up to 1024; the reference sum costs size
// squared steps, so larger sizes are left to the comparison with FFTW.
void TestSpectrumDsp::fftMatchesDirectDft_data() {
    QTest::addColumn<int>("size");
    for (int n : {2, 4, 16, 256, 1024})
        QTest::addRow("%d", n) << n;
}

void TestSpectrumDsp::fftMatchesDirectDft() {
    QFETCH(int, size);
    // The size doubles as the seed, so each row has its own input but gets the same one on each
    // run.
    QRandomGenerator random(size);
    QVector<Complex> input(size);
    for (Complex& c : input)
        c = Complex(random.generateDouble() * 2 - 1, random.generateDouble() * 2 - 1);
    QVector<Complex> output(size);
    Radix2Fft fft(size);
    fft.transform(input.constData(), output.data());

    double largestError = 0;
    for (int k = 0; k < size; ++k) {
        // The reference is summed in long double, so that where this type is wider than double its
        // own rounding stays well below the error being measured.
        std::complex<long double> sum = 0;
        for (int t = 0; t < size; ++t) {
            // The minus sign makes this the forward transform, and nothing divides by size, so the
            // tested output must be unscaled too. The product starts with a long double, so k * t
            // is never formed as an int.
            const long double angle = -2.0L * 3.141592653589793238462643383279L * k * t / size;
            sum += std::complex<long double>(input[t].real(), input[t].imag()) *
                   std::complex<long double>(std::cos(angle), std::sin(angle));
        }
        largestError = std::max(
            largestError,
            double(std::abs(sum - std::complex<long double>(output[k].real(), output[k].imag()))));
    }
    // The allowed error grows with the size because the output is an unscaled sum of that many
    // terms: 2e-10 for 2 points, about 1e-7 for 1024.
    QVERIFY2(largestError < 1e-10 * size, qPrintable(QString::number(largestError)));
}

void TestSpectrumDsp::fftMatchesFftw() {
    for (int size : {4096, 16384}) {
        QRandomGenerator random(7);
        QVector<Complex> input(size);
        // The imaginary parts are zero here, as with audio samples; the direct DFT test covers
        // fully complex input.
        for (Complex& c : input)
            c = Complex(random.generateDouble() * 2 - 1, 0.0);
        QVector<Complex> output(size);
        Radix2Fft(size).transform(input.constData(), output.data());

        QVector<Complex> reference(size);
        // The casts rely on std::complex<double> having the same layout as fftw_complex, two
        // doubles in a row. FFTW_ESTIMATE plans without touching the arrays, while a measuring
        // plan would overwrite the input filled above.
        fftw_plan plan = fftw_plan_dft_1d(size, reinterpret_cast<fftw_complex*>(input.data()),
                                          reinterpret_cast<fftw_complex*>(reference.data()),
                                          FFTW_FORWARD, FFTW_ESTIMATE);
        fftw_execute(plan);
        // The plan owns neither array, so the results in reference stay readable after it is
        // destroyed.
        fftw_destroy_plan(plan);
        double largestError = 0;
        for (int k = 0; k < size; ++k)
            largestError = std::max(largestError, std::abs(output[k] - reference[k]));
        QVERIFY2(largestError < 1e-9, qPrintable(QString::number(largestError)));
    }
}

void TestSpectrumDsp::hannWindowIsSymmetricWithKnownSum_data() {
    QTest::addColumn<int>("size");
    for (int n : {1024, 4096, 16384})
        QTest::addRow("%d", n) << n;
}

void TestSpectrumDsp::hannWindowIsSymmetricWithKnownSum() {
    QFETCH(int, size);
    const HannWindow window(size);
    const QVector<double>& w = window.values();
    QCOMPARE(w.size(), size);
    // QCOMPARE on doubles is relative, so an expected zero is met only by an exact zero. The last
    // value gets a small absolute tolerance instead, since a cosine taken at a full turn may be
    // off by rounding.
    QCOMPARE(w.first(), 0.0);
    QVERIFY(std::fabs(w.last()) < 1e-15);
    for (int i = 0; i < size; ++i)
        QVERIFY(std::fabs(w[i] - w[size - 1 - i]) < 1e-12);
    // The symmetric Hann window sums to exactly (N - 1) / 2.
    QVERIFY(std::fabs(window.sum() - (size - 1) / 2.0) < 1e-9);
}

void TestSpectrumDsp::paletteColours_data() {
    QTest::addColumn<int>("scale");
    QTest::addColumn<double>("t");
    QTest::addColumn<QColor>("expected");
    QTest::addRow("viridis 0") << 0 << 0.0 << QColor(0, 0, 0);
    QTest::addRow("viridis 0.25") << 0 << 0.25 << QColor(68, 55, 126);
    QTest::addRow("viridis 0.5") << 0 << 0.5 << QColor(49, 104, 142);
    QTest::addRow("viridis 0.625") << 0 << 0.625 << QColor(51, 144, 132);
    QTest::addRow("viridis 1") << 0 << 1.0 << QColor(253, 231, 37);
    QTest::addRow("fire 0") << 1 << 0.0 << QColor(0, 0, 0);
    QTest::addRow("fire 0.25") << 1 << 0.25 << QColor(191, 0, 0);
    QTest::addRow("fire 0.5") << 1 << 0.5 << QColor(255, 128, 0);
    QTest::addRow("fire 1") << 1 << 1.0 << QColor(255, 255, 255);
    QTest::addRow("gray 0") << 2 << 0.0 << QColor(0, 0, 0);
    QTest::addRow("gray 0.25") << 2 << 0.25 << QColor(64, 64, 64);
    QTest::addRow("gray 0.5") << 2 << 0.5 << QColor(128, 128, 128);
    QTest::addRow("gray 1") << 2 << 1.0 << QColor(255, 255, 255);
}

void TestSpectrumDsp::paletteColours() {
    QFETCH(int, scale);
    QFETCH(double, t);
    QFETCH(QColor, expected);
    QCOMPARE(QColor::fromRgba(SpectrumPalette::colourAt(scale, t)), expected);
    // The same position reached through a dB range of -100 ... 0.
    QCOMPARE(QColor::fromRgba(SpectrumPalette::colourForDb(scale, -100 + 100 * t, -100, 0)),
             expected);
}

// Positions outside 0 to 1 take the nearest end colour, and NaN gives opaque black, so a bad level
// still yields a valid pixel.
void TestSpectrumDsp::paletteIgnoresOutOfRangeAndNan() {
    QCOMPARE(SpectrumPalette::colourAt(1, -3.0), SpectrumPalette::colourAt(1, 0.0));
    QCOMPARE(SpectrumPalette::colourAt(1, 4.0), SpectrumPalette::colourAt(1, 1.0));
    QCOMPARE(SpectrumPalette::colourAt(2, std::nan("")), qRgb(0, 0, 0));
    QCOMPARE(qAlpha(SpectrumPalette::colourAt(0, 0.3)), 255);
}

void TestSpectrumDsp::frequencyAxisRoundTrips_data() {
    QTest::addColumn<bool>("logarithmic");
    QTest::addRow("linear") << false;
    QTest::addRow("log") << true;
}

void TestSpectrumDsp::frequencyAxisRoundTrips() {
    QFETCH(bool, logarithmic);
    // The axis starts at x = 52 and is 801 columns wide, so its last column is 852 and there are
    // 800 steps between the ends. On the linear axis one step is 30 Hz.
    const FrequencyAxis axis(48000, logarithmic, 52, 801);
    QCOMPARE(axis.xForFrequency(logarithmic ? 20.0 : 0.0), 52);
    QCOMPARE(axis.xForFrequency(1e9), 52 + 800);
    QCOMPARE(axis.frequencyForX(52 + 800), 24000.0);
    QCOMPARE(axis.frequencyForX(-100), logarithmic ? 20.0 : 0.0);
    // The right edge is Nyquist, which is bin 24000 * 4096 / 48000 = 2048.
    QCOMPARE(axis.binForX(52 + 800, 4096), 2048);
    for (int x = 60; x < 850; x += 37) {
        // The tiny factor lifts the frequency off the exact column boundary, where rounding could
        // drop it into the column before. One column of difference is still allowed.
        const int back = axis.xForFrequency(axis.frequencyForX(x) * (1 + 1e-12));
        QVERIFY2(std::abs(back - x) <= 1, qPrintable(QString("%1 -> %2").arg(x).arg(back)));
    }
    // Halfway across the log axis lies the geometric mean of 20 Hz and Nyquist.
    if (logarithmic)
        QVERIFY(std::fabs(axis.frequencyForX(52 + 400) - std::sqrt(20.0 * 24000.0)) < 1e-6);
}

void TestSpectrumDsp::frequencyLabels_data() {
    QTest::addColumn<bool>("logarithmic");
    QTest::addColumn<QStringList>("labels");
    QTest::addRow("log") << true << QStringList{"20", "50", "100", "200", "500",
                                                "1k", "2k", "5k",  "10k", "20k"};
    QTest::addRow("linear") << false << QStringList{"0", "4k", "8k", "12k", "16k", "20k", "24k"};
}

void TestSpectrumDsp::frequencyLabels() {
    QFETCH(bool, logarithmic);
    QFETCH(QStringList, labels);
    QStringList drawn;
    // At 1500 columns each tick has room for its text, so the full list is expected; narrower
    // plots blank some labels.
    for (const FrequencyAxis::Tick& tick : FrequencyAxis(48000, logarithmic, 52, 1500).ticks())
        drawn << tick.label;
    QCOMPARE(drawn, labels);
}

void TestSpectrumDsp::narrowPlotsLabelFewerTicks() {
    // On this width 20 and 50 Hz lie about 39 pixels apart, too close for two labels, while 100 Hz
    // is about 68 pixels from 20 and has room.
    const QVector<FrequencyAxis::Tick> ticks = FrequencyAxis(48000, true, 52, 300).ticks();
    QCOMPARE(ticks.size(), 10); // every grid line is still drawn
    QCOMPARE(ticks.first().label, QString("20"));
    int labelled = 0;
    // Starts far to the left so that the first label passes the spacing check.
    int lastX = -1000;
    for (const FrequencyAxis::Tick& tick : ticks) {
        // A tick without room keeps its grid line and carries an empty label, so it must not count
        // as the last labelled position.
        if (tick.label.isEmpty())
            continue;
        QVERIFY(tick.x > lastX + 44);
        lastX = tick.x;
        ++labelled;
    }
    QVERIFY(labelled < 10);
    // Ticks above Nyquist are left out: at 22050 Hz the linear axis has no 24k.
    const QVector<FrequencyAxis::Tick> linear = FrequencyAxis(22050, false, 0, 1000).ticks();
    QCOMPARE(linear.size(), 7);
    QVERIFY(linear.last().frequency <= 11025);
    // The logarithmic series loses just its 20k tick, which lies above the Nyquist frequency of
    // 11025 Hz.
    QCOMPARE(FrequencyAxis(22050, true, 0, 1000).ticks().size(), 9); // up to 10k
}

// The sign has to be judged after rounding: -0.04 is a real negative but shows as zero at one
// decimal, while -0.05 rounds to -0.1 and keeps its minus. Qt Test stores the plain literals as
// QString, matching the column type.
void TestSpectrumDsp::numberTextHasNoNegativeZero_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::addRow("tiny negative") << -1e-7 << 1 << "0.0";
    QTest::addRow("negative zero") << -0.0 << 1 << "0.0";
    QTest::addRow("rounds to zero") << -0.04 << 1 << "0.0";
    QTest::addRow("no decimals") << -0.3 << 0 << "0";
    QTest::addRow("real negative") << -0.05 << 1 << "-0.1";
    QTest::addRow("negative") << -12.34 << 1 << "-12.3";
    QTest::addRow("positive") << 11.71875 << 1 << "11.7";
    QTest::addRow("two decimals") << 10.0 << 2 << "10.00";
}

void TestSpectrumDsp::numberTextHasNoNegativeZero() {
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(ScopeNumberText::fixed(value, decimals), text);
}

// Mid is half the sum and side half the difference, so opposite full-scale channels give 0 and 1.
// A sample that is not finite counts as zero: NaN with 0.5 in mid gives (0 + 0.5) / 2 = 0.25.
void TestSpectrumDsp::channelSelection_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<float>("left");
    QTest::addColumn<float>("right");
    QTest::addColumn<float>("expected");
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    QTest::addRow("left") << 0 << 0.25f << -0.5f << 0.25f;
    QTest::addRow("right") << 1 << 0.25f << -0.5f << -0.5f;
    QTest::addRow("mid of opposite") << 2 << 1.0f << -1.0f << 0.0f;
    QTest::addRow("side of opposite") << 3 << 1.0f << -1.0f << 1.0f;
    QTest::addRow("unknown code is left") << 9 << 0.25f << -0.5f << 0.25f;
    QTest::addRow("nan left in mid") << 2 << nan << 0.5f << 0.25f;
    QTest::addRow("inf right in side") << 3 << 0.5f << -inf << 0.25f;
    QTest::addRow("nan alone") << 0 << nan << 0.0f << 0.0f;
}

void TestSpectrumDsp::channelSelection() {
    QFETCH(int, code);
    QFETCH(float, left);
    QFETCH(float, right);
    QFETCH(float, expected);
    QCOMPARE(ChannelSelection::select(code, left, right), expected);
}

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// its generated code needs to see that declaration.
ONDAVOX_TEST_MAIN(TestSpectrumDsp)
#include "tst_spectrumdsp.moc"
