#include "scope/raster/oscilloscopelinerasterizer.h"

#include <algorithm>
#include <cmath>

namespace {

// Positions across a pixel column at which the stroke is sampled.
constexpr int subColumns = 4;

struct Interval {
    float low;
    float high;
};

// Vertical extent at x = left + u of the stroke of the segment from
// (left, y0) to (left + 1, y1): the band of half width h around it, cut
// square at both ends. Points of the band are P + t (Q - P) + s h n with
// t in [0, 1], s in [-1, 1] and n the unit normal; at a given x that is a
// range of s, over which y grows linearly.
bool segmentExtent(float y0, float y1, float u, float h, Interval& out) {
    const float d = y1 - y0;
    const float length = std::sqrt(1.0f + d * d);
    float sLow = -1.0f;
    float sHigh = 1.0f;
    if (std::fabs(d) < 1e-6f) {
        if (u < 0.0f || u > 1.0f)
            return false;
    } else {
        // x = u - s h d / length must keep t = u + s h d / length in [0, 1].
        const float k = h * d / length;
        float a = (0.0f - u) / k;
        float b = (1.0f - u) / k;
        if (a > b)
            std::swap(a, b);
        sLow = std::max(sLow, a);
        sHigh = std::min(sHigh, b);
        if (sLow > sHigh)
            return false;
    }
    const float centre = y0 + d * u;
    out.low = centre + h * length * sLow;
    out.high = centre + h * length * sHigh;
    return true;
}

float overlap(const Interval& span, float rowTop) {
    return std::max(0.0f, std::min(span.high, rowTop + 1.0f) - std::max(span.low, rowTop));
}

} // namespace

void OscilloscopeLineRasterizer::stroke(const QRect& area, const QPointF* points, int count,
                                        OscilloscopeTraceRuns& out, float penWidth) {
    out.reset(area.left(), std::max(0, area.width()));
    if (area.isEmpty() || count < 2)
        return;
    const int left = int(points[0].x());
    const float h = std::clamp(penWidth, 0.1f, 4.0f) * 0.5f;
    const int reach = int(std::ceil(h)); // columns a segment's band reaches beyond its ends
    const int firstColumn = std::max(area.left(), left - reach);
    const int lastColumn = std::min(area.right(), left + count - 1 + reach);
    for (int x = area.left(); x < firstColumn; ++x)
        out.endColumn();
    for (int x = firstColumn; x <= lastColumn; ++x) {
        Interval spans[subColumns];
        int spanCount = 0;
        for (int k = 0; k < subColumns; ++k) {
            const float sx = float(x) + (float(k) + 0.5f) / subColumns;
            bool any = false;
            Interval hull{0.0f, 0.0f};
            const int firstSegment = std::max(0, x - left - reach);
            const int lastSegment = std::min(count - 2, x - left + reach);
            for (int i = firstSegment; i <= lastSegment; ++i) {
                Interval e;
                if (!segmentExtent(float(points[i].y()), float(points[i + 1].y()),
                                   sx - float(left + i), h, e))
                    continue;
                // Neighbouring segments meet, so their extents at one x join up.
                hull = any ? Interval{std::min(hull.low, e.low), std::max(hull.high, e.high)} : e;
                any = true;
            }
            if (any)
                spans[spanCount++] = hull;
        }
        if (spanCount == 0) {
            out.endColumn();
            continue;
        }

        // Coverage is constant between the rows that hold an end of a span;
        // those rows get their exact share, the runs between them one level.
        int boundaries[2 * subColumns];
        int boundaryCount = 0;
        float lowest = spans[0].low, highest = spans[0].high;
        for (int k = 0; k < spanCount; ++k) {
            boundaries[boundaryCount++] = int(std::floor(spans[k].low));
            boundaries[boundaryCount++] = int(std::floor(spans[k].high));
            lowest = std::min(lowest, spans[k].low);
            highest = std::max(highest, spans[k].high);
        }
        std::sort(boundaries, boundaries + boundaryCount);
        const int top = std::max(area.top(), int(std::floor(lowest)));
        const int bottom = std::min(area.bottom(), int(std::floor(highest)));
        int next = 0;
        int y = top;
        while (y <= bottom) {
            while (next < boundaryCount && boundaries[next] < y)
                ++next;
            float share = 0.0f;
            int runEnd;
            if (next < boundaryCount && boundaries[next] == y) {
                for (int k = 0; k < spanCount; ++k)
                    share += overlap(spans[k], float(y));
                runEnd = y;
            } else {
                for (int k = 0; k < spanCount; ++k)
                    share +=
                        (spans[k].low <= float(y) && spans[k].high >= float(y + 1)) ? 1.0f : 0.0f;
                runEnd = std::min(bottom, next < boundaryCount ? boundaries[next] - 1 : bottom);
            }
            out.add(y, runEnd, std::min(256, int(share * (256.0f / subColumns) + 0.5f)));
            y = runEnd + 1;
        }
        out.endColumn();
    }
}
