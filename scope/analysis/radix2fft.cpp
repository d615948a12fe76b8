#include "scope/analysis/radix2fft.h"

#include <algorithm>
#include <cmath>

Radix2Fft::Radix2Fft(int size) {
    setSize(size);
}

void Radix2Fft::setSize(int size) {
    n = size;
    table = bitReversalTable(size);
    buildTwiddles();
}

QVector<int> Radix2Fft::bitReversalTable(int size) {
    QVector<int> result(size);
    int r = 0;
    for (int i = 0; i < size; ++i) {
        result[i] = r;
        // Add one to r as if its bits were read from the top down.
        int m = size / 2;
        while (m != 0 && (r & m) != 0) {
            r ^= m;
            m /= 2;
        }
        r |= m;
    }
    return result;
}

void Radix2Fft::buildTwiddles() {
    // The same recurrence the butterflies of each stage would run, done once:
    // the factors, and so the results, are exactly those of stepping w along
    // inside every block.
    twiddleRe.clear();
    twiddleIm.clear();
    twiddleRe.reserve(std::max(0, n - 2));
    twiddleIm.reserve(std::max(0, n - 2));
    for (int len = 4; len <= n; len *= 2) {
        const double theta = -2.0 * M_PI / len;
        const Complex step(std::cos(theta), std::sin(theta));
        Complex w(1.0, 0.0);
        for (int j = 0; j < len / 2; ++j) {
            twiddleRe.push_back(w.real());
            twiddleIm.push_back(w.imag());
            w *= step;
        }
    }
}

void Radix2Fft::transform(const Complex* in, Complex* out) const {
    if (n < 2) {
        if (n == 1)
            out[0] = in[0];
        return;
    }
    // Complex numbers are pairs of doubles; working on the doubles keeps the
    // compiler's checked complex multiply out of the inner loop.
    double* data = reinterpret_cast<double*>(out);
    const int* permutation = table.constData();
    // Permute and run the first stage (w = 1) in one pass. The reversal is
    // its own inverse, so out[k] = in[table[k]].
    for (int s = 0; s < n; s += 2) {
        const Complex x = in[permutation[s]];
        const Complex y = in[permutation[s + 1]];
        double* a = data + 2 * s;
        a[0] = x.real() + y.real();
        a[1] = x.imag() + y.imag();
        a[2] = x.real() - y.real();
        a[3] = x.imag() - y.imag();
    }
    const double* stageRe = twiddleRe.constData();
    const double* stageIm = twiddleIm.constData();
    for (int len = 4; len <= n; len *= 2) {
        const int half = len / 2;
        for (int s = 0; s < n; s += len) {
            double* a = data + 2 * s;
            double* b = a + 2 * half;
            for (int j = 0; j < half; ++j) {
                const double wr = stageRe[j];
                const double wi = stageIm[j];
                const double br = b[2 * j];
                const double bi = b[2 * j + 1];
                const double tr = wr * br - wi * bi;
                const double ti = wr * bi + wi * br;
                const double ar = a[2 * j];
                const double ai = a[2 * j + 1];
                a[2 * j] = ar + tr;
                a[2 * j + 1] = ai + ti;
                b[2 * j] = ar - tr;
                b[2 * j + 1] = ai - ti;
            }
        }
        stageRe += half;
        stageIm += half;
    }
}
