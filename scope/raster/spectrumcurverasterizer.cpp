#include "scope/raster/spectrumcurverasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <QImage>

namespace {
// The source over the target at alpha / 255, red and blue in one multiply,
// green in another.
QRgb blend(QRgb source, QRgb target, uint alpha) {
    const uint rest = 255 - alpha;
    uint redBlue = (source & 0xff00ff) * alpha + (target & 0xff00ff) * rest + 0x800080;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff)) >> 8) & 0xff00ff;
    uint green = (source & 0xff00) * alpha + (target & 0xff00) * rest + 0x8000;
    green = ((green + ((green >> 8) & 0xff00)) >> 8) & 0xff00;
    return 0xff000000 | redBlue | green;
}

// floor() and ceil() without the library call each would be here.
int floorOf(float x) {
    const int i = int(x);
    return x < float(i) ? i - 1 : i;
}
int ceilOf(float x) {
    const int i = int(x);
    return x > float(i) ? i + 1 : i;
}
float wrap(float x, float period) {
    return x - period * float(floorOf(x / period));
}

float overlapOf(float a0, float a1, float b0, float b1) {
    return std::min(a1, b1) - std::max(a0, b0);
}
} // namespace

void SpectrumCurveRasterizer::setPolyline(const QPointF* polyline, int count, double width,
                                          Style lineStyle, const QRect& within) {
    bounds = within;
    coverageReady = false;
    half = width / 2.0;
    style = lineStyle;
    dashPeriod = 6.0 * width;
    dashOn = 4.0 * width;
    points.assign(polyline, polyline + std::max(0, count));
    arcs.resize(points.size());
    runs.clear();
    segments.clear();
    if (count < 2 || width <= 0.0) {
        points.clear();
        return;
    }
    double arc = 0.0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            // A plain square root: hypot's care against overflow costs
            // several times as much, per point and spectrum.
            const double dx = points[i].x() - points[i - 1].x();
            const double dy = points[i].y() - points[i - 1].y();
            arc += std::sqrt(dx * dx + dy * dy);
        }
        arcs[i] = arc;
        if (!runs.empty() && runs.back().x == points[i].x())
            runs.back().end = i + 1;
        else
            runs.push_back(Run{points[i].x(), i, i + 1});
    }
    prepareSegments();
}

