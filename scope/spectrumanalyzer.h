#pragma once

#include "scope/raster/spectrumcurvecache.h"
#include "scope/raster/waterfallresampler.h"
#include "scope/analysis/spectrumanalysis.h"
#include "scope/raster/spectrumcurverasterizer.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QTimer>
#include <QWidget>

class QAudioFormat;
class QPainter;

class DevicePixelFrame;
class FrequencyAxis;

// Spectrum curve with peak envelope and a scrolling waterfall of one derived
// channel of the captured mix. Analysis runs as blocks arrive; painting is
// paced by a 33 ms timer and happens only when something changed.
class SpectrumAnalyzer : public QWidget {
public:
    explicit SpectrumAnalyzer(QWidget* parent = nullptr);
    ~SpectrumAnalyzer() override;
    QSize sizeHint() const override;

    void feedAudio(const QVector<float>& interleavedStereo, int frames);
    void setFormat(const QAudioFormat& format);
    void reset();

    void setFftSize(int requested);
    void setChannel(int channel);
    void setLogScale(bool logarithmic);
    void setDbRange(double floorDb, double ceilingDb);
    void setPalette(int palette);
    void setPeakHold(bool on);
    void setSmoothing(double factor);
    void setHistoryRows(int rows);
    // 0 spectrum + waterfall, 1 spectrum only, 2 waterfall only.
    void setDisplayMode(int mode);

    const SpectrumAnalysis& analysis() const { return engine; }
    bool logScale() const { return logAxis; }
    int displayMode() const { return mode; }
    QString spectrumTitle() const;
    QString waterfallTitle() const;
    // Frequency and level under the mouse, or empty when it is not over the
    // spectrum plot.
    QString hoverReadout() const;
    // Plot areas of the two sections at the current size; empty when hidden.
    QRect spectrumPlotRect() const;
    QRect waterfallPlotRect() const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Everything the static layer shows depends on: the size and position
    // of the widget's device pixels, the sections, the axes and the titles'
    // settings (the font is looked up once).
    struct StaticLayerKey {
        QSize size;
        QSize deviceSize;
        double ratio = 0.0;
        int originX = 0;
        int originY = 0;
        int mode = 0;
        bool logarithmic = true;
        int sampleRate = 0;
        int fftSize = 0;
        int historyRows = 0;
        double floorDb = 0.0;
        double ceilingDb = 0.0;
        bool operator==(const StaticLayerKey& other) const;
        bool operator!=(const StaticLayerKey& other) const { return !(*this == other); }
    };

    QRect spectrumSection() const;
    QRect waterfallSection() const;
    static QRect plotRectOf(const QRect& section);
    FrequencyAxis axisFor(const QRect& plot) const;
    StaticLayerKey staticLayerKey(const DevicePixelFrame& frame) const;
    void paintStaticLayer(const DevicePixelFrame& frame);
    void paintSpectrumStatic(QPainter& painter, const DevicePixelFrame& frame,
                             const QRect& section) const;
    void paintWaterfallStatic(QPainter& painter, const DevicePixelFrame& frame,
                              const QRect& section) const;
    // direct: the image the painter draws into, of which only the part
    // writable may change; null when the painter's device cannot be
    // written directly.
    void paintSpectrum(QPainter& painter, const DevicePixelFrame& frame, const QRect& section,
                       QImage* direct, const QRegion& writable);
    void paintWaterfall(QPainter& painter, const DevicePixelFrame& frame, const QRect& section);
    // The geometry below is in device pixels.
    SpectrumCurveCache::Frame curveFrame(const QRect& plot) const;
    // restore: the parts of the plot are copied from the static layer first.
    void paintCurves(QImage& target, const QPoint& origin, const QRegion& parts, const QRect& plot,
                     double ratio, bool restore);
    void copyStaticLayer(QImage& target, const QPoint& origin, const QRect& part) const;
    // Rows the curve and the peak envelope on the device plot reach, per
    // chunk of columns: the curve's chunks, then the envelope's.
    QVector<QPair<int, int>> curveRows(const QRect& plot, double ratio);
    void rememberShownCurves(const QRect& plot, double ratio, const QRegion& painted);
    // The part of the widget (logical pixels) a new spectrum changes.
    QRegion changedRegion();
    // Grid lines of a plot given in logical pixels, with its labels.
    void paintFrequencyGrid(QPainter& painter, const DevicePixelFrame& frame,
                            const QRect& logicalPlot) const;
    void paintTitle(QPainter& painter, const DevicePixelFrame& frame, const QRect& section,
                    const QString& title) const;
    // Text in a box given in logical pixels.
    void paintText(QPainter& painter, const DevicePixelFrame& frame, const QRect& box, int flags,
                   const QString& text, const QColor& colour) const;
    void markChanged();
    // Something changed that the next refresh tick is to show.
    void markForRefresh();
    void onRefresh();

    SpectrumAnalysis engine;
    bool logAxis = true;
    bool hovering = false;
    int mode = 0;
    QPoint hoverPos;
    QTimer refreshTimer;
    bool dirty = true;
    // The next refresh repaints everything (the hover readout moved).
    bool fullRefresh = true;
    // What the screen shows of the curves: the device plot they were drawn
    // on and, per chunk of its columns and curve, the rows they reach
    // (first > second: none), so that a new spectrum repaints only those and
    // the new ones.
    QRect shownPlot;
    double shownRatio = 1.0;
    QVector<QPair<int, int>> shownRows;
    // Background, plot areas, titles, grids and labels: everything that only
    // changes with the size and the settings, drawn once per change.
    QImage staticLayer;
    QFont fixedFont;
    StaticLayerKey staticKey;
    bool staticValid = false;
    WaterfallResampler waterfallRows;
    QImage waterfallColumns; // the plot's rows, newest on top, when not drawn in place
    // Counts the changes of what the curves show: new spectra and settings.
    quint64 generation = 0;
    SpectrumCurveCache curves{engine};
    SpectrumCurveRasterizer peakRasterizer;
    SpectrumCurveRasterizer curveRasterizer;
    QImage curveImage; // the plot with its curves, when not drawn in place
};
