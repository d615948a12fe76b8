/*
 * Computes the power spectrum of one frame at a time with buffers and a plan made once in the
 * constructor. The caller writes into frame(), then compute() windows, pads and transforms it; the
 * returned reference is overwritten by the next call.
 */
#include "frg/engine/spectrumworkspace.h"

#include <cmath>
#include <new>
#include <QtMath>

SpectrumWorkspace::SpectrumWorkspace(int frameSize, int fftSize)
    : transformSize(fftSize), frameBuffer(static_cast<size_t>(frameSize), 0.0f),
      hann(static_cast<size_t>(frameSize), 0.0f) {
    // A real signal's spectrum is mirrored, so half the bins plus one suffice: 1024 points give
    // 513.
    const int bins = fftSize / 2 + 1;
    // Symmetric Hann window.
    for (int n = 0; n < frameSize; ++n) {
        // The guard avoids dividing by zero for a single sample. Five samples give the weights 0,
        // 0.5, 1, 0.5, 0.
        const double phase = frameSize > 1 ? 2.0 * M_PI * n / (frameSize - 1) : 0.0;
        hann[static_cast<size_t>(n)] = static_cast<float>(0.5 * (1.0 - std::cos(phase)));
    }
    powerSpectrum = Eigen::VectorXf::Zero(bins);
    input = static_cast<double*>(fftw_malloc(sizeof(double) * static_cast<size_t>(fftSize)));
    output =
        static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * static_cast<size_t>(bins)));
    if (input != nullptr && output != nullptr)
        plan = fftw_plan_dft_r2c_1d(fftSize, input, output, FFTW_ESTIMATE);
    // The plan also stays null when a buffer allocation failed, so this one test covers every
    // case. The destructor does not run when a constructor throws, hence the explicit release.
    if (plan == nullptr) {
        release();
        throw std::bad_alloc();
    }
}

SpectrumWorkspace::~SpectrumWorkspace() {
    release();
}

void SpectrumWorkspace::release() {
    if (plan != nullptr)
        fftw_destroy_plan(plan);
    if (input != nullptr)
        fftw_free(input);
    if (output != nullptr)
        fftw_free(output);
    plan = nullptr;
    input = nullptr;
    output = nullptr;
}

const Eigen::VectorXf& SpectrumWorkspace::compute() {
    const int n = frameSize();
    // Clears the tail as well, so a frame of 4 in a transform of 8 ends in four zeros.
    for (int i = 0; i < transformSize; ++i)
        input[i] = 0.0;
    for (int i = 0; i < n && i < transformSize; ++i)
        input[i] = static_cast<double>(frameBuffer[static_cast<size_t>(i)]) *
                   static_cast<double>(hann[static_cast<size_t>(i)]);
    fftw_execute(plan);
    for (int b = 0; b < powerSpectrum.size(); ++b) {
        const double re = output[b][0];
        const double im = output[b][1];
        powerSpectrum[b] = static_cast<float>(re * re + im * im);
    }
    return powerSpectrum;
}
