/*
 * Fills the default band list so that each band starts where the one before ends, the last running
 * from 7400 to 8000 Hz.
 */
#include "frg/engine/engineconfig.h"

std::vector<FrequencyBand> EngineConfig::defaultBands() {
    std::vector<FrequencyBand> bands;
    for (int i = 0; i < 10; ++i)
        bands.emplace_back(2000.0f + 600.0f * i, 2600.0f + 600.0f * i);
    return bands;
}
