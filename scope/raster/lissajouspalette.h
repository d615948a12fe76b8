#pragma once

#include <QColor>

// Colours of the vectorscope trace.
class LissajousPalette {
public:
    enum Mode { Cyan = 0, Time = 1, Velocity = 2, Rainbow = 3 };

    // Colour of point index of count in the given mode. Velocity has no
    // per-point colour and uses the cyan one where a single colour is needed.
    static QColor pointColor(int mode, int index, int count);
    // Velocity colour for a mean movement in pixels per point: blue when
    // slow, red from 10 pixels on.
    static QColor velocityColor(double meanPixels);
    // Name the info line shows for a mode.
    static const char* modeName(int mode);
};
