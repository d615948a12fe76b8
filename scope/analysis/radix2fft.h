#pragma once

#include <complex>
#include <QVector>

// In-place iterative radix-2 decimation-in-time FFT of a power-of-two length.
// The permutation table is built once per size, and so are the twiddle
// factors: each stage's factors come from a recurrence (w := w * step), run
// once when the size is set and kept, so a transform only reads them back.
// Unnormalised forward transform: out[k] = sum x[n] e^(-2 pi i k n / N).
class Radix2Fft {
public:
    using Complex = std::complex<double>;

    explicit Radix2Fft(int size = 2);
    // size must be a power of two, at least 2.
    void setSize(int size);
    int size() const { return n; }

    // Transforms in[0 .. size-1] into out[0 .. size-1]; in and out must not
    // overlap. Allocates nothing.
    void transform(const Complex* in, Complex* out) const;

private:
    // Bit-reversal permutation of 0 .. size-1, built with a reversed counter.
    static QVector<int> bitReversalTable(int size);
    void buildTwiddles();

    int n = 0;
    QVector<int> table;
    // Factors of the stages len = 4, 8, ... n one after the other, len / 2
    // each, real and imaginary parts apart so the butterflies read them as
    // two plain arrays.
    QVector<double> twiddleRe;
    QVector<double> twiddleIm;
};
