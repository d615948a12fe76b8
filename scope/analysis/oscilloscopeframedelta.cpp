/*
 * Draws stacked layers of per-column runs into an image and, where allowed, rewrites just the rows
 * whose coverage differs from the frame before. Each write reduces the layers to spans per column,
 * with the coverages of all layers packed into one 64-bit value, and keeps the previous spans for
 * comparison. With an unchanged layout both span lists are walked together; otherwise the whole
 * area is composed again. Only coverage and layout are compared, so changesOnly requires that the
 * target still holds the last frame and that colours and background pixels are the same.
 */
#include "scope/analysis/oscilloscopeframedelta.h"

#include <algorithm>
#include <climits>

namespace {

// Full coverage is 256, which does not fit in eight bits. Nine bits a layer leave room for seven
// layers in a quint64.
constexpr int coverageBits = 9;
constexpr quint64 coverageMask = (1u << coverageBits) - 1;

int layerCoverage(quint64 coverage, int layer) {
    return int((coverage >> (coverageBits * layer)) & coverageMask);
}

bool hasSolidLayer(quint64 coverage, int count) {
    for (int i = 0; i < count; ++i) {
        if (layerCoverage(coverage, i) >= 256)
            return true;
    }
    return false;
}

// The pixel a stack of coverages makes over under, each layer drawn as
// OscilloscopeTraceRuns::paintRows draws it.
QRgb stackOver(QRgb under, quint64 coverage, const QRgb* colours, int count) {
    // Layer 0 lies at the bottom: each later layer is blended over the result so far.
    for (int i = 0; i < count; ++i) {
        const int alpha = layerCoverage(coverage, i);
        if (alpha == 0)
            continue;
        const QRgb solid = colours[i] | 0xff000000u;
        under = alpha >= 256 ? solid : OscilloscopeTraceRuns::blend(under, solid, quint32(alpha));
    }
    return under;
}

} // namespace

void OscilloscopeFrameDelta::write(QImage& target, const QPoint& origin, const QImage& background,
                                   const QRect& part, OscilloscopeTraceRuns* const* layers,
                                   const QRgb* colours, int count, bool changesOnly) {
    // collectColumn keeps its run pointers in arrays of maximumLayers entries.
    count = std::clamp(count, 0, maximumLayers);
    const Layout now = layoutOf(layers, count, origin, part, background);
    // Must be decided before layout is overwritten. Spans are found by column number counted from
    // layout.left, so old and new columns pair up only while the layout stays the same.
    const bool delta = changesOnly && valid && now == layout;
    layout = now;
    // The last frame's spans become the previous ones, and the older buffers are reused. This
    // happens for full writes too, so that the next call can be a delta.
    std::swap(spans, previousSpans);
    std::swap(columnStart, previousColumnStart);
    spans.clear();
    // One entry more than there are columns: the spans of column c run from columnStart[c] up to,
    // not including, columnStart[c + 1].
    columnStart.assign(1, 0);
    columnStart.reserve(layout.columns + 1);
    for (int c = 0; c < layout.columns; ++c) {
        collectColumn(layout.left + c, layers, count);
        columnStart.push_back(int(spans.size()));
    }
    valid = true;
    if (!delta) {
        // Every pixel, band by band as the layers draw themselves.
        OscilloscopeTraceRuns::composeOnto(target, origin, background, layers, colours, count,
                                           layout.part);
        return;
    }
    backdrop.setImage(background);
    const int stride = target.bytesPerLine() / int(sizeof(QRgb));
    const QRect& drawn = layout.part;
    // The base pointer is moved to the origin, so rows and columns below count in layer
    // coordinates. The limits keep them inside both the drawn part and the target: with origin.y()
    // = -5 the first row is at least 5. The last row is inclusive, the end column exclusive.
    // Access as QRgb needs a target with 32 bits a pixel.
    const Pixels pixels{reinterpret_cast<QRgb*>(target.bits()) + origin.y() * stride + origin.x(),
                        stride,
                        std::max(drawn.top(), -origin.y()),
                        std::min(drawn.bottom() + 1, target.height() - origin.y()) - 1,
                        std::max(drawn.left(), -origin.x()),
                        std::min(drawn.right() + 1, target.width() - origin.x())};
    // Column by column: the changes are short runs scattered over the
    // height, with little to share between neighbouring columns.
    for (int c = 0; c < layout.columns; ++c)
        writeColumnChanges(pixels, c, colours);
}

OscilloscopeFrameDelta::Layout OscilloscopeFrameDelta::layoutOf(
    OscilloscopeTraceRuns* const* layers, int count, const QPoint& origin, const QRect& part,
    const QImage& background) {
    // If no layer has columns, first stays above end and the layout gets zero columns.
    int first = INT_MAX;
    int end = INT_MIN;
    for (int i = 0; i < count; ++i) {
        if (layers[i]->columnCount() <= 0)
            continue;
        first = std::min(first, layers[i]->firstColumn());
        end = std::max(end, layers[i]->firstColumn() + layers[i]->columnCount());
    }
    Layout result;
    result.left = first < end ? first : 0;
    result.columns = first < end ? end - first : 0;
    result.origin = origin;
    result.part = part.isNull() ? background.rect() : part.intersected(background.rect());
    result.background = background.size();
    result.count = count;
    return result;
}

