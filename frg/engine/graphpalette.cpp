/*
 * Chooses the colours of nodes and legend from one table of stops. For the frequency mode,
 * frequencyRange() finds the span of the dominant bands in a snapshot, and nodeColor() passes that
 * span through effectiveRange() and looks up the node's frequency with frequencyColor(). The other
 * two modes take the hue from the node's position and ignore the range. No state is kept, so the
 * caller holds the range between calls.
 */
#include "frg/engine/graphpalette.h"

#include "audio/core/samplerate.h"

#include <algorithm>
#include <cmath>

namespace {

struct Stop {
    float position;
    int red, green, blue;
};

// Positions must ascend from 0 to 1, because frequencyColor() takes the first segment whose upper
// end reaches the wanted position.
constexpr Stop stops[] = {{0.0f, 120, 255, 255}, {0.2f, 80, 255, 80},   {0.4f, 255, 170, 40},
                          {0.55f, 255, 40, 80},  {0.75f, 200, 60, 255}, {1.0f, 40, 80, 255}};
constexpr int stopCount = sizeof(stops) / sizeof(stops[0]);

// fmod keeps the sign of its argument, so -30 stays -30 and needs the added turn to become 330.
// Dividing the result by 360 then gives a hue in the range Qt expects.
float wrapHue(float h) {
    h = std::fmod(h, 360.0f);
    if (h < 0.0f)
        h += 360.0f;
    return h;
}

} // namespace

QGradientStops GraphPalette::frequencyStops() {
    QGradientStops result;
    for (const Stop& s : stops)
        result.append({s.position, QColor(s.red, s.green, s.blue)});
    return result;
}

int GraphPalette::dominantBand(const GraphNode& node, const std::vector<FrequencyBand>& bands) {
    if (node.bandEnergy.empty() || bands.empty())
        return -1;
    const auto index =
        std::max_element(node.bandEnergy.begin(), node.bandEnergy.end()) - node.bandEnergy.begin();
    // A node may hold more energies than there are bands in the list passed in. The clamp keeps
    // the result usable as an index into bands.
    return std::clamp(static_cast<int>(index), 0, static_cast<int>(bands.size()) - 1);
}

float GraphPalette::bandCentre(const FrequencyBand& band) {
    return (band.first + band.second) / 2.0f;
}

std::pair<float, float> GraphPalette::frequencyRange(const std::deque<GraphNode>& nodes,
                                                     const std::vector<FrequencyBand>& bands) {
    if (nodes.empty() || bands.empty())
        return {0.0f, 0.0f};
    // Starts above any real frequency. If no node has a dominant band, low stays there and the
    // test after the loop returns the unset range.
    float low = 1e30f;
    float high = 0.0f;
    for (const GraphNode& node : nodes) {
        const int band = dominantBand(node, bands);
        if (band < 0)
            continue;
        const float centre = bandCentre(bands[static_cast<size_t>(band)]);
        low = std::min(low, centre);
        high = std::max(high, centre);
    }
    if (low < 1e20f)
        return {low, high};
    return {0.0f, 0.0f};
}

std::pair<float, float> GraphPalette::effectiveRange(std::pair<float, float> range,
                                                     const std::vector<FrequencyBand>& bands,
                                                     int sampleRate) {
    float low = range.first;
    float high = range.second;
    // Each end is resolved on its own. An unset (0, 0) with the default bands becomes 2000 to 8000
    // Hz, while a known low end is kept even if the high end is not.
    if (low <= 0.0f)
        low = bands.empty() ? 0.0f : bands.front().first;
    if (high <= 0.0f)
        high = bands.empty() ? SampleRate::effective(sampleRate) * 0.5f : bands.back().second;
    return {low, high};
}

QColor GraphPalette::frequencyColor(float f, float low, float high) {
    // Also applies when all nodes share one dominant band, since low and high are then the same
    // centre. Returning here avoids a division by zero.
    if (high <= low + 1e-6f)
        return QColor(200, 200, 200, 255);
    // Measured down from the top, so high maps to 0 and low to 1, and frequencies outside the
    // range take the end colours. For 5000 Hz between 2000 and 8000, s is 0.5. That falls between
    // the stops at 0.4 and 0.55 with u about 0.67, giving roughly red 255, green 83, blue 67.
    const float s = std::clamp((high - f) / (high - low), 0.0f, 1.0f);
    for (int i = 0; i + 1 < stopCount; ++i) {
        if (stops[i + 1].position < s)
            continue;
        const Stop& a = stops[i];
        const Stop& b = stops[i + 1];
        const float u = (s - a.position) / std::max(b.position - a.position, 1e-6f);
        QColor c;
        c.setRgbF(a.red / 255.0 + (b.red - a.red) / 255.0 * u,
                  a.green / 255.0 + (b.green - a.green) / 255.0 * u,
                  a.blue / 255.0 + (b.blue - a.blue) / 255.0 * u, 1.0);
        return c;
    }
    const Stop& last = stops[stopCount - 1];
    return QColor(last.red, last.green, last.blue);
}

QColor GraphPalette::nodeColor(int mode, const GraphNode& node, std::pair<float, float> range,
                               const std::vector<FrequencyBand>& bands, int sampleRate) {
    const QVector3D& p = node.position;
    // The sum of the coordinates is read as degrees, so a sum of 400 gives hue 40. Pastel uses x
    // alone at 10 degrees per unit and repeats every 36 units.
    if (mode == Vibrant)
        return QColor::fromHsvF(wrapHue(p.x() + p.y() + p.z()) / 360.0f, 0.8, 1.0, 1.0);
    if (mode == Pastel)
        return QColor::fromHsvF(wrapHue(10.0f * p.x()) / 360.0f, 0.4, 0.95, 1.0);
    // The centroid, scaled back to Hz, is the fallback for a node without a dominant band.
    // Otherwise the band centre replaces it, which matches how frequencyRange() measures the span.
    float f = SampleRate::effective(sampleRate) * 0.5f * node.centroid;
    const int band = dominantBand(node, bands);
    if (band >= 0)
        f = bandCentre(bands[static_cast<size_t>(band)]);
    const auto resolved = effectiveRange(range, bands, sampleRate);
    return frequencyColor(f, resolved.first, resolved.second);
}
