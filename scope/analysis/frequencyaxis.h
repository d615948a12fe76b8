#pragma once

#include <QString>
#include <QVector>

// Maps frequencies to pixel columns of a plot and back, linearly from DC or
// logarithmically from 20 Hz, up to Nyquist.
class FrequencyAxis {
public:
    struct Tick {
        double frequency;
        int x;
        QString label; // empty when the tick is too close to the last labelled one
    };

    FrequencyAxis(int sampleRate, bool logarithmic, int left, int width);

    int xForFrequency(double frequency) const;
    double frequencyForX(double x) const;
    // Nearest FFT bin (of an fftSize transform) to the frequency under column x.
    int binForX(double x, int fftSize) const;
    // Column of bin k for the spectrum curve.
    double curveX(int bin, int fftSize) const;
    // Grid ticks up to Nyquist with their labels.
    QVector<Tick> ticks() const;

    // "20", "500", "1k", "12k": three significant digits, thousands as "k".
    static QString frequencyLabel(double frequency);

private:
    double nyquist() const { return sampleRate / 2.0; }
    double span() const; // D = max(1, width - 1)

    int sampleRate;
    bool logarithmic;
    int left;
    int width;
};