void OscilloscopeFrameDelta::collectColumn(int x, OscilloscopeTraceRuns* const* layers,
                                           int count) {
    // The coverage of every layer is constant between the rows where one of
    // its runs starts or ends.
    using Run = OscilloscopeTraceRuns::Run;
    const Run* next[maximumLayers];
    const Run* end[maximumLayers];
    // Two entries a run, so room for 32 runs in a column over all layers.
    int boundaries[64];
    int boundaryCount = 0;
    for (int i = 0; i < count; ++i) {
        const int c = x - layers[i]->firstColumn();
        if (c < 0 || c >= layers[i]->columnCount()) {
            next[i] = end[i] = nullptr;
            continue;
        }
        next[i] = layers[i]->columnRuns(c);
        // The start of the next column's runs doubles as the end of this one's.
        end[i] = layers[i]->columnRuns(c + 1);
        for (const Run* r = next[i]; r != end[i] && boundaryCount + 2 <= 64; ++r) {
            boundaries[boundaryCount++] = r->top;
            // bottom is inclusive, so the coverage changes on the row after it.
            boundaries[boundaryCount++] = r->bottom + 1;
        }
    }
    std::sort(boundaries, boundaries + boundaryCount);
    const int* const last = std::unique(boundaries, boundaries + boundaryCount);
    const size_t firstSpan = spans.size();
    // Each pair of neighbouring boundaries encloses rows of constant coverage. Layer 0 on rows 2
    // to 9 and layer 1 on rows 4 to 5 give boundaries 2, 4, 6, 10 and so the intervals 2-3, 4-5
    // and 6-9.
    for (const int* b = boundaries; b + 1 < last; ++b) {
        const int top = b[0];
        quint64 coverage = 0;
        for (int i = 0; i < count; ++i) {
            // The run pointers only move forward, which relies on each column's runs being ordered
            // from top to bottom.
            while (next[i] != end[i] && next[i]->bottom < top)
                ++next[i];
            if (next[i] == end[i] || next[i]->top > top)
                continue;
            const quint64 alpha = quint64(next[i]->alpha);
            // A solid layer hides the ones under it.
            coverage = alpha >= 256 ? alpha << (coverageBits * i)
                                    : coverage | (alpha << (coverageBits * i));
        }
        // Gaps are not stored; writeColumnChanges takes rows outside the spans as coverage 0.
        if (coverage == 0)
            continue;
        // A run that starts or ends under a solid layer changes nothing visible, so the pieces on
        // either side are joined again.
        if (spans.size() > firstSpan && spans.back().bottom == top - 1 &&
            spans.back().coverage == coverage)
            spans.back().bottom = b[1] - 1;
        else
            spans.push_back(Span{top, b[1] - 1, coverage});
    }
}

void OscilloscopeFrameDelta::writeColumnChanges(const Pixels& pixels, int c,
                                                const QRgb* colours) const {
    const int x = layout.left + c;
    if (x < pixels.firstColumn || x >= pixels.endColumn)
        return;
    // Both columns as coverage over all rows (0 between spans), walked
    // together; the rows where they differ take the new coverage.
    const Span* before = previousSpans.data() + previousColumnStart[c];
    const Span* const beforeEnd = previousSpans.data() + previousColumnStart[c + 1];
    const Span* now = spans.data() + columnStart[c];
    const Span* const nowEnd = spans.data() + columnStart[c + 1];
    int y = INT_MAX;
    if (before != beforeEnd)
        y = before->top;
    if (now != nowEnd)
        y = std::min(y, now->top);
    while (before != beforeEnd || now != nowEnd) {
        const bool inBefore = before != beforeEnd && y >= before->top;
        const bool inNow = now != nowEnd && y >= now->top;
        // The last row up to which each side keeps its present state: the end of its span, or the
        // row before its next one. If equal coverage moves from rows 2-5 to 4-8, rows 2-3 are
        // cleared, 4-5 skipped and 6-8 written. A finished side gives INT_MAX and leaves the
        // choice to the other, which the loop condition keeps unfinished.
        const int beforeLast =
            before == beforeEnd ? INT_MAX : (inBefore ? before->bottom : before->top - 1);
        const int nowLast = now == nowEnd ? INT_MAX : (inNow ? now->bottom : now->top - 1);
        const int last = std::min(beforeLast, nowLast);
        const quint64 is = inNow ? now->coverage : 0;
        if ((inBefore ? before->coverage : 0) != is)
            writeRows(pixels, x, y, last, is, colours);
        y = last + 1;
        if (before != beforeEnd && before->bottom < y)
            ++before;
        if (now != nowEnd && now->bottom < y)
            ++now;
    }
}

void OscilloscopeFrameDelta::writeRows(const Pixels& pixels, int x, int top, int bottom,
                                       quint64 coverage, const QRgb* colours) const {
    top = std::max(top, pixels.firstRow);
    bottom = std::min(bottom, pixels.lastRow);
    if (top > bottom)
        return;
    const qptrdiff stride = pixels.stride;
    QRgb* p = pixels.bits + top * stride + x;
    const int count = layout.count;
    // Nothing covers these rows any more, so the background is put back over the old trace.
    if (coverage == 0) {
        for (int y = top; y <= bottom; ++y, p += stride)
            *p = backdrop.pixel(x, y);
    } else if (hasSolidLayer(coverage, count)) {
        // A solid layer hides whatever is below, so the starting colour 0 has no effect and one
        // result serves the whole run.
        const QRgb colour = stackOver(0, coverage, colours, count);
        for (int y = top; y <= bottom; ++y, p += stride)
            *p = colour;
    } else {
        // Blends over the backdrop, not over the target's pixel, which still contains the previous
        // frame's trace.
        for (int y = top; y <= bottom; ++y, p += stride)
            *p = stackOver(backdrop.pixel(x, y), coverage, colours, count);
    }
}
