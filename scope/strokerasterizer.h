#pragma once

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
// distance to the segment, four pixels at a time along the rows of the band
// around the segment (its bounding box for a nearly level one). Coverage goes
// into an 8-bit mask that keeps the highest value any segment of the line
// gave a pixel, so joints and self-crossings count once, as they do in a
// single stroked path; each row keeps the span of columns the line reached,
// and the covered pixels of those spans are blended into the image once.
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

    // Multiplies every pixel of rect in image by alpha / 255 (a black
    // DestinationIn fill); returns whether any pixel changed (the faintest
    // ones stay as they are once the rounding keeps them).
    static bool fade(QImage& image, const QRect& rect, int alpha);
    // How many fades by alpha bring any pixel to rest, where a further fade
    // changes nothing (0 for an alpha above 254, which does not fade).
    static int fadesToRest(int alpha);

private:
    bool prepare(const QImage& image, const Layer* layers, int layerCount, const QColor& colour,
                 Blend blend);
    // Adds the segment's coverage to the mask, row by row over the span of
    // each row that can be within reach.
    void addSegment(const QPointF& a, const QPointF& b);
    void compose();
    template <typename BlendPixel, typename BlendFour>
    void compose(BlendPixel blendPixel, BlendFour blendFour);

    // The layers' half widths plus half a pixel, and their alphas on the
    // mask's 0..255 (relative to the full-coverage source): a pixel at
    // distance d gets the sum of alpha * clamp(reach - d, 0, 1).
    std::vector<float> reaches;
    std::vector<float> alphas;
    float reach = 0.0f; // the widest layer's

    // Highest coverage of the current line per pixel; zero between lines.
    std::vector<uchar> mask;
    // Per row, the columns the current line's segments reached; empty
    // (first past last) between lines.
    std::vector<int> rowFirst;
    std::vector<int> rowLast;
    int maskWidth = 0;
    int maskHeight = 0;
    QRgb* pixels = nullptr;
    // Premultiplied source at full coverage.
    QRgb source = 0;
    Blend mode = Blend::SourceOver;
    int left = 0, right = -1, top = 0, bottom = -1;
};
