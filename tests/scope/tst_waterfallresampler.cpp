// The waterfall history resampled to a plot's columns: a change of anything
// the rows were resampled for resamples every row, and otherwise only the
// new rows are; the grid's columns and the rows' order on the plot.

#include "scope/analysis/frequencyaxis.h"
#include "scope/raster/waterfallresampler.h"
#include "tests/support/testenvironment.h"

#include <QTest>

Q_DECLARE_METATYPE(WaterfallResampler::Source)

namespace {

constexpr QRgb grid = 0xff303941;

// A history whose every pixel tells its bin, its row and the version.
QImage historyOf(int fftSize, int rows, int version) {
    QImage image(fftSize / 2 + 1, rows, QImage::Format_RGB32);
    for (int row = 0; row < rows; ++row)
        for (int bin = 0; bin <= fftSize / 2; ++bin)
            image.setPixel(bin, row, qRgb(bin & 0xff, (bin >> 8) * 16 + row, version));
    return image;
}

// The rows as resampled from scratch: the nearest bin of each column's
// frequency, the grid's columns in the grid's colour.
QImage expectedOf(const QImage& history, const WaterfallResampler::Source& source) {
    const FrequencyAxis axis(source.sampleRate, source.logarithmic, 0, source.columns);
    QImage image(source.columns, source.rows, QImage::Format_RGB32);
    for (int row = 0; row < source.rows; ++row)
        for (int x = 0; x < source.columns; ++x)
            image.setPixel(x, row, history.pixel(axis.binForX(x, source.fftSize), row));
    for (const FrequencyAxis::Tick& tick : axis.ticks())
        for (int row = 0; row < source.rows; ++row)
            image.setPixel(tick.x, row, grid);
    return image;
}

} // namespace

class TestWaterfallResampler : public QObject {
    Q_OBJECT

private slots:
    void changedSourceResamplesEveryRow_data();
    void changedSourceResamplesEveryRow();
    void rowsRunNewestFirstDownThePlot();
};

void TestWaterfallResampler::changedSourceResamplesEveryRow_data() {
    QTest::addColumn<WaterfallResampler::Source>("changed");
    QTest::addColumn<bool>("resampled");
    const WaterfallResampler::Source base{300, 12, true, 1024, 48000, 1};
    WaterfallResampler::Source s = base;
    QTest::addRow("nothing") << s << false;
    s = base;
    s.columns = 317;
    QTest::addRow("columns") << s << true;
    s = base;
    s.rows = 20;
    QTest::addRow("rows") << s << true;
    s = base;
    s.logarithmic = false;
    QTest::addRow("axis") << s << true;
    s = base;
    s.fftSize = 2048;
    QTest::addRow("fft size") << s << true;
    s = base;
    s.sampleRate = 44100;
    QTest::addRow("sample rate") << s << true;
    s = base;
    s.resetCount = 2;
    QTest::addRow("history cleared") << s << true;
}

void TestWaterfallResampler::changedSourceResamplesEveryRow() {
    QFETCH(WaterfallResampler::Source, changed);
    QFETCH(bool, resampled);
    const WaterfallResampler::Source base{300, 12, true, 1024, 48000, 1};
    WaterfallResampler resampler(grid);
    const QImage first = historyOf(base.fftSize, base.rows, 1);
    resampler.update(first, 0, base.rows, base);
    QCOMPARE(resampler.resampled(), expectedOf(first, base));
    // Every pixel of the history changes, but no spectrum was added.
    const QImage second = historyOf(changed.fftSize, changed.rows, 2);
    resampler.update(second, 0, base.rows, changed);
    QCOMPARE(resampler.resampled(),
             resampled ? expectedOf(second, changed) : expectedOf(first, base));
    if (resampled)
        return;
    // Two new spectra: only their rows (the head and the one below) are
    // resampled again.
    resampler.update(second, 10, base.rows + 2, base);
    QImage expected = expectedOf(first, base);
    const QImage fresh = expectedOf(second, base);
    for (int row : {10, 11})
        for (int x = 0; x < base.columns; ++x)
            expected.setPixel(x, row, fresh.pixel(x, row));
    QCOMPARE(resampler.resampled(), expected);
}

void TestWaterfallResampler::rowsRunNewestFirstDownThePlot() {
    const WaterfallResampler::Source source{64, 10, false, 1024, 48000, 1};
    WaterfallResampler resampler(grid);
    resampler.update(historyOf(source.fftSize, source.rows, 1), 7, source.rows, source);
    // Twice as many plot rows as history rows, drawn at an offset.
    QImage target(80, 25, QImage::Format_RGB32);
    target.fill(Qt::white);
    resampler.drawRows(target, QPoint(3, 2), 20, 7);
    for (int y = 0; y < 20; ++y) {
        const int row = (7 + y / 2) % source.rows; // the newest, row 7, on top
        for (int x = 0; x < source.columns; ++x)
            QCOMPARE(target.pixel(3 + x, 2 + y), resampler.resampled().pixel(x, row));
    }
    QCOMPARE(target.pixel(2, 5), qRgb(255, 255, 255));
    QCOMPARE(target.pixel(3 + source.columns, 5), qRgb(255, 255, 255));
    QCOMPARE(target.pixel(5, 1), qRgb(255, 255, 255));
    QCOMPARE(target.pixel(5, 22), qRgb(255, 255, 255));
}

ONDAVOX_TEST_MAIN(TestWaterfallResampler)
#include "tst_waterfallresampler.moc"
