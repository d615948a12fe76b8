#pragma once

#include "scope/raster/oscilloscopetraceruns.h"

#include <QPointF>
#include <QRect>
#include <QVector>

// Antialiased stroke of the oscilloscope's line trace, turned into coverage
// runs per pixel column. The trace has one point per pixel column (x = left + i),
// which lets each column be covered from the three segments that can reach
// it: the stroke's vertical extent is taken at a few positions across the
// column and turned into coverage, solid runs filled without blending.
// Qt's stroker does the same job with one polygon per segment and is tens of
// times slower on a noisy trace, whose segments span hundreds of rows each.
class OscilloscopeLineRasterizer {
public:
    // Strokes the polyline through points[0 ... count - 1], whose x must be
    // points[0].x() + i with an integral points[0].x(), with a pen of the
    // given width (at most 4) and flat ends, clipped to clip and the image.
    static void stroke(const QRect& clip, const QPointF* points, int count,
                       OscilloscopeTraceRuns& out, float penWidth = 2.0f);
};
