#pragma once

#include "frg/engine/engineconfig.h"
#include "frg/engine/graphnode.h"

#include <deque>
#include <QColor>
#include <QGradientStops>
#include <utility>

// Colours of the recurrence graph: the frequency scale shared with the
// legend, the three colour modes and the snapshot's frequency range.
namespace GraphPalette {

enum ColorMode { Frequency = 0, Vibrant = 1, Pastel = 2 };

// Stops of the frequency scale, position 0 = highest frequency.
QGradientStops frequencyStops();

// Index of the node's largest band energy (first on ties), clamped to the
// band range; -1 without band energies or bands.
int dominantBand(const GraphNode& node, const std::vector<FrequencyBand>& bands);
float bandCentre(const FrequencyBand& band);

// Lowest and highest dominant-band centre over the nodes; (0, 0) when unset.
std::pair<float, float> frequencyRange(const std::deque<GraphNode>& nodes,
                                       const std::vector<FrequencyBand>& bands);

// The range with unset (non-positive) ends replaced by the band edges, or
// by 0 and the Nyquist frequency without bands.
std::pair<float, float> effectiveRange(std::pair<float, float> range,
                                       const std::vector<FrequencyBand>& bands, int sampleRate);

// Colour of frequency f on the scale between low and high; grey when the
// range is empty.
QColor frequencyColor(float f, float low, float high);

// Colour of a node; `range` is the stored (unresolved) frequency range.
QColor nodeColor(int mode, const GraphNode& node, std::pair<float, float> range,
                 const std::vector<FrequencyBand>& bands, int sampleRate);

} // namespace GraphPalette
