#pragma once

#include <QByteArray>
#include <QMargins>
#include <QRect>
#include <QSize>

// Where a top-level window goes on its screen: a window that does not lie
// inside the screen's available geometry (a first start on a small or scaled
// screen, a geometry saved on a larger screen or at a smaller scale) is shrunk
// to fit, no smaller than its minimum size, and centred; one that lies inside
// stays where it is. Rectangles are client areas; the frame is given as the
// margins around them.
class WindowPlacement {
public:
    // The frame margins recorded in a QWidget::saveGeometry() state (its frame
    // and normal geometry); null margins for an empty or unknown state.
    static QMargins savedFrameMargins(const QByteArray& savedGeometry);

    // The frame allowed for before a window's first show, when it is not yet
    // known: a title bar and borders as desktops draw them.
    static QMargins assumedFrame() { return {8, 32, 8, 8}; }

    static bool fits(const QRect& client, const QMargins& frame, const QRect& available);

    // The client area of the window fitted into available and centred there.
    static QRect fitted(const QRect& client, const QMargins& frame, const QRect& available,
                        const QSize& minimum);
};
