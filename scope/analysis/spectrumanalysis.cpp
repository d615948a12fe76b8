/*
 * Collects one channel in a ring, and turns the ring into levels, peaks and a waterfall row
 * whenever a hop has passed. feed() drives it all: it stores samples one by one and calls
 * computeSpectrum(), which ends in appendWaterfallRow(). Buffer lengths, write position and
 * history depend on the settings, so setters that change the transform size, rate, channel, range,
 * palette or row count go through reset(); smoothing and peak hold leave the collected samples
 * alone.
 */
#include "scope/analysis/spectrumanalysis.h"

#include "audio/core/channelselection.h"
#include "audio/core/samplerate.h"
#include "scope/raster/spectrumpalette.h"

#include <algorithm>
#include <cmath>

SpectrumAnalysis::SpectrumAnalysis() {
    resize();
    reset();
}

// Sizes the buffers that depend on n. The caller must follow with reset(), which brings writePos
// back inside a ring that may have shrunk and sizes the level arrays.
void SpectrumAnalysis::resize() {
    ring.fill(0.0f, n);
    frame.fill(0.0f, n);
    windowed.fill(0.0, n);
    fftInput.fill(Radix2Fft::Complex(), n);
    fftOutput.fill(Radix2Fft::Complex(), n);
    window.setSize(n);
    fft.setSize(n);
}

void SpectrumAnalysis::reset() {
    writePos = 0;
    samplesSinceSpectrum = 0;
    filled = 0;
    haveSpectrum = false;
    // A real signal's spectrum is described by bins 0 ... n / 2, hence n / 2 + 1 levels.
    smoothed.fill(floorDb, n / 2 + 1);
    peak.fill(floorDb, n / 2 + 1);
    waterfallImage = QImage();
    head = 0;
    spectra = 0;
    ++resets;
}

const QImage& SpectrumAnalysis::waterfall() const {
    if (waterfallImage.isNull()) {
        waterfallImage = QImage(n / 2 + 1, rows, QImage::Format_RGB32);
        waterfallImage.fill(Qt::black);
    }
    return waterfallImage;
}

void SpectrumAnalysis::setSampleRate(int newRate) {
    rate = SampleRate::effective(newRate);
    reset();
}

void SpectrumAnalysis::setFftSize(int requested) {
    const int bounded = std::max(minFftSize, std::min(requested, maxFftSize));
    int size = minFftSize;
    // Doubling from the minimum gives the next power of two the FFT needs: 3000 goes 1024, 2048,
    // 4096.
    while (size < bounded)
        size *= 2;
    n = size;
    resize();
    reset();
}

void SpectrumAnalysis::setChannel(int newChannel) {
    if (newChannel == channelCode)
        return;
    channelCode = newChannel;
    reset();
}

bool SpectrumAnalysis::setDbRange(double newFloor, double newCeiling) {
    // Written as a negated comparison so that NaN is rejected too; the finite checks then catch
    // infinities, which can compare as ordered.
    if (!(newFloor < newCeiling) || !std::isfinite(newFloor) || !std::isfinite(newCeiling))
        return false;
    floorDb = newFloor;
    ceilingDb = newCeiling;
    reset();
    return true;
}

void SpectrumAnalysis::setPalette(int newPalette) {
    if (newPalette == paletteIndex)
        return;
    paletteIndex = std::clamp(newPalette, 0, 2);
    reset();
}

void SpectrumAnalysis::setPeakHold(bool on) {
    peakHoldOn = on;
    peak.fill(floorDb, n / 2 + 1);
}

void SpectrumAnalysis::setSmoothing(double factor) {
    // NaN would poison every later spectrum; treat it as no smoothing.
    smoothingFactor = std::isfinite(factor) ? std::clamp(factor, 0.0, maxSmoothing) : 0.0;
}

void SpectrumAnalysis::setHistoryRows(int newRows) {
    rows = std::clamp(newRows, minHistoryRows, maxHistoryRows);
    reset();
}

int SpectrumAnalysis::hop() const {
    // At 48000 Hz, 4096 points give max(2048, 1600) = 2048, while 1024 points give max(512, 1600)
    // = 1600, so short transforms do not raise the spectrum rate beyond about 30 a second.
    return std::max(n / 2, std::max(1, rate / 30));
}

