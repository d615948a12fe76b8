#include "scope/raster/spectrumpalette.h"

#include <algorithm>
#include <cmath>

namespace {

int channel(double value) {
    // Every value here is at least 0: a half added before the cut rounds it
    // as lround would, without a library call for each channel of each bin.
    return std::clamp(int(value + 0.5), 0, 255);
}

QRgb viridis(double t) {
    // Starts at black rather than the map's usual violet, so that silence
    // disappears into the background.
    static const int stops[5][3] = {
        {0, 0, 0}, {68, 55, 126}, {49, 104, 142}, {53, 183, 121}, {253, 231, 37}};
    const double p = 4.0 * t;
    const int i = std::min(int(p), 3);
    const double f = p - i;
    int rgb[3];
    for (int c = 0; c < 3; ++c)
        rgb[c] = channel(stops[i][c] * (1.0 - f) + stops[i + 1][c] * f);
    return qRgb(rgb[0], rgb[1], rgb[2]);
}

QRgb fire(double t) {
    const double u = 3.0 * t;
    return qRgb(channel(255.0 * std::min(u, 1.0)), channel(255.0 * std::clamp(u - 1.0, 0.0, 1.0)),
                channel(255.0 * std::clamp(u - 2.0, 0.0, 1.0)));
}

} // namespace

QRgb SpectrumPalette::colourAt(int scale, double t) {
    t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
    switch (scale) {
    case Gray: {
        const int g = channel(255.0 * t);
        return qRgb(g, g, g);
    }
    case Fire:
        return fire(t);
    default:
        return viridis(t);
    }
}

QRgb SpectrumPalette::colourForDb(int scale, double db, double floorDb, double ceilingDb) {
    return colourAt(scale, (db - floorDb) / (ceilingDb - floorDb));
}
