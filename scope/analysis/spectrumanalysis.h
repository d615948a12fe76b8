#pragma once

#include "scope/analysis/hannwindow.h"
#include "scope/analysis/radix2fft.h"
#include "audio/core/samplerate.h"

#include <QImage>
#include <QVector>

// The analysis behind the spectrum view: one derived channel is collected in
// a ring of the last N samples; once per hop a Hann-windowed FFT turns it
// into per-bin dBFS levels, which are smoothed, tracked by a falling peak
// envelope and appended as one coloured row to the waterfall history.
// Time only advances with the audio fed in, so the peak fall follows the
// stream rather than the wall clock.
class SpectrumAnalysis {
public:
    static constexpr int minFftSize = 1024;
    static constexpr int maxFftSize = 16384;
    static constexpr int minHistoryRows = 50;
    static constexpr int maxHistoryRows = 1000;
    static constexpr double maxSmoothing = 0.99;
    static constexpr double peakDecayDbPerSecond = 12.0;

    SpectrumAnalysis();

    // Analyses the first min(frames, size / 2) frames of a stereo block.
    // Returns true when at least one new spectrum was computed.
    bool feed(const QVector<float>& interleavedStereo, int frames);
    // Drops the collected samples, the levels and the waterfall history.
    void reset();

    // A rate of 0 or less stands for 48000 Hz. Resets.
    void setSampleRate(int rate);
    // Rounds up to a power of two within 1024 ... 16384. Always resets.
    void setFftSize(int requested);
    // 0 L, 1 R, 2 Mid, 3 Side; resets only when the channel changes.
    void setChannel(int channel);
    // Ignored (false) unless floorDb < ceilingDb, both finite; otherwise
    // stores, resets and returns true.
    bool setDbRange(double floorDb, double ceilingDb);
    // Ignored when equal to the current palette; otherwise clamps and resets.
    void setPalette(int palette);
    // Clears the peak envelope either way.
    void setPeakHold(bool on);
    // Clamped to 0 ... 0.99; applies from the next spectrum.
    void setSmoothing(double factor);
    // Clamped to 50 ... 1000; resets.
    void setHistoryRows(int rows);

    int sampleRate() const { return rate; }
    int fftSize() const { return n; }
    int channel() const { return channelCode; }
    double dbFloor() const { return floorDb; }
    double dbCeiling() const { return ceilingDb; }
    int palette() const { return paletteIndex; }
    bool peakHold() const { return peakHoldOn; }
    double smoothing() const { return smoothingFactor; }
    int historyRows() const { return rows; }
    // Samples between spectra: at least N/2 and at least a 30th of a second.
    int hop() const;
    // Time the waterfall spans, in seconds.
    double historySeconds() const { return double(rows) * hop() / rate; }
    bool hasSpectrum() const { return haveSpectrum; }
    double windowSum() const { return window.sum(); }
    const QVector<double>& windowValues() const { return window.values(); }
    const QVector<double>& smoothedDb() const { return smoothed; }
    const QVector<double>& peakDb() const { return peak; }
    // One row per spectrum, one pixel per bin; row waterfallHead() is the newest.
    // Black after a reset; made on first use, so that a spectrum nobody looks
    // at keeps no image of its history (2.4 MiB at 4096 points and 300 rows).
    const QImage& waterfall() const;
    int waterfallHead() const { return head; }
    // Spectra computed since the last reset, and a number that changes at
    // every reset: together they tell a view which waterfall rows are new.
    int spectrumCount() const { return spectra; }
    int resetCount() const { return resets; }

private:
    void resize();
    void computeSpectrum();
    void appendWaterfallRow();

    int rate = SampleRate::fallback;
    int n = 4096;
    int writePos = 0;
    int samplesSinceSpectrum = 0;
    int filled = 0;
    int rows = 300;
    int paletteIndex = 0;
    int head = 0;
    int spectra = 0;
    int resets = 0;
    bool haveSpectrum = false;
    bool peakHoldOn = true;
    double floorDb = -100.0;
    double ceilingDb = 0.0;
    double smoothingFactor = 0.6;
    int channelCode = 2;
    QVector<float> ring;
    QVector<float> frame;
    HannWindow window;
    QVector<double> windowed;
    QVector<double> smoothed;
    QVector<double> peak;
    QVector<Radix2Fft::Complex> fftInput;
    QVector<Radix2Fft::Complex> fftOutput;
    Radix2Fft fft;
    mutable QImage waterfallImage; // null until waterfall() or a spectrum asks for it
};
