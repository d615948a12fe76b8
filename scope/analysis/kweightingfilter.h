#pragma once

// The two-stage K-weighting pre-filter of ITU-R BS.1770 for one channel: a
// high shelf followed by a high-pass, each a biquad in transposed direct form
// II computed in double precision. Each stage's output is rounded to single
// precision, as the loudness readings are calibrated on exactly that chain.
class KWeightingFilter {
public:
    struct Stage {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double z1 = 0.0, z2 = 0.0;

        float run(double x) {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return static_cast<float>(y);
        }
    };

    // Pass-through until configured.
    KWeightingFilter() = default;

    // Loads the 48 kHz coefficients and clears the state. They are used at
    // every sample rate, which is only approximate away from 48 kHz.
    void configure();
    void clearState();

    float process(float x) { return highPass.run(shelf.run(x)); }

private:
    Stage shelf;
    Stage highPass;
};
