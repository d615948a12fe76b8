/*
 * Computes an unscaled forward Fourier transform: transform places the input in bit-reversed order
 * through the table made by setSize, then joins blocks of 2, 4, 8 and so on up to n. The size must
 * be a power of two, and in and out must be separate buffers, since out is filled out of order
 * while in is still being read.
 */
#include "scope/radix2fft.h"

#include <cmath>

namespace ondavox {

Radix2Fft::Radix2Fft(int size) {
    setSize(size);
}

void Radix2Fft::setSize(int size) {
    n = size;
    table = bitReversalTable(size);
}

QVector<int> Radix2Fft::bitReversalTable(int size) {
    QVector<int> result(size);
    int r = 0;
    for (int i = 0; i < size; ++i) {
        result[i] = r;
        // Add one to r as if its bits were read from the top down.
        int m = size / 2;
        // The carry runs downwards: for size 8, r takes the values 0, 4, 2, 6, 1, 5, 3, 7.
        while (m != 0 && (r & m) != 0) {
            r ^= m;
            m /= 2;
        }
        r |= m;
    }
    return result;
}

void Radix2Fft::transform(const Complex* in, Complex* out) const {
    for (int i = 0; i < n; ++i)
        out[table[i]] = in[i];
    for (int len = 2; len <= n; len *= 2) {
        const double theta = -2.0 * M_PI / len;
        const Complex step(std::cos(theta), std::sin(theta));
        const int half = len / 2;
        for (int s = 0; s < n; s += len) {
            Complex w(1.0, 0.0);
            Complex* a = out + s;
            Complex* b = a + half;
            for (int j = 0; j < half; ++j) {
                const Complex u = a[j];
                const Complex t = w * b[j];
                a[j] = u + t;
                b[j] = u - t;
                w *= step;
            }
        }
    }
}

} // namespace ondavox