void SpectrumCurveRasterizer::addRunPieces(const Run& run, double left, double right) {
    const double share = std::min(right, run.x + half) - std::max(left, run.x - half);
    if (share <= 0.0)
        return;
    const auto piece = [&](double low, double high) {
        return Piece{
            float(low - half), float(high + half), float(share), false, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    };
    // The run as a whole, from its lowest to its highest point; a lone point
    // is where the square caps of its two segments reach.
    double low = points[run.begin].y(), high = low;
    for (int i = run.begin + 1; i < run.end; ++i) {
        low = std::min(low, points[i].y());
        high = std::max(high, points[i].y());
    }
    Piece whole = piece(low, high);
    const double arc = arcs[run.begin];
    if (run.end - run.begin == 1) {
        whole.arcLow = float(arc - half);
        whole.arcHigh = float(arc + half);
    } else {
        // The dashes run on from the first point the way the run sets off.
        const double first = points[run.begin].y();
        const double direction = points[run.begin + 1].y() >= first ? 1.0 : -1.0;
        whole.arcAtZero = float(arc - first * direction);
        whole.arcPerRow = float(direction);
    }
    pieces.push_back(whole);
}

void SpectrumCurveRasterizer::prepareSegments() {
    // A segment crosses as many columns as its ends lie apart, a long one
    // low on the log axis many dozens: what does not depend on the column
    // is worked out once.
    for (size_t i = 0; i + 1 < runs.size(); ++i) {
        const int last = runs[i].end - 1;
        const QPointF& a = points[size_t(last)];
        const QPointF& b = points[size_t(runs[i + 1].begin)];
        Segment segment{last, runs[i + 1].begin, false, 0, 0, 0, 0};
        segment.slope = (b.y() - a.y()) / (b.x() - a.x());
        if (std::fabs(segment.slope) <= 1.0) {
            segment.stretch = std::sqrt(1.0 + segment.slope * segment.slope);
        } else {
            segment.steep = true;
            segment.inverse = 1.0 / segment.slope;
            segment.stretch = std::sqrt(1.0 + segment.inverse * segment.inverse);
            segment.perRow = (b.y() >= a.y() ? 1.0 : -1.0) * segment.stretch;
        }
        segments.push_back(segment);
    }
}

void SpectrumCurveRasterizer::addSegmentPiece(const Segment& segment, double left, double right) {
    const QPointF& a = points[size_t(segment.from)];
    const QPointF& b = points[size_t(segment.to)];
    const double arc = arcs[size_t(segment.from)];
    const double from = std::max(left, a.x()), to = std::min(right, b.x());
    if (to <= from)
        return;
    const double slope = segment.slope;
    if (!segment.steep) {
        const double stretch = segment.stretch;
        const double thickness = half * stretch;
        const double centre = a.y() + slope * ((from + to) / 2.0 - a.x());
        pieces.push_back(Piece{float(centre - thickness), float(centre + thickness),
                               float(to - from), false, 0, 0, 0, 0, 0, 0, 0,
                               float(arc + (from - a.x()) * stretch),
                               float(arc + (to - a.x()) * stretch)});
        return;
    }
    const double inverse = segment.inverse;
    const double halfWidth = half * segment.stretch;
    const double y0 = a.y() + slope * (from - halfWidth - a.x());
    const double y1 = a.y() + slope * (to + halfWidth - a.x());
    const double low = std::max(std::min(y0, y1), std::min(a.y(), b.y()));
    const double high = std::min(std::max(y0, y1), std::max(a.y(), b.y()));
    const double perRow = segment.perRow;
    pieces.push_back(Piece{float(low), float(high), 1.0f, true, float(a.x() - a.y() * inverse),
                           float(inverse), float(halfWidth), float(from), float(to),
                           float(arc - a.y() * perRow), float(perRow), 0, 0});
}

void SpectrumCurveRasterizer::collectPieces(double left, double right, int firstRun) {
    pieces.clear();
    const int runCount = int(runs.size());
    // The segment from the run before firstRun may still cross the column.
    for (int i = std::max(0, firstRun - 1); i < runCount; ++i) {
        const Run& run = runs[i];
        if (run.x - half >= right)
            break;
        addRunPieces(run, left, right);
        if (i + 1 < runCount)
            addSegmentPiece(segments[size_t(i)], left, right);
    }
}

namespace {
struct Dashes {
    float period;
    float on;
    float step; // arc length per row; zero: the same dashes on every row
    bool upwards;
    float phase;
    float constant;
    // The dashes' length in [0, x), x in [0, 2 period).
    float onBefore(float x) const {
        // Written without branches: which case a row falls in is as good as
        // random.
        return std::min(x, on) + std::max(0.0f, std::min(x - period, on));
    }
    // The next row's share in dashes; the phase moves on by a row.
    float advance() {
        const float next = phase + step;
        const float dash = (onBefore(next) - onBefore(phase)) / step;
        phase = next >= period ? next - period : next;
        return dash;
    }
    // The shares of count rows from the phase on, into out.
    void fill(float* out, int count) const {
        Dashes walk = *this;
        // When a whole number of rows makes a period, as along a vertical
        // run, the rows' dashes repeat and one period is worked out.
        const int rows = int(period / step + 0.5f);
        const bool repeats =
            rows >= 1 && rows < count && std::fabs(float(rows) * step - period) < 1e-4f * period;
        const int worked = repeats ? rows : count;
        for (int i = 0; i < worked; ++i)
            out[i] = walk.advance();
        for (int i = worked; i < count; ++i)
            out[i] = out[i - worked];
    }
};

// How much of row [row, row + 1] the piece's rows [low, high] hold.
float rowOverlap(const SpectrumCurveRasterizer::Piece& piece, int row) {
    const float top = float(row);
    return std::max(0.0f, std::min(1.0f, overlapOf(top, top + 1.0f, piece.low, piece.high)));
}

// A steep piece's coverage of rows [from, to], into clear.
template <bool Dashed>
void coverSteepRows(const SpectrumCurveRasterizer::Piece& piece, float* clear, int from, int to,
                    Dashes dashes) {
    for (int i = 0; i <= to - from; ++i) {
        const int row = Dashed && dashes.upwards ? to - i : from + i;
        const float centre = piece.centreAtZero + (float(row) + 0.5f) * piece.inverseSlope;
        const float share = std::max(0.0f, overlapOf(piece.from, piece.to, centre - piece.halfWidth,
                                                     centre + piece.halfWidth));
        const float cover = share * rowOverlap(piece, row);
        if (!Dashed) {
            clear[row] *= 1.0f - cover;
            continue;
        }
        const float dash = dashes.step > 0.0f ? dashes.advance() : dashes.constant;
        clear[row] = std::min(clear[row], 1.0f - cover * dash);
    }
}
// The dashes over rows [from, to] of the piece.
Dashes dashesOf(const SpectrumCurveRasterizer::Piece& piece, int from, int to, float period,
                float on) {
    // Along the rows the dash phase moves by |arcPerRow| a row; the rows are
    // walked the way the arc length grows.
    Dashes dashes{period, on, std::fabs(piece.arcPerRow), piece.arcPerRow < 0.0f, 0.0f, 1.0f};
    if (dashes.step > 0.0f) {
        const float start =
            piece.arcAtZero + (dashes.upwards ? to + 1.0f : float(from)) * piece.arcPerRow;
        dashes.phase = wrap(start, dashes.period);
    } else {
        const float low = wrap(piece.arcLow, dashes.period);
        const float length = std::min(piece.arcHigh - piece.arcLow, dashes.period);
        dashes.constant = length > 1e-6f
                              ? (dashes.onBefore(low + length) - dashes.onBefore(low)) / length
                              : (low < dashes.on ? 1.0f : 0.0f);
    }
    return dashes;
}

// alpha[i] = (1 - clear[i]) * 255 rounded, clear[i] in [0, 1]; four at a
// time where SSE2 is there, with the same single-precision steps and the
// same cut as one at a time.
void toAlpha(const float* clear, uchar* alpha, size_t count) {
    size_t i = 0;
#ifdef __SSE2__
    const __m128 one = _mm_set1_ps(1.0f), full = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
    for (; i + 4 <= count; i += 4) {
        const __m128 value =
            _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, _mm_loadu_ps(clear + i)), full), half);
        const __m128i words = _mm_packs_epi32(_mm_cvttps_epi32(value), _mm_setzero_si128());
        const int four = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(alpha + i, &four, 4);
    }
