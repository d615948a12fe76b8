#pragma once

#include <QRgb>

// Colour scales of the waterfall, from the dB floor (t = 0) to the ceiling (t = 1).
class SpectrumPalette {
public:
    enum Scale { Viridis = 0, Fire = 1, Gray = 2 };

    // Colour of position t (clamped to 0 ... 1) on the given scale; any value
    // other than Fire or Gray is Viridis. Opaque.
    static QRgb colourAt(int scale, double t);
    // Colour of a level in dB between floor and ceiling (floor < ceiling).
    static QRgb colourForDb(int scale, double db, double floorDb, double ceilingDb);
};
