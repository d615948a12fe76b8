#pragma once

#include <Eigen/Dense>
#include <fftw3.h>
#include <vector>

// Buffers and FFTW plan reused for every frame: a Hann-windowed frame,
// zero-padded to the transform length, becomes an unscaled power spectrum.
class SpectrumWorkspace {
public:
    // Throws std::bad_alloc when FFTW cannot allocate its buffers or plan.
    SpectrumWorkspace(int frameSize, int fftSize);
    ~SpectrumWorkspace();
    SpectrumWorkspace(const SpectrumWorkspace&) = delete;
    SpectrumWorkspace& operator=(const SpectrumWorkspace&) = delete;

    // The frame buffer the caller fills (frameSize samples) before compute().
    float* frame() { return frameBuffer.data(); }
    int frameSize() const { return static_cast<int>(frameBuffer.size()); }
    const std::vector<float>& window() const { return hann; }

    // Windows the frame buffer, transforms it and returns |X[b]|^2 for
    // b = 0 .. fftSize / 2.
    const Eigen::VectorXf& compute();
    const Eigen::VectorXf& power() const { return powerSpectrum; }

private:
    void release();

    int transformSize;
    std::vector<float> frameBuffer;
    std::vector<float> hann;
    double* input = nullptr;
    fftw_complex* output = nullptr;
    fftw_plan plan = nullptr;
    Eigen::VectorXf powerSpectrum;
};