bool SpectrumAnalysis::feed(const QVector<float>& interleavedStereo, int frames) {
    const int count = std::min(frames, interleavedStereo.size() / 2);
    const float* in = interleavedStereo.constData();
    const int hopSamples = hop();
    bool computed = false;
    for (int i = 0; i < count; ++i) {
        ring[writePos] = ChannelSelection::select(channelCode, in[2 * i], in[2 * i + 1]);
        if (++writePos == n)
            writePos = 0;
        if (filled < n)
            ++filled;
        ++samplesSinceSpectrum;
        // The first spectrum comes as soon as the ring is full, later ones a hop apart.
        // computeSpectrum() reads samplesSinceSpectrum and haveSpectrum, so both are updated after
        // the call.
        if (filled == n && (!haveSpectrum || samplesSinceSpectrum >= hopSamples)) {
            computeSpectrum();
            samplesSinceSpectrum = 0;
            haveSpectrum = true;
            computed = true;
        }
    }
    return computed;
}

void SpectrumAnalysis::computeSpectrum() {
    const QVector<double>& w = window.values();
    // Oldest sample first: the ring from the write position on, then its start.
    const int tail = n - writePos;
    // writePos marks the oldest sample only because feed() waits for a full ring.
    std::copy(ring.constBegin() + writePos, ring.constEnd(), frame.begin());
    std::copy(ring.constBegin(), ring.constBegin() + writePos, frame.begin() + tail);
    // Through plain pointers: each write through a QVector's operator[]
    // checks whether it must detach first, in every loop below.
    const float* oldestFirst = frame.constData();
    const double* coefficients = w.constData();
    double* windowedOut = windowed.data();
    Radix2Fft::Complex* input = fftInput.data();
    for (int i = 0; i < n; ++i) {
        windowedOut[i] = double(oldestFirst[i]) * coefficients[i];
        input[i] = Radix2Fft::Complex(windowedOut[i], 0.0);
    }
    fft.transform(fftInput.constData(), fftOutput.data());

    // Time is counted in samples: a hop of 2048 at 48000 Hz is about 0.043 s, which lets the peaks
    // fall about 0.5 dB.
    const double elapsed = double(samplesSinceSpectrum) / rate;
    const double a = smoothingFactor;
    const double sum = window.sum();
    const int half = n / 2;
    // Bins at or below the floor (most of them in quiet passages) need no
    // logarithm: their level is the floor whatever it is.
    const double floorMagnitude = std::pow(10.0, floorDb / 20.0);
    const Radix2Fft::Complex* out = fftOutput.constData();
    double* level = smoothed.data();
    double* peakLevel = peak.data();
    for (int k = 0; k <= half; ++k) {
        // Inner bins are doubled to include their mirror image at negative frequencies; bins 0 and
        // n / 2 have none. Dividing by the window sum then puts a full-scale sine centred on an
        // inner bin at 0 dB.
        const double scale = (k == 0 || k == half) ? 1.0 : 2.0;
        const Radix2Fft::Complex& c = out[k];
        // The components are far from overflow: a plain square root, where
        // hypot guards against it at several times the cost.
        const double magnitude =
            std::sqrt(c.real() * c.real() + c.imag() * c.imag()) * scale / sum;
        const double v = magnitude < floorMagnitude
                             ? floorDb
                             : std::clamp(20.0 * std::log10(std::max(magnitude, 1e-12)),
                                          floorDb, ceilingDb);
        // The first spectrum is taken as it is, so levels do not creep up from the floor. After
        // that, a factor of 0.6 moves a level of -20 dB with a new value of -40 dB to 0.4 * -40 +
        // 0.6 * -20 = -28 dB.
        level[k] = haveSpectrum ? (1.0 - a) * v + a * level[k] : v;
        if (peakHoldOn)
            peakLevel[k] =
                std::max(v, std::max(floorDb, peakLevel[k] - elapsed * peakDecayDbPerSecond));
    }
    appendWaterfallRow();
}

void SpectrumAnalysis::appendWaterfallRow() {
    // The head steps backwards, so reading down from it with wrap-around goes from newest to
    // oldest. Adding rows keeps the remainder from going negative: from 0 with 300 rows it moves
    // to 299.
    head = (head - 1 + rows) % rows;
    ++spectra;
    waterfall(); // the black history, if this is its first row
    QRgb* line = reinterpret_cast<QRgb*>(waterfallImage.scanLine(head));
    const double* level = smoothed.constData();
    for (int k = 0; k <= n / 2; ++k)
        line[k] = SpectrumPalette::colourForDb(paletteIndex, level[k], floorDb, ceilingDb);
}
