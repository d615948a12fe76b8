#pragma once

// The sample rate every analysis and view assumes when the capture format has
// none yet (or an invalid one): 0 or less means 48000 Hz.
class SampleRate {
public:
    static constexpr int fallback = 48000;

    static constexpr int effective(int sampleRate) { return sampleRate > 0 ? sampleRate : fallback; }
};
