/*
 * Collects coverage runs column by column and writes them into 32-bit pixels in horizontal bands.
 * A trace is built with reset(), then add() and endColumn() for each column. Painting starts with
 * beginBands(); each paintRows() call then resumes a column at the run its cursor holds, which is
 * why bands must go downwards. compose() and composeOnto() drive this for a stack of layers,
 * putting down a band's background just before the layers blend over it.
 */
#include "scope/raster/oscilloscopetraceruns.h"

#include <algorithm>
#include <cstring>

void OscilloscopeTraceRuns::reset(int newLeft, int columns) {
    left = newLeft;
    runs.clear();
    columnStart.clear();
    columnStart.reserve(columns + 1);
    columnStart.push_back(0);
    // 0 and -1 form an empty range until add() sets both; lowest is the smallest row number, so
    // the topmost row.
    lowest = 0;
    highest = -1;
}

void OscilloscopeTraceRuns::add(int top, int bottom, int alpha) {
    if (bottom < top || alpha <= 0)
        return;
    if (runs.isEmpty() || top < lowest)
        lowest = top;
    if (runs.isEmpty() || bottom > highest)
        highest = bottom;
    // Runs must arrive top down within a column, since paintRows() stops at the first one that
    // starts below its band.
    runs.push_back(Run{top, bottom, std::min(alpha, 256)});
}

void OscilloscopeTraceRuns::endColumn() {
    // The end of this column is the start of the next, so a column without runs leaves two equal
    // entries.
    columnStart.push_back(runs.size());
}

void OscilloscopeTraceRuns::beginBands() {
    cursor = columnStart;
}

void OscilloscopeTraceRuns::paintRows(QImage& image, int top, int bottom, QRgb colour,
                                      const QPoint& origin, int firstX, int endX) {
    // Rows count in trace coordinates; the limits keep row + origin.y() inside the image.
    top = std::max(top, -origin.y());
    bottom = std::min(bottom, image.height() - 1 - origin.y());
    if (top > bottom || runs.isEmpty() || bottom < lowest || top > highest)
        return;
    const int stride = image.bytesPerLine() / int(sizeof(QRgb));
    QRgb* bits = reinterpret_cast<QRgb*>(image.bits()) + origin.y() * stride + origin.x();
    const QRgb solid = colour | 0xff000000u;
    // Columns count from left, so the image's edge and endX are shifted by it, in 64 bits because
    // INT_MAX minus a negative left would overflow an int. Without beginBands() the cursor is
    // empty and nothing is painted.
    const int columns =
        std::min({int(columnStart.size()) - 1, int(cursor.size()) - 1,
                  image.width() - left - origin.x(), int(std::min<qint64>(INT_MAX, qint64(endX) - left))});
    const Run* all = runs.constData();
    const int firstColumn =
        std::max({0, -left - origin.x(), int(std::max<qint64>(INT_MIN, qint64(firstX) - left))});
    for (int c = firstColumn; c < columns; ++c) {
        QRgb* column = bits + left + c;
        const int end = columnStart[c + 1];
        int r = cursor[c];
        for (; r < end && all[r].top <= bottom; ++r) {
            const Run& run = all[r];
            // A run wholly above the band gets from > to, writes nothing and is passed over.
            const int from = std::max(run.top, top);
            const int to = std::min(run.bottom, bottom);
            QRgb* p = column + from * stride;
            if (run.alpha >= 256) {
                for (int y = from; y <= to; ++y, p += stride)
                    *p = solid;
            } else {
                for (int y = from; y <= to; ++y, p += stride)
                    *p = blend(*p, solid, quint32(run.alpha));
            }
            if (run.bottom > bottom)
                break; // continues in the next band
        }
        // A run of rows 10 to 50 is painted to row 31 by a band ending there; the cursor stays on
        // it, and the next band goes on from row 32.
        cursor[c] = r;
    }
}

void OscilloscopeTraceRuns::compose(QImage& frame, const QImage& background, const QPoint& offset,
                                    OscilloscopeTraceRuns* const* layers, const QRgb* colours,
                                    int count, int& dirtyTop, int& dirtyBottom) {
    // If all layers are empty this inverted range is handed back, and the next call has no rows to
    // restore.
    int top = frame.height();
    int bottom = -1;
    for (int i = 0; i < count; ++i) {
        if (layers[i]->isEmpty())
            continue;
        top = std::min(top, layers[i]->top());
        bottom = std::max(bottom, layers[i]->bottom());
    }
    // Covers the old rows to restore and the new ones to draw: old 10 to 20 and new 15 to 40 give
    // 10 to 40.
    const int from = std::max(0, std::min(top, dirtyTop));
    const int to = std::min(frame.height() - 1, std::max(bottom, dirtyBottom));
    for (int i = 0; i < count; ++i)
        layers[i]->beginBands();
    // Bands of rows small enough to stay in cache while every layer writes them.
    constexpr int bandRows = 32;
    const size_t bytes = size_t(frame.width()) * sizeof(QRgb);
    for (int bandTop = from; bandTop <= to; bandTop += bandRows) {
        const int bandBottom = std::min(to, bandTop + bandRows - 1);
        // Rows outside the dirty range are not copied, so they must already hold the background.
        for (int y = std::max(bandTop, dirtyTop); y <= std::min(bandBottom, dirtyBottom); ++y)
            std::memcpy(frame.scanLine(y),
                        reinterpret_cast<const QRgb*>(background.constScanLine(y + offset.y())) +
                            offset.x(),
                        bytes);
        for (int i = 0; i < count; ++i)
            layers[i]->paintRows(frame, bandTop, bandBottom, colours[i]);
    }
    dirtyTop = top;
    dirtyBottom = bottom;
}

void OscilloscopeTraceRuns::composeOnto(QImage& target, const QPoint& origin,
                                        const QImage& background,
                                        OscilloscopeTraceRuns* const* layers, const QRgb* colours,
                                        int count, const QRect& part) {
    for (int i = 0; i < count; ++i)
        layers[i]->beginBands();
    constexpr int bandRows = 32;
    const QRect drawn = part.isNull() ? background.rect() : part.intersected(background.rect());
    // Rows and columns count in the background's coordinates, which the layers share; x1 is
    // exclusive, to is inclusive.
    const int from = std::max(drawn.top(), -origin.y());
    const int to = std::min(drawn.bottom() + 1, target.height() - origin.y()) - 1;
    const int x0 = std::max(drawn.left(), -origin.x());
    const int x1 = std::min(drawn.right() + 1, target.width() - origin.x());
    if (x1 <= x0)
        return;
    const size_t bytes = size_t(x1 - x0) * sizeof(QRgb);
    for (int bandTop = from; bandTop <= to; bandTop += bandRows) {
        const int bandBottom = std::min(to, bandTop + bandRows - 1);
        for (int y = bandTop; y <= bandBottom; ++y)
            std::memcpy(reinterpret_cast<QRgb*>(target.scanLine(y + origin.y())) + x0 + origin.x(),
                        reinterpret_cast<const QRgb*>(background.constScanLine(y)) + x0, bytes);
        // The layers are held to the columns just copied; beyond them they would blend over pixels
        // not restored.
        for (int i = 0; i < count; ++i)
            layers[i]->paintRows(target, bandTop, bandBottom, colours[i], origin, x0, x1);
    }
}
