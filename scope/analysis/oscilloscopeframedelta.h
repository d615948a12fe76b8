#pragma once

#include "scope/raster/oscilloscopebackdrop.h"
#include "scope/raster/oscilloscopetraceruns.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <vector>

// The oscilloscope's picture as it was last written to its target: for each
// device column, the spans of rows the traces lie on, each with the coverage
// every trace layer has there. The next frame can then be written as the
// pixels whose coverage changed instead of as a whole picture: a frame is
// millions of pixels, of which a new block of audio changes a small share,
// and putting the background back under every frame cost more than
// everything else the page does.
class OscilloscopeFrameDelta {
public:
    static constexpr int maximumLayers = 6;

    // Forgets the picture written last: the next write draws every pixel.
    void invalidate() { valid = false; }
    bool isValid() const { return valid; }

    // Writes the given part of background (all of it if null) with
    // layers[0 ... count - 1] over it (in that order and in the given
    // colours) onto target, background's pixel (x, y) at origin + (x, y).
    // With changesOnly, and when the previous write had the same origin,
    // part, background size and columns, only the pixels whose coverage
    // differs from it are written: the caller vouches that target still
    // holds that write's pixels and that background and colours are the
    // same.
    void write(QImage& target, const QPoint& origin, const QImage& background, const QRect& part,
               OscilloscopeTraceRuns* const* layers, const QRgb* colours, int count,
               bool changesOnly);

private:
    // Rows top ... bottom (inclusive) of one column with the same coverage:
    // 9 bits per layer, layer i at bit 9 i, 0 ... 256 each. Layers under a
    // solid one are left out, since they do not show.
    struct Span {
        int top;
        int bottom;
        quint64 coverage;
    };
    struct Layout {
        int left = 0;    // device column of the first column
        int columns = 0; // columns described
        QPoint origin;
        QRect part;
        QSize background;
        int count = 0;
        bool operator==(const Layout& other) const {
            return left == other.left && columns == other.columns && origin == other.origin &&
                   part == other.part && background == other.background && count == other.count;
        }
    };

    // The target's pixels as the background's coordinates reach them.
    struct Pixels {
        QRgb* bits; // background's (0, 0) on the target
        int stride;
        int firstRow; // background rows and columns that lie on the target
        int lastRow;
        int firstColumn;
        int endColumn;
    };

    static Layout layoutOf(OscilloscopeTraceRuns* const* layers, int count, const QPoint& origin,
                           const QRect& part, const QImage& background);
    void collectColumn(int x, OscilloscopeTraceRuns* const* layers, int count);
    void writeColumnChanges(const Pixels& pixels, int c, const QRgb* colours) const;
    void writeRows(const Pixels& pixels, int x, int top, int bottom, quint64 coverage,
                   const QRgb* colours) const;

    Layout layout;
    std::vector<Span> spans;
    std::vector<int> columnStart; // each column's first span; one more at the end
    std::vector<Span> previousSpans;
    std::vector<int> previousColumnStart;
    bool valid = false;
    OscilloscopeBackdrop backdrop;
};
