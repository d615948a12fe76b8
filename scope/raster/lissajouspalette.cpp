/*
 * Turns a point's place in the trace, or a mean movement, into a colour computed afresh on each
 * call, with no state kept.
 */
#include "scope/raster/lissajouspalette.h"

#include <QtGlobal>

QColor LissajousPalette::pointColor(int mode, int index, int count) {
    // The divisor is at least 1, so a single point gets t = 0 instead of 0 / 0.
    const double t = double(index) / qMax(1, count - 1);
    switch (mode) {
    case Time:
        return QColor::fromHslF((210.0 - 30.0 * t) / 360.0, 1.0, 0.2 + 0.35 * t, 0.15 + 0.85 * t);
    case Rainbow:
        return QColor::fromHslF(qMin(300.0 * t / 360.0, 1.0), 1.0, 0.5, 0.2 + 0.8 * t);
    default:
        return QColor::fromRgbF(0.0, 1.0, 1.0, 0.9);
    }
}

QColor LissajousPalette::velocityColor(double meanPixels) {
    // 5 pixels give v = 0.5 and so hue 120, green.
    const double v = qBound(0.0, meanPixels / 10.0, 1.0);
    QColor c = QColor::fromHsl(int((1.0 - v) * 240.0), 255, 128);
    c.setAlphaF(0.85);
    return c;
}

const char* LissajousPalette::modeName(int mode) {
    switch (mode) {
    case Time:
        return "Time";
    case Velocity:
        return "Velocity";
    case Rainbow:
        return "Rainbow";
    default:
        return "Cyan"; // as the colour combo names it
    }
}
