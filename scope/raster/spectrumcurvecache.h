#pragma once

#include <QPair>
#include <QPointF>
#include <QRect>
#include <QVector>

class SpectrumAnalysis;

// The spectrum's curve and peak envelope on a plot of device pixels, as
// points and as the rows they reach per chunk of columns, each made once for
// what it depends on: the paint, the refresh's changed region and the
// bookkeeping after the paint all ask for the same.
class SpectrumCurveCache {
public:
    static constexpr int chunkColumns = 64; // device columns of a repainted part of the plot

    // What the curves are drawn for: the plot, the axis, and a count that
    // changes with every new spectrum and setting. The levels' length, rate
    // and range are taken from the analysis.
    struct Frame {
        QRect plot;
        bool logarithmic = true;
        quint64 generation = 0;
        bool operator==(const Frame& other) const;
        bool operator!=(const Frame& other) const { return !(*this == other); }
    };

    explicit SpectrumCurveCache(const SpectrumAnalysis& analysis);

    // The points of the peak envelope (peaks) or of the curve: a few per
    // device column, on whole pixels.
    const QVector<QPointF>& points(const Frame& frame, bool peaks);
    // Rows the curve and the peak envelope of the given line width reach,
    // per chunk of columns: the curve's chunks, then the envelope's
    // (first > second: none).
    const QVector<QPair<int, int>>& chunkRows(const Frame& frame, double lineWidth);

    static int chunkCount(const QRect& plot);
    // The rows of both spans (first > second: none).
    static QPair<int, int> unite(const QPair<int, int>& a, const QPair<int, int>& b);
    // The part of the plot a chunk's rows cover; null when there are none.
    static QRect chunkRect(const QRect& plot, int chunk, const QPair<int, int>& rows);

private:
    // Everything a curve's points depend on.
    struct LevelsKey {
        Frame frame;
        int fftSize = 0;
        int sampleRate = 0;
        double floorDb = 0.0;
        double ceilingDb = 0.0;
        bool operator==(const LevelsKey& other) const;
    };
    struct ColumnsKey {
        int left = 0;
        int width = 0;
        int fftSize = 0;
        int sampleRate = 0;
        bool logarithmic = true;
        bool operator==(const ColumnsKey& other) const;
    };
    struct Points {
        QVector<QPointF> points;
        LevelsKey key;
        bool valid = false;
    };
    struct Rows {
        QVector<QPair<int, int>> rows;
        LevelsKey key;
        double lineWidth = 0.0;
        bool peakHold = false;
        bool valid = false;
    };

    LevelsKey levelsKeyOf(const Frame& frame) const;
    void updateColumns(const Frame& frame);
    void makePoints(const QVector<double>& levels, const QRect& plot,
                    QVector<QPointF>& points) const;

    const SpectrumAnalysis& analysis;
    // Column of each bin on the axis (-1: below the log axis): the axis
    // needs a logarithm per bin.
    QVector<int> binColumn;
    ColumnsKey columnsKey;
    bool columnsValid = false;
    Points levelPoints;
    Points peakPoints;
    Rows rowsCache;
};
