#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QVector>

namespace ondavox {

// Antialiased wide polylines with round caps and joins, drawn straight into a
// premultiplied ARGB32 image. The vectorscope strokes thousands of long,
// crossing segments per refresh; Qt's general stroker turns such a trace into
// one huge self-intersecting outline and takes hundreds of milliseconds over
// it. Here each segment is walked along its major axis and every pixel within
// reach gets a coverage from its distance to the segment. A per-pixel record
// of the coverage already applied by the current polyline tops a pixel up
// only when a later segment covers it more, so joints and self-crossings
// count once, as they do in a single stroked path.
class StrokeRasterizer {
public:
    enum class Blend { SourceOver, Plus };

    // Strokes points[0..count) as one shape and returns the pixels it
    // touched. A width below one pixel draws a one-pixel line at width times
    // the colour's alpha.
    QRect strokePolyline(QImage& image, const QPointF* points, int count, double width,
                         const QColor& colour, Blend blend);

    // Multiplies every pixel of rect in image by alpha / 255 (a black
    // DestinationIn fill).
    static void fade(QImage& image, const QRect& rect, int alpha);

private:
    void prepare(const QImage& image, const QColor& colour, Blend blend);
    void addCapsule(const QPointF& a, const QPointF& b, double radius);
    inline void raise(int index, uint coverage);

    // Per pixel the polyline stamp (high byte) and the coverage that polyline
    // has applied (low byte); a stale stamp means nothing applied yet.
    QVector<quint16> applied;
    quint16 stamp = 0;
    quint16* appliedData = nullptr;
    int maskWidth = 0;
    int maskHeight = 0;
    QRgb* pixels = nullptr;
    uint sa = 0, sr = 0, sg = 0, sb = 0;
    Blend mode = Blend::SourceOver;
    int left = 0, right = -1, top = 0, bottom = -1;
};

} // namespace ondavox
