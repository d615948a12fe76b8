/*
 * Loads the coefficients of both filter stages and zeroes their delay state, so that samples
 * processed earlier do not ring into the next run.
 */
#include "scope/analysis/kweightingfilter.h"

void KWeightingFilter::configure() {
    shelf.b0 = 1.53512485958697;
    shelf.b1 = -2.69169618940638;
    shelf.b2 = 1.19839281085285;
    shelf.a1 = -1.69065929318241;
    shelf.a2 = 0.73248077421585;
    highPass.b0 = 1.0;
    highPass.b1 = -2.0;
    highPass.b2 = 1.0;
    highPass.a1 = -1.99004745483398;
    highPass.a2 = 0.99007225036621;
    clearState();
}

void KWeightingFilter::clearState() {
    shelf.z1 = shelf.z2 = 0.0;
    highPass.z1 = highPass.z2 = 0.0;
}
