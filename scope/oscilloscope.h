#pragma once

#include "scope/analysis/oscilloscopeframedelta.h"
#include "scope/raster/oscilloscopetraceruns.h"
#include "scope/analysis/stereosamplering.h"

#include <QAudioFormat>
#include <QImage>
#include <QMutex>
#include <QPointF>
#include <QTimer>
#include <QVector>
#include <QWidget>

class DevicePixelFrame;
class QPainter;

// Free-running oscilloscope of the captured mix: the newest 5 ms ... 5 s
// window is drawn over a graticule as a per-column envelope of the sample
// extrema, as a line, or both. Only collects and draws while shown.
class Oscilloscope : public QWidget {
    Q_OBJECT

public:
    enum TraceMode { Envelope = 0, Line = 1, Both = 2 };

    explicit Oscilloscope(QWidget* parent = nullptr);
    QSize sizeHint() const override;

    void setFormat(const QAudioFormat& format);
    void reset();
    // 0 Stereo, 1 Left, 2 Right, 3 Mid, 4 Side.
    void setChannelMode(int mode);
    void setTraceMode(int mode);
    // Bounded to 5 ... 5000 ms.
    void setWindowMs(double ms);
    // Display gain, bounded to 0.01 ... 100.
    void setGain(double g);
    // Refresh rate, bounded to 5 ... 60 per second.
    void setFps(int n);

    int capacity() const { return ring.capacity(); }
    int windowSampleCount() const { return windowSamples; }
    double windowLengthMs() const { return windowMs; }
    double displayGain() const { return gain; }
    int refreshRate() const { return fps; }
    bool isRefreshing() const { return refreshTimer.isActive(); }
    int refreshInterval() const { return refreshTimer.interval(); }
    bool isActive() const { return active; }
    bool hasWindow() const { return hasFrame; }
    int windowStart() const { return viewStart; }
    int windowLength() const { return viewCount; }
    QString infoText() const;

public slots:
    void feedAudio(const QVector<float>& interleavedStereo, int frames);

private slots:
    void onRefresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    int sampleRate() const;
    void updateCapacity();
    void selectWindow();
    // The picture changed: repainted at the next tick.
    void scheduleRepaint();
    // The refresh timer sleeps while nothing changes; this wakes it.
    void wakeRefresh();
    float valueAt(int position, int trace) const;
    QVector<float> windowValues(int trace) const;
    QRect plotRect() const;
    void paintGraticule(QPainter& painter, const DevicePixelFrame& frame) const;
    void envelopeRuns(const QRect& area, const QRect& plot, int trace,
                      OscilloscopeTraceRuns& out) const;
    void rebuildPolylines(const QRect& plot);
    // The trace layers of the current window over the device plot.
    void buildLayers(const QRect& plot, const DevicePixelFrame& frame);
    void composeFrame();
    // The widget's device pixels the painter may write (a single rectangle).
    QRect paintablePart(const QPainter& painter, const DevicePixelFrame& frame) const;
    void composeOnto(QImage& target, const DevicePixelFrame& frame, const QRect& part);

    // Where a frame written straight into the window's backing store went.
    // While it stays the same, the store still holds that frame (Qt keeps
    // what a widget painted until it paints again, and nothing else paints
    // over an opaque widget without children), so the next frame need only
    // change the pixels that differ. The store's pixels, not its image
    // object: under a scale factor Qt wraps them in a new image every paint.
    struct WindowPlace {
        const uchar* bits = nullptr; // null: not the window's backing store
        QSize imageSize;
        qsizetype bytesPerLine = 0;
        QSize storeSize;
        QRect device;
        QRect part; // of the widget, written
        bool operator==(const WindowPlace& other) const {
            return bits == other.bits && imageSize == other.imageSize &&
                   bytesPerLine == other.bytesPerLine && storeSize == other.storeSize &&
                   device == other.device && part == other.part;
        }
    };
    WindowPlace windowPlace(const QImage* target, const DevicePixelFrame& frame,
                            const QRect& part) const;

    StereoSampleRing ring;
    mutable QMutex mutex;
    QAudioFormat format;
    int viewStart = 0;
    int viewCount = 0;
    bool hasFrame = false;
    int channelMode = 0;
    int traceMode = 0;
    double windowMs = 100.0;
    int windowSamples = 4800;
    double gain = 1.0;
    QTimer refreshTimer;
    int fps = 30;
    QVector<QPointF> polylineLeft;
    QVector<QPointF> polylineRight;
    bool polylineValid = false;
    QRect polylinePlot; // the device plot the cached lines were built for
    bool active = false;
    // Something the picture shows changed since the last repaint request.
    bool repaintPending = true;
    // Audio arrived since the window was last selected.
    bool dataPending = false;
    QImage graticuleImage; // background, graticule and info line
    QString graticuleKey;  // the info line the graticule image was drawn with
    QImage frameImage;     // graticule plus traces, reused between paints
    int dirtyTop = 0;      // rows of frameImage the last traces drew on
    int dirtyBottom = -1;
    // Left and right envelope, left and right line, in drawing order.
    OscilloscopeTraceRuns layers[4];
    OscilloscopeFrameDelta shownFrame; // the frame last written to shownPlace
    WindowPlace shownPlace;
};