#endif
    for (; i < count; ++i)
        alpha[i] = uchar(int((1.0f - clear[i]) * 255.0f + 0.5f));
}
} // namespace

void SpectrumCurveRasterizer::addPiece(const Piece& piece, int firstRow, int lastRow) {
    const int from = std::max(firstRow, floorOf(piece.low));
    const int to = std::min(lastRow, ceilOf(piece.high) - 1);
    if (from > to)
        return;
    float* clear = clearance.data() - firstRow;
    if (!piece.steep) {
        addFlatPiece(piece, clear, from, to);
        return;
    }
    if (style == Style::Solid) {
        coverSteepRows<false>(piece, clear, from, to, Dashes{});
        return;
    }
    coverSteepRows<true>(piece, clear, from, to,
                          dashesOf(piece, from, to, float(dashPeriod), float(dashOn)));
}

void SpectrumCurveRasterizer::addFlatPiece(const Piece& piece, float* clear, int from, int to) {
    // The same share of every row inside, a part of a row at either end.
    const auto coverOf = [&](int row) { return piece.share * rowOverlap(piece, row); };
    if (style == Style::Solid) {
        clear[from] *= 1.0f - coverOf(from);
        if (to > from)
            clear[to] *= 1.0f - coverOf(to);
        const float keep = 1.0f - piece.share;
        for (int row = from + 1; row < to; ++row)
            clear[row] *= keep;
        return;
    }
    const Dashes dashes = dashesOf(piece, from, to, float(dashPeriod), float(dashOn));
    const int count = to - from + 1;
    rowDashes.resize(size_t(count));
    float* dash = rowDashes.data();
    if (dashes.step > 0.0f)
        dashes.fill(dash, count);
    else
        std::fill(dash, dash + count, dashes.constant);
    // Filled the way the arc length grows; dash[i] is then row from + i.
    if (dashes.upwards)
        std::reverse(dash, dash + count);
    const auto apply = [&](int row, float cover) {
        clear[row] = std::min(clear[row], 1.0f - cover * dash[row - from]);
    };
    apply(from, coverOf(from));
    if (to > from)
        apply(to, coverOf(to));
    for (int row = from + 1; row < to; ++row)
        apply(row, piece.share);
}

