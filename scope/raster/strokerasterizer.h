#pragma once

#include "scope/raster/strokecoveragemask.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QVector>
#include <vector>

// Antialiased wide polylines with round caps and joins, drawn straight into a
// premultiplied ARGB32 image. The vectorscope strokes thousands of long,
// crossing segments per refresh; Qt's general stroker turns such a trace into
// one huge self-intersecting outline and takes hundreds of milliseconds over
// it. Here every pixel within reach of a segment gets a coverage from its
// distance to the segment in a mask that keeps the highest value any
// segment of the line gave it (StrokeCoverageMask), and the covered pixels
// are blended into the image once.
class StrokeRasterizer {
public:
    enum class Blend { SourceOver, Plus };

    // One stroke of a layered line: its width in pixels and a factor on the
    // colour's alpha.
    struct Layer {
        double width;
        double alpha;
    };

    // Strokes points[0..count) as one shape and returns the pixels it
    // touched. A width below one pixel draws a one-pixel line at width times
    // the colour's alpha.
    QRect strokePolyline(QImage& image, const QPointF* points, int count, double width,
                         const QColor& colour, Blend blend);
    // Strokes the same line several times at once, each layer at its width
    // and alpha, all adding onto one another in a single pass: a pixel gets
    // the sum of the layers' coverages (at most the colour at full alpha).
    QRect strokeLayers(QImage& image, const QPointF* points, int count, const Layer* layers,
                       int layerCount, const QColor& colour, Blend blend);

    // Whether the coverage is worked out eight pixels at a time (with AVX2
    // and FMA) or four; for comparing the two.
    void setWideBlocks(bool on) { mask.setWideBlocks(on); }

    // Multiplies every pixel of rect in image by alpha / 255 (a black
    // DestinationIn fill), except that every byte above zero falls by one
    // at least: the faintest pixels would stay as they are under the
    // rounding, and a trail would never quite go. Returns whether any pixel
    // changed; an alpha above 254 changes nothing.
    static bool fade(QImage& image, const QRect& rect, int alpha);
    // How many fades by alpha bring any pixel to zero, after which a
    // further fade changes nothing (0 for an alpha above 254).
    static int fadesToRest(int alpha);

private:
    bool prepare(const QImage& image, const Layer* layers, int layerCount, const QColor& colour,
                 Blend blend);
    void compose();
    template <typename BlendPixel, typename BlendFour>
    void compose(BlendPixel blendPixel, BlendFour blendFour);

    // The layers' half widths plus half a pixel, and their alphas on the
    // mask's 0..255 (relative to the full-coverage source): a pixel at
    // distance d gets the sum of alpha * clamp(reach - d, 0, 1).
    std::vector<float> reaches;
    std::vector<float> alphas;
    StrokeCoverageMask mask;
    QRgb* pixels = nullptr;
    // Premultiplied source at full coverage.
    QRgb source = 0;
    Blend mode = Blend::SourceOver;
    int left = 0, right = -1, top = 0, bottom = -1;
};
