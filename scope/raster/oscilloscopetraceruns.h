#pragma once

#include <climits>
#include <QImage>
#include <QVector>

// A trace as vertical runs of pixels per column, each with one coverage
// (256 = solid), ready to be written into an RGB32 image a band of rows at a
// time. Drawing by bands keeps the rows being written in cache; drawing a
// tall trace column by column touches a new cache line and memory page at
// every pixel.
class OscilloscopeTraceRuns {
public:
    struct Run {
        int top;
        int bottom; // inclusive
        int alpha;  // 1 ... 256
    };

    // Starts an empty trace over the columns left ... left + columns - 1.
    void reset(int left, int columns);
    // Adds a run to the column being built; columns are built in order with
    // endColumn() after each.
    void add(int top, int bottom, int alpha);
    void endColumn();

    int top() const { return lowest; }
    int bottom() const { return highest; }
    bool isEmpty() const { return runs.isEmpty(); }
    // The columns built so far: column c lies at x = firstColumn() + c and
    // holds the runs columnRuns(c) ... columnRuns(c + 1) - 1, top down.
    int firstColumn() const { return left; }
    int columnCount() const { return int(columnStart.size()) - 1; }
    const Run* columnRuns(int c) const { return runs.constData() + columnStart[c]; }

    // over drawn with coverage alpha256 (1 ... 256) on an opaque pixel.
    static QRgb blend(QRgb under, QRgb over, quint32 alpha256) {
        const quint32 inverse = 256 - alpha256;
        const quint32 rb =
            (((over & 0xff00ff) * alpha256 + (under & 0xff00ff) * inverse) >> 8) & 0xff00ff;
        const quint32 g =
            (((over & 0xff00) * alpha256 + (under & 0xff00) * inverse) >> 8) & 0xff00;
        return 0xff000000u | rb | g;
    }

    // Writes the runs' pixels that fall in rows top ... bottom. Bands are
    // painted top down after beginBands(), each below the previous one.
    void beginBands();
    // The runs' pixel (x, y) goes to the image's (x, y) + origin; only the
    // columns firstX ... endX - 1 are written.
    void paintRows(QImage& image, int top, int bottom, QRgb colour,
                   const QPoint& origin = QPoint(0, 0), int firstX = INT_MIN,
                   int endX = INT_MAX);

    // Draws layers[0 ... count - 1] over frame in that order, band by band,
    // after putting back the rows dirtyTop ... dirtyBottom the previous
    // layers drew on from background (frame's pixel (x, y) is background's
    // (x, y) + offset). The rows drawn on now are left in dirtyTop ... dirtyBottom.
    static void compose(QImage& frame, const QImage& background, const QPoint& offset,
                        OscilloscopeTraceRuns* const* layers, const QRgb* colours, int count,
                        int& dirtyTop, int& dirtyBottom);
    // Draws background with the layers over it onto target at origin, band
    // by band: one pass over the pixels instead of a composed frame and a
    // copy of it. Only the part of background given (all of it if null) is
    // drawn.
    static void composeOnto(QImage& target, const QPoint& origin, const QImage& background,
                            OscilloscopeTraceRuns* const* layers, const QRgb* colours, int count,
                            const QRect& part = QRect());
private:
    int left = 0;
    QVector<int> columnStart; // index of each column's first run; one more at the end
    QVector<Run> runs;        // top down within each column
    QVector<int> cursor;      // each column's first run not finished by the bands so far
    int lowest = 0;
    int highest = -1;
};