void SpectrumCurveRasterizer::computeCoverage() {
    coverageReady = true;
    columns.clear();
    alphas.clear();
    if (runs.empty() || bounds.isEmpty())
        return;
    coverageLeft = std::max(bounds.left(), int(std::floor(runs.front().x - half)));
    const int lastColumn = std::min(bounds.right(), int(std::ceil(runs.back().x + half)));
    // The first run whose widened x range reaches past the current column's
    // left edge.
    int firstRun =
        int(std::partition_point(runs.begin(), runs.end(),
                                 [&](const Run& run) { return run.x + half <= coverageLeft; }) -
            runs.begin());
    const int runCount = int(runs.size());
    for (int column = coverageLeft; column <= lastColumn; ++column) {
        columns.push_back(ColumnCoverage{0, -1, alphas.size()});
        while (firstRun < runCount && runs[firstRun].x + half <= column)
            ++firstRun;
        collectPieces(column, column + 1.0, firstRun);
        if (pieces.empty())
            continue;
        float low = pieces.front().low, high = pieces.front().high;
        for (const Piece& piece : pieces) {
            low = std::min(low, piece.low);
            high = std::max(high, piece.high);
        }
        const int firstRow = std::max(bounds.top(), floorOf(low));
        const int lastRow = std::min(bounds.bottom(), ceilOf(high) - 1);
        if (firstRow > lastRow)
            continue;
        clearance.assign(size_t(lastRow - firstRow + 1), 1.0f);
        for (const Piece& piece : pieces)
            addPiece(piece, firstRow, lastRow);
        columns.back().firstRow = firstRow;
        columns.back().lastRow = lastRow;
        // clear stays within [0, 1]: pieces only take from it.
        const size_t offset = alphas.size();
        alphas.resize(offset + clearance.size());
        uchar* alpha = alphas.data() + offset;
        const float* clear = clearance.data();
        toAlpha(clear, alpha, clearance.size());
    }
    // The rows each group of columns reaches, so that a wide, low part of a
    // region passes over the groups it misses without a look at their
    // columns.
    groups.assign((columns.size() + groupColumns - 1) / groupColumns, {INT_MAX, INT_MIN});
    for (size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].firstRow > columns[c].lastRow)
            continue;
        QPair<int, int>& group = groups[c / groupColumns];
        group.first = std::min(group.first, columns[c].firstRow);
        group.second = std::max(group.second, columns[c].lastRow);
    }
}

void SpectrumCurveRasterizer::draw(QImage& image, const QPoint& origin, const QRect& clip,
                                   QRgb colour) {
    if (!coverageReady)
        computeCoverage();
    const QRect area = clip & bounds;
    if (columns.empty() || area.isEmpty())
        return;
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int first = std::max(area.left(), coverageLeft) - coverageLeft;
    const int last = std::min(area.right(), coverageLeft + int(columns.size()) - 1) - coverageLeft;
    for (int c = first; c <= last; ++c) {
        const QPair<int, int>& group = groups[size_t(c / groupColumns)];
        if (group.first > area.bottom() || group.second < area.top()) {
            c = (c / groupColumns + 1) * groupColumns - 1;
            continue;
        }
        const ColumnCoverage& coverage = columns[size_t(c)];
        const int from = std::max(area.top(), coverage.firstRow);
        const int to = std::min(area.bottom(), coverage.lastRow);
        const uchar* alpha = alphas.data() + coverage.offset;
        // Without branches: alpha 0 leaves a pixel as it is, 255 gives the
        // colour, and which a row has is as good as random.
        uchar* pixel = bits + qsizetype(origin.y() + from) * stride +
                       qsizetype(origin.x() + coverageLeft + c) * 4;
        for (int row = from; row <= to; ++row, pixel += stride)
            *reinterpret_cast<QRgb*>(pixel) =
                blend(colour, *reinterpret_cast<QRgb*>(pixel), alpha[row - coverage.firstRow]);
    }
}
