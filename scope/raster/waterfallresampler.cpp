/*
 * Keeps a copy of a ring of spectrum rows, with one history pixel picked per plot column and the
 * grid lines painted in. update() converts just the rows added since its last call, or the whole
 * ring when the source changes, and stores them at the history's own row indexes. drawRows() then
 * scales that copy vertically, newest row on top, so it needs the head that the last update() was
 * given.
 */
#include "scope/raster/waterfallresampler.h"

#include "scope/analysis/frequencyaxis.h"

#include <algorithm>
#include <cstring>

WaterfallResampler::WaterfallResampler(QRgb gridColour) : gridColour(gridColour) {}

bool WaterfallResampler::Source::operator==(const Source& other) const {
    return columns == other.columns && rows == other.rows && logarithmic == other.logarithmic &&
           fftSize == other.fftSize && sampleRate == other.sampleRate &&
           resetCount == other.resetCount;
}

void WaterfallResampler::setSource(const Source& source) {
    current = source;
    valid = true;
    image = QImage(source.columns, source.rows, QImage::Format_RGB32);
    // The column's position within the plot is all that matters to the
    // axis: its left edge is taken as 0.
    const FrequencyAxis axis(source.sampleRate, source.logarithmic, 0, source.columns);
    binOfColumn.resize(source.columns);
    for (int j = 0; j < source.columns; ++j)
        binOfColumn[j] = axis.binForX(j, source.fftSize);
    gridColumns.clear();
    for (const FrequencyAxis::Tick& tick : axis.ticks())
        gridColumns.push_back(tick.x);
}

void WaterfallResampler::update(const QImage& history, int head, int spectrumCount,
                                const Source& source) {
    int fresh = spectrumCount - resampledCount;
    // A count lower than last time means the history started over, so the whole ring is converted
    // again.
    if (!valid || source != current || fresh < 0) {
        setSource(source);
        fresh = source.rows;
    }
    resampledCount = spectrumCount;
    const int rows = source.rows;
    fresh = std::min(fresh, rows);
    if (fresh <= 0 || history.height() != rows)
        return;
    const int* bins = binOfColumn.constData();
    const int columns = source.columns;
    // The newest rows start at the head and run down (wrapping) from there.
    for (int i = 0; i < fresh; ++i) {
        // With 4 rows, head 3 and 2 fresh rows, this gives rows 3 and 0.
        const int row = (head + i) % rows;
        const QRgb* from = reinterpret_cast<const QRgb*>(history.constScanLine(row));
        QRgb* to = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int j = 0; j < columns; ++j)
            to[j] = from[bins[j]];
        for (int x : gridColumns)
            to[x] = gridColour;
    }
}

void WaterfallResampler::drawRows(QImage& target, const QPoint& origin, int height,
                                  int head) const {
    const int rows = image.height();
    if (rows == 0 || height <= 0)
        return;
    const size_t bytes = size_t(image.width()) * sizeof(QRgb);
    for (int y = 0; y < height; ++y) {
        // Samples at the middle of the target line: 100 rows in a height of 50 give ages 1, 3, up
        // to 99.
        const int age = std::min(rows - 1, int((y + 0.5) * rows / height));
        std::memcpy(reinterpret_cast<QRgb*>(target.scanLine(origin.y() + y)) + origin.x(),
                    image.constScanLine((age + head) % rows), bytes);
    }
}
