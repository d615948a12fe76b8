/*
 * Converts between frequencies, FFT bins and pixel columns over one shared span of width - 1
 * pixels from left. xForFrequency and frequencyForX undo each other, apart from clamping to the
 * plot and truncation to whole columns. binForX, ticks and the logarithmic curveX build on them,
 * so the results line up.
 */
#include "scope/analysis/frequencyaxis.h"

#include "audio/core/samplerate.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double lowestLogFrequency = 20.0;
constexpr int labelWidth = 44;
} // namespace

FrequencyAxis::FrequencyAxis(int sampleRate, bool logarithmic, int left, int width)
    : sampleRate(SampleRate::effective(sampleRate)), logarithmic(logarithmic), left(left),
      width(width) {}

double FrequencyAxis::span() const {
    // At least 1, so that frequencyForX can divide by it for a plot one column wide or narrower.
    return std::max(1, width - 1);
}

int FrequencyAxis::xForFrequency(double frequency) const {
    double position;
    if (logarithmic) {
        const double low = std::log(lowestLogFrequency);
        // Anything below 20 Hz, DC included, is raised to 20 to keep the logarithm finite, and so
        // lands on the left column.
        position = (std::log(std::max(lowestLogFrequency, frequency)) - low) /
                   (std::log(nyquist()) - low + 1e-9);
    } else {
        position = frequency / (nyquist() + 1e-9);
    }
    return left + int(std::clamp(position, 0.0, 1.0) * span());
}

double FrequencyAxis::frequencyForX(double x) const {
    const double position = std::clamp((x - left) / span(), 0.0, 1.0);
    if (!logarithmic)
        return position * nyquist();
    const double low = std::log(lowestLogFrequency);
    return std::exp(low + position * (std::log(nyquist()) - low));
}

int FrequencyAxis::binForX(double x, int fftSize) const {
    // At 48000 Hz with fftSize 4096, 1000 Hz gives 85.33 and so bin 85.
    const long bin = std::lround(fftSize * frequencyForX(x) / sampleRate);
    return int(std::clamp<long>(bin, 0, fftSize / 2));
}

double FrequencyAxis::curveX(int bin, int fftSize) const {
    if (logarithmic)
        return xForFrequency(double(bin) * sampleRate / fftSize);
    return left + int(double(bin) / std::max(1, fftSize / 2) * span());
}

QVector<FrequencyAxis::Tick> FrequencyAxis::ticks() const {
    QVector<double> frequencies;
    if (logarithmic) {
        frequencies = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
    } else {
        // Twelfths of the sample rate, so i = 6 is Nyquist: every 4000 Hz at 48000.
        for (int i = 0; i <= 6; ++i)
            frequencies.push_back(double(i) * sampleRate / 12.0);
    }
    QVector<Tick> result;
    bool labelled = false;
    int lastLabelX = 0;
    for (double f : frequencies) {
        if (f > nyquist())
            continue;
        Tick tick{f, xForFrequency(f), QString()};
        // The flag lets the first tick take a label wherever it lies; lastLabelX means nothing
        // before that.
        if (!labelled || tick.x > lastLabelX + labelWidth) {
            tick.label = frequencyLabel(f);
            labelled = true;
            lastLabelX = tick.x;
        }
        result.push_back(tick);
    }
    return result;
}

QString FrequencyAxis::frequencyLabel(double frequency) {
    if (frequency >= 1000.0)
        return QString::number(frequency / 1000.0, 'g', 3) + QLatin1Char('k');
    return QString::number(frequency, 'g', 3);
}
