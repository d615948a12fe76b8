#pragma once

#include <QImage>
#include <QPoint>
#include <QVector>

// The waterfall history resampled to the pixel columns of a plot: each
// column shows the bin nearest to its frequency. Every history row is
// resampled once, when it is new; all of them again only when what they are
// resampled for changes. The frequency grid's lines, which run down the
// whole plot, are part of the resampled rows, so that a paint copies whole
// rows and draws nothing over them.
class WaterfallResampler {
public:
    explicit WaterfallResampler(QRgb gridColour);

    // What the resampled rows depend on besides the history's pixels; any
    // change resamples every row.
    struct Source {
        int columns = 0; // the plot's width in device pixels
        int rows = 0;    // the history's height
        bool logarithmic = true;
        int fftSize = 0;
        int sampleRate = 0;
        int resetCount = 0; // changes whenever the history is cleared
        bool operator==(const Source& other) const;
        bool operator!=(const Source& other) const { return !(*this == other); }
    };

    // Brings the resampled rows up to date with the history: the newest row
    // is head, and spectrumCount rows were added since it was cleared.
    void update(const QImage& history, int head, int spectrumCount, const Source& source);
    // Rows 0 ... height - 1 of the plot into target, the plot's first pixel
    // at origin, the newest spectrum on top: plot row y shows the history row
    // nearest to its centre.
    void drawRows(QImage& target, const QPoint& origin, int height, int head) const;

    const QImage& resampled() const { return image; }

private:
    void setSource(const Source& source);

    QRgb gridColour;
    Source current;
    bool valid = false;
    QImage image;
    int resampledCount = 0;
    QVector<int> binOfColumn;
    QVector<int> gridColumns;
};
