#pragma once

#include "audio/core/channelselection.h"

#include <cmath>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QVector>

class StereoSampleRing;

// The vectorscope's geometry: which samples become points, how they are
// soft-clipped, placed in the plot square, thinned and joined into a path.
class LissajousTrace {
public:
    // Frames per channel the rings keep: max(4096, min(10 s, max(4 * points,
    // 2 s))); a rate of 0 or less means 48000 Hz.
    static int ringCapacity(int sampleRate, int points);
    // x / (1 + |x|): maps any value into (-1, 1), 1 to 0.5 and 3 to 0.75.
    static double softClip(double x) { return x / (1.0 + std::abs(x)); }
    // Plotted points per refresh, proportional to the widget's perimeter.
    static int pointBudget(const QSize& widgetSize);
    // Sample step that keeps n samples within the budget.
    static int sampleStep(int n, int budget);

    struct Settings {
        int points = 2048;
        int xSource = ChannelSelection::Right;
        int ySource = ChannelSelection::Left;
        double gainX = 1.0;
        double gainY = 1.0;
    };
    // Soft-clipped points of the newest samples; empty with fewer than 2.
    static void build(const StereoSampleRing& ring, const Settings& settings,
                      const QSize& widgetSize, QVector<QPointF>& trace);

    // The largest centred square inside area.
    static QRect centredSquare(const QRect& area);
    // The plot square of a widget: its rectangle shrunk by 8 on each side.
    static QRect plotSquare(const QRect& widgetRect) {
        return centredSquare(widgetRect.adjusted(8, 8, -8, -8));
    }
    // Pixel positions in square (y upwards), dropping every point closer than
    // minDistance (Manhattan) to the last one kept.
    static void map(const QVector<QPointF>& trace, const QRect& square, double minDistance,
                    QVector<QPointF>& pixels);

    // Bezier control points of the Catmull-Rom segment from p[i - 1] to
    // p[i], the neighbours clamped to the ends.
    static void catmullRomControls(const QPointF* p, int count, int i, QPointF& c1, QPointF& c2);
    // The line to stroke through count points: with smoothing and more than
    // 2 points the Catmull-Rom spline, flattened into straight pieces that
    // stay within about 0.4 pixel of it; otherwise the points themselves.
    // With scale device pixels per pixel, the pieces are made for the
    // pixels, not the device's: a line of the same look, not more pieces.
    static void strokeLine(const QPointF* p, int count, bool smooth, QVector<QPointF>& out,
                           double scale = 1.0);
    // Drops the points of line that lie within tolerance of the chord
    // joining their neighbours kept, so that runs of short, nearly straight
    // pieces become one piece of at most maxPieceLength pixels (times
    // scale); the ends stay.
    static void simplify(QVector<QPointF>& line, double tolerance, double scale = 1.0);

    // Overlapping ranges the coloured modes draw separately [first, last].
    struct Chunk {
        int first;
        int last;
    };
    static QVector<Chunk> chunks(int count);
};
