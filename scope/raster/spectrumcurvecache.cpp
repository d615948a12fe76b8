#include "scope/raster/spectrumcurvecache.h"

#include "scope/analysis/frequencyaxis.h"
#include "scope/analysis/spectrumanalysis.h"

#include <algorithm>
#include <climits>
#include <cmath>

bool SpectrumCurveCache::Frame::operator==(const Frame& other) const {
    return plot == other.plot && logarithmic == other.logarithmic && generation == other.generation;
}

bool SpectrumCurveCache::LevelsKey::operator==(const LevelsKey& other) const {
    return frame == other.frame && fftSize == other.fftSize && sampleRate == other.sampleRate &&
           floorDb == other.floorDb && ceilingDb == other.ceilingDb;
}

bool SpectrumCurveCache::ColumnsKey::operator==(const ColumnsKey& other) const {
    return left == other.left && width == other.width && fftSize == other.fftSize &&
           sampleRate == other.sampleRate && logarithmic == other.logarithmic;
}

SpectrumCurveCache::SpectrumCurveCache(const SpectrumAnalysis& analysis) : analysis(analysis) {}

SpectrumCurveCache::LevelsKey SpectrumCurveCache::levelsKeyOf(const Frame& frame) const {
    return LevelsKey{frame, analysis.fftSize(), analysis.sampleRate(), analysis.dbFloor(),
                     analysis.dbCeiling()};
}

void SpectrumCurveCache::updateColumns(const Frame& frame) {
    const int n = analysis.fftSize();
    const ColumnsKey key{frame.plot.left(), frame.plot.width(), n, analysis.sampleRate(),
                         frame.logarithmic};
    if (columnsValid && key == columnsKey)
        return;
    columnsKey = key;
    columnsValid = true;
    const FrequencyAxis axis(analysis.sampleRate(), frame.logarithmic, frame.plot.left(),
                             frame.plot.width());
    const double binWidth = double(analysis.sampleRate()) / n;
    binColumn.resize(n / 2 + 1);
    for (int k = 0; k <= n / 2; ++k)
        binColumn[k] = (frame.logarithmic && k * binWidth < 20.0) ? -1 : int(axis.curveX(k, n));
}

const QVector<QPointF>& SpectrumCurveCache::points(const Frame& frame, bool peaks) {
    Points& cache = peaks ? peakPoints : levelPoints;
    const LevelsKey key = levelsKeyOf(frame);
    if (cache.valid && cache.key == key)
        return cache.points;
    cache.key = key;
    cache.valid = true;
    updateColumns(frame);
    makePoints(peaks ? analysis.peakDb() : analysis.smoothedDb(), frame.plot, cache.points);
    return cache.points;
}

void SpectrumCurveCache::makePoints(const QVector<double>& levels, const QRect& plot,
                                    QVector<QPointF>& points) const {
    // Many bins share a pixel column at the top of the log axis and on wide
    // transforms. Of each run in one column only the first, lowest, highest
    // and last points change what is drawn; the rest would only make the
    // stroke slower.
    points.clear();
    const double ceilingDb = analysis.dbCeiling();
    const double range = ceilingDb - analysis.dbFloor();
    const int rows = plot.height() - 1;
    const int top = plot.top();
    const int count = std::min(levels.size(), binColumn.size());
    const int* column = binColumn.constData();
    const double* level = levels.constData();
    int runX = -1;
    int firstY = 0, lastY = 0, minY = 0, maxY = 0, minAt = 0, maxAt = 0;
    // The points are whole pixels: the last one is compared as integers,
    // not by QPointF's fuzzy comparison.
    int lastX = -1, lastPushedY = 0;
    points.reserve(4 * std::max(0, plot.width()));
    const auto push = [&](int x, int y) {
        if (x == lastX && y == lastPushedY)
            return;
        points.push_back(QPointF(x, y));
        lastX = x;
        lastPushedY = y;
    };
    const auto flush = [&] {
        if (runX < 0)
            return;
        push(runX, firstY);
        push(runX, minAt <= maxAt ? minY : maxY);
        push(runX, minAt <= maxAt ? maxY : minY);
        push(runX, lastY);
    };
    for (int k = 0; k < count; ++k) {
        const int x = column[k];
        if (x < 0)
            continue;
        // Levels lie within [floor, ceiling] but for a moment after the
        // range changes: a row at or below the top is rounded by a half
        // added before the cut, without a call to lround for every bin.
        const double row = (ceilingDb - level[k]) / range * rows;
        const int y = top + (row >= 0.0 ? int(row + 0.5) : int(std::lround(row)));
        if (x != runX) {
            flush();
            runX = x;
            firstY = lastY = minY = maxY = y;
            minAt = maxAt = k;
            continue;
        }
        lastY = y;
        if (y < minY) {
            minY = y;
            minAt = k;
        }
        if (y > maxY) {
            maxY = y;
            maxAt = k;
        }
    }
    flush();
}

