#pragma once

#include <QPointF>
#include <QtGlobal>
#include <vector>

// The coverage of one stroked line, one byte per pixel of the picture it
// goes onto: each segment raises the cells within reach to its coverage,
// from the pixel's distance to the segment, so that joints and
// self-crossings count once, as in a single stroked path. Each row keeps
// the span of columns the line reached. The vectorscope's segments are
// short and many; each gets the same number of blocks of pixels per row
// (eight at a time where the processor has AVX2 and FMA, else four) and no
// branch within a row, so that the processor works on several rows at once.
class StrokeCoverageMask {
public:
    StrokeCoverageMask();

    // Sizes the mask to the picture; all cells zero.
    void resize(int width, int height);
    int width() const { return cellsWide; }
    int height() const { return cellsHigh; }

    // The layers of the next line: a pixel at distance d from it gets the
    // sum of alphas[k] * clamp(reaches[k] - d, 0, 1), at most 255.
    void setRamps(const float* reaches, const float* alphas, int count);

    void addSegment(const QPointF& a, const QPointF& b);

    // The rows the line reached since the last drain: visit(y, row's cells,
    // first, last) for each, which must leave the cells zero; then the mask
    // is empty again.
    template <typename Visit>
    void drain(Visit visit) {
        for (int y = top; y <= bottom; ++y) {
            const int first = spanFirst[size_t(y)];
            const int last = spanLast[size_t(y)];
            spanFirst[size_t(y)] = cellsWide;
            spanLast[size_t(y)] = -1;
            if (first <= last)
                visit(y, cells.data() + size_t(y) * size_t(cellsWide), first, last);
        }
        top = cellsHigh;
        bottom = -1;
    }

    // Whether this processor raises eight cells at a time; a mask may be
    // made to use the narrower blocks (for comparing the two).
    static bool wideBlocksAvailable();
    void setWideBlocks(bool on);

    // What the kernels work on.
    struct Ramps {
        float reach = 0.0f; // the widest layer's
        std::vector<float> reaches;
        std::vector<float> alphas;
        // reach * alpha: a layer's ramp is min(max(reach * alpha - d * alpha,
        // 0), alpha).
        std::vector<float> reachAlphas;
    };
    struct Rows {
        uchar* cells;
        int width;
        int height;
        int* first;
        int* last;
    };

private:
    void chooseKernel();

    // One cell per pixel, zero between lines, and some room past the last
    // row: the blocks of a box that ends at the picture's edge read and write
    // back cells beyond it.
    std::vector<uchar> cells;
    std::vector<int> spanFirst;
    std::vector<int> spanLast;
    int cellsWide = 0;
    int cellsHigh = 0;
    int top = 0;
    int bottom = -1;
    Ramps ramps;
    bool wide;
    // Adds a segment for the current ramps and block width; returns the
    // rows it reached (first > last: none).
    using AddSegment = void (*)(const Ramps&, const Rows&, const QPointF&, const QPointF&,
                                int& top, int& bottom);
    AddSegment add = nullptr;
};
