#pragma once

#include "scope/analysis/loudnesshistogram.h"
#include "scope/analysis/shorttermloudnessmeter.h"

#include <QAudioFormat>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRegion>
#include <QTimer>
#include <QVector>
#include <QWidget>

// Short-term (3 s) K-weighted stereo loudness of the captured audio, shown as
// a decaying histogram with the 10th/95th percentile band of everything
// measured since the last reset.
class DevicePixelFrame;

class LoudnessHistogramView : public QWidget {
    Q_OBJECT

public:
    explicit LoudnessHistogramView(QWidget* parent = nullptr);
    ~LoudnessHistogramView() override;

    void setActive(bool active);
    bool isActive() const { return active; }
    void setFormat(const QAudioFormat& format);
    void reset();
    void setBinWidth(float width);
    void setDecay(float decay);
    void setShowPercentiles(bool show);

    float binWidth() const { return histogram.binWidth(); }
    int binCount() const { return histogram.binCount(); }
    float decay() const { return histogram.decay(); }
    bool showsPercentiles() const { return showPercentiles; }
    int blockSamples() const { return meter.blockSamples(); }
    float shortTermLufs() const { return meter.shortTermLufs(); }
    bool windowFull() const { return meter.windowFull(); }
    float p10() const { return histogram.p10(); }
    float p95() const { return histogram.p95(); }
    float spread() const { return histogram.spread(); }
    const QVector<float>& displayHistogram() const { return histogram.display(); }
    const QVector<float>& cumulativeHistogram() const { return histogram.cumulative(); }
    // The painted header and footer lines.
    QString headerText() const;
    QString footerText() const;

signals:
    void statsChanged(float shortTermLUFS, float p10LUFS, float p95LUFS, float lraLU);

public slots:
    void feedAudio(const QVector<float>& interleavedStereo, int frames);
    void onRefresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void emitStats();
    QRectF cardRect() const;
    static QRectF plotRect(const QRectF& card);
    QFont headerFont() const;
    QRectF headerBox(const QRectF& card) const;
    // Where a paint draws what the measurements change (the bars, the
    // percentile band, the marker, the header), a little wider than drawn.
    QRegion measurementRegion() const;
    double xForLufs(const QRectF& plot, float lufs) const;
    void paintBackground(QPainter& p, const QRectF& card, const QRectF& plot);
    QString staticLayerKey(const DevicePixelFrame& frame) const;
    static QPainterPath plotClip(const QRectF& plot);
    void paintStaticLayer(QPainter& p, const QRectF& card, const QRectF& plot);
    void paintGrid(QPainter& p, const QRectF& plot);
    void paintPercentiles(QPainter& p, const QRectF& plot);
    void paintBars(QPainter& p, const QRectF& plot);
    void paintMarker(QPainter& p, const QRectF& plot);
    void paintAxisLabels(QPainter& p, const QRectF& card, const QRectF& plot);
    void paintHeader(QPainter& p, const QRectF& card);
    void paintFooter(QPainter& p);

    QAudioFormat format;
    ShortTermLoudnessMeter meter;
    LoudnessHistogram histogram;
    bool showPercentiles = true;
    QTimer refreshTimer;
    bool active = false;
    // A block or a setting changed the picture since the last paint.
    bool changed = true;
    // Background, card, plot, grid, axis labels and footer in device pixels.
    QImage staticLayer;
    QString staticKey;
    // What the last paint drew of the measurements: a block repaints only
    // that and what it draws now, the rest of the picture stays as it is.
    QRegion paintedMeasurements;
    // The header's text and font when last measured, and its size.
    mutable QString measuredHeader;
    mutable QFont measuredFont;
    mutable QSizeF measuredSize;
};
