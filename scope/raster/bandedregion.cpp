#include "scope/raster/bandedregion.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

QRegion BandedRegion::unite(const QVector<QRect>& input) {
    std::vector<QRect> rects;
    rects.reserve(size_t(input.size()));
    for (const QRect& rect : input) {
        if (!rect.isEmpty())
            rects.push_back(rect.normalized());
    }
    if (rects.empty())
        return QRegion();
    // Bands between consecutive top and bottom edges: within one, every
    // rectangle covers all of it or none of it.
    std::vector<int> edges;
    edges.reserve(2 * rects.size());
    for (const QRect& rect : rects) {
        edges.push_back(rect.top());
        edges.push_back(rect.bottom() + 1);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::sort(rects.begin(), rects.end(),
              [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    // QRegion's own form: bands top to bottom, within a band disjoint
    // spans left to right that do not touch, equal neighbouring bands
    // joined.
    std::vector<QRect> out;
    std::vector<std::pair<int, int>> spans, previous;
    size_t previousStart = 0;
    int previousEnd = INT_MIN; // the row after the previous band
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const int top = edges[i], end = edges[i + 1];
        spans.clear();
        for (const QRect& rect : rects) {
            if (rect.top() > top || rect.bottom() + 1 < end)
                continue;
            if (!spans.empty() && rect.left() <= spans.back().second + 1)
                spans.back().second = std::max(spans.back().second, rect.right());
            else
                spans.emplace_back(rect.left(), rect.right());
        }
        if (spans.empty())
            continue;
        if (previousEnd == top && spans == previous) {
            for (size_t j = previousStart; j < out.size(); ++j)
                out[j].setBottom(end - 1);
        } else {
            previousStart = out.size();
            for (const auto& span : spans)
                out.emplace_back(QPoint(span.first, top), QPoint(span.second, end - 1));
            previous.swap(spans);
        }
        previousEnd = end;
    }
    QRegion region;
    region.setRects(out.data(), int(out.size()));
    return region;
}