QPair<int, int> SpectrumCurveCache::unite(const QPair<int, int>& a, const QPair<int, int>& b) {
    return {std::min(a.first, b.first), std::max(a.second, b.second)};
}

int SpectrumCurveCache::chunkCount(const QRect& plot) {
    return (plot.width() + chunkColumns - 1) / chunkColumns;
}

QRect SpectrumCurveCache::chunkRect(const QRect& plot, int chunk, const QPair<int, int>& rows) {
    if (rows.first > rows.second)
        return QRect();
    const int left = plot.left() + chunk % chunkCount(plot) * chunkColumns;
    const int right = std::min(plot.right(), left + chunkColumns - 1);
    return QRect(QPoint(left, rows.first), QPoint(right, rows.second));
}

const QVector<QPair<int, int>>& SpectrumCurveCache::chunkRows(const Frame& frame,
                                                              double lineWidth) {
    // The curve's chunks first, then the peak envelope's: apart, the two
    // thin bands repaint less than the tall one between them would.
    const LevelsKey key = levelsKeyOf(frame);
    const bool peakHold = analysis.peakHold();
    if (rowsCache.valid && rowsCache.key == key && rowsCache.lineWidth == lineWidth &&
        rowsCache.peakHold == peakHold)
        return rowsCache.rows;
    rowsCache.key = key;
    rowsCache.lineWidth = lineWidth;
    rowsCache.peakHold = peakHold;
    rowsCache.valid = true;
    const QRect& plot = frame.plot;
    const int chunks = chunkCount(plot);
    QVector<QPair<int, int>>& rows = rowsCache.rows;
    rows.fill({INT_MAX, INT_MIN}, 2 * chunks);
    // The antialiased edges and the dashes' caps reach a little beyond.
    const int reach = int(std::ceil(lineWidth / 2.0)) + 2;
    const auto chunkAt = [&](int x) {
        return std::clamp((x - plot.left()) / chunkColumns, 0, chunks - 1);
    };
    // The points lie on whole device pixels.
    const auto add = [&](const QVector<QPointF>& points, QPair<int, int>* chunkRows) {
        for (int i = 0; i < points.size(); ++i) {
            const QPoint a = points[i].toPoint();
            const QPoint b = points[std::min(i + 1, points.size() - 1)].toPoint();
            const QPair<int, int> span{std::max(plot.top(), std::min(a.y(), b.y()) - reach),
                                       std::min(plot.bottom(), std::max(a.y(), b.y()) + reach)};
            const int last = chunkAt(b.x() + reach);
            for (int chunk = chunkAt(std::max(plot.left(), a.x() - reach)); chunk <= last; ++chunk)
                chunkRows[chunk] = unite(chunkRows[chunk], span);
        }
    };
    add(points(frame, false), rows.data());
    if (peakHold)
        add(points(frame, true), rows.data() + chunks);
    return rows;
}
