#pragma once

#include "scope/analysis/lissajoustrace.h"
#include "scope/analysis/stereosamplering.h"
#include "scope/raster/strokerasterizer.h"

#include <QAudioFormat>
#include <QImage>
#include <QStaticText>
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <deque>

// X/Y vectorscope of the captured stereo audio: the newest samples as a
// soft-clipped trace with an optional phosphor trail and additive halo.
class DevicePixelFrame;

class LissajousView : public QWidget {
    Q_OBJECT

public:
    explicit LissajousView(QWidget* parent = nullptr);
    ~LissajousView() override;

    QSize sizeHint() const override { return QSize(700, 500); }

    void setActive(bool active);
    void setFormat(const QAudioFormat& format);
    void reset();
    void setPoints(int points);
    void setFps(int fps);
    void setGainX(double gain);
    void setGainY(double gain);
    void setPersistence(double persistence);
    void setIntensity(double intensity);
    void setGlow(bool glow);
    void setGrid(bool grid);
    void setSmooth(bool smooth);
    void setColorMode(int mode);
    void setXSource(int source);
    void setYSource(int source);

    bool isActive() const { return active; }
    int points() const { return settings.points; }
    int fps() const { return framesPerSecond; }
    int refreshInterval() const { return refreshTimer.interval(); }
    bool isRefreshing() const { return refreshTimer.isActive(); }
    double gainX() const { return settings.gainX; }
    double gainY() const { return settings.gainY; }
    double persistence() const { return persistenceFactor; }
    double intensity() const { return glowIntensity; }
    int ringCapacity() const { return ring.capacity(); }
    const QVector<QPointF>& trace() const { return currentTrace; }
    QString infoText() const;
    // Alpha of the black DestinationIn fill that fades an image by
    // persistence^exponent per refresh; above 254 no fade is applied.
    static int fadeAlpha(double persistence, double exponent);

public slots:
    void feedAudio(const QVector<float>& interleavedStereo, int frames);
    void onRefresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int sampleRate() const;
    void rebuildRing();
    void dropImages();
    void dropGlowImage();
    void refreshPersistence();
    // Return whether the fade changed any pixel.
    bool fadePersistence();
    bool fadeGlow();
    void updateGlow();
    // Strokes the halo; returns the halo's pixels touched.
    QRect strokeGlow();
    int persistenceFadesToRest() const;
    int glowFadesToRest() const;
    // Schedules a paint of what this refresh changed.
    void updateChangedPixels();
    QSize glowSize() const;
    QColor newestColor(int count) const;
    // Strokes the trace onto an image of the frame's device pixels; returns
    // the pixels touched.
    QRect drawTrace(QImage& image, const DevicePixelFrame& frame, StrokeRasterizer::Blend blend);
    // Strokes the flattened line (line) onto an image of the given ratio,
    // its nearly straight runs joined.
    QRect strokeLine(QImage& image, double ratio, double width, const QColor& colour,
                     StrokeRasterizer::Blend blend);
    // Painters drawing in the widget's device pixels.
    void paintGlow(QPainter& p, const DevicePixelFrame& frame);
    void paintTraceDirectly(QPainter& p, const DevicePixelFrame& frame);
    void paintGrid(QPainter& p, const DevicePixelFrame& frame);
    void paintInfo(QPainter& p, const DevicePixelFrame& frame);

    QAudioFormat format;
    StereoSampleRing ring;
    QVector<QPointF> currentTrace;
    QVector<QPointF> mapped;
    int framesPerSecond = 30;
    LissajousTrace::Settings settings;
    bool grid = true;
    double persistenceFactor = 0.85;
    // Device pixels per logical pixel of the trace images: the last paint's.
    double imageRatio = 1.0;
    QImage persistenceImage;
    QImage glowImage;
    // Where the images hold anything: fading and drawing visit only that.
    QRect persistenceContent;
    QRect glowContent;
    // What the last refreshes drew into each image, as many refreshes as
    // its fade takes to bring a pixel to rest: only there does a fade still
    // change anything.
    std::deque<QRect> persistenceDrawn;
    std::deque<QRect> glowDrawn;
    // What the current refresh changed: in the trail's device pixels and in
    // the halo's pixels.
    QRect changedPixels;
    QRect changedGlow;
    // The info line, laid out.
    QStaticText info;
    QFont infoFont;
    // Scratch picture for a trace drawn without persistence.
    QImage directImage;
    QRect directContent;
    StrokeRasterizer rasterizer;
    // The halo has its own: its mask has the halo's size, and sharing one
    // would clear a full-size mask twice per refresh.
    StrokeRasterizer glowRasterizer;
    QVector<QPointF> line;
    bool active = false;
    bool newData = false;
    int colorMode = 0;
    bool glow = false;
    double glowIntensity = 0.5;
    bool smooth = true;
    QTimer refreshTimer;
};
