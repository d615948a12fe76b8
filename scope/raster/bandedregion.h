#pragma once

#include <QRegion>
#include <QVector>

// A region made of many rectangles that may overlap, built in one sweep.
// QRegion unites two regions at a time, each union walking both; a repaint
// of a few hundred small rectangles built so cost more than painting them.
class BandedRegion {
public:
    // The union of the rectangles (empty ones ignored).
    static QRegion unite(const QVector<QRect>& rects);
};
