#pragma once

#include "scope/analysis/stereolevelballistics.h"

#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QVarLengthArray>
#include <QWidget>
#include <vector>

// Horizontal left/right meter of RMS level, sample peak and peak hold on a
// 60 dB scale. It has no timer: the owner feeds every block and ticks it.
class StereoLevelMeter : public QWidget {
public:
    explicit StereoLevelMeter(QWidget* parent = nullptr);
    QSize sizeHint() const override;

    void addBlock(const QVector<float>& interleavedStereo, int frames);
    // Advances by the time since the previous tick.
    void tick();
    // Advances by the given seconds; tick() without the clock.
    void advance(double seconds);
    void reset();

    const StereoLevelBallistics& levels() const { return ballistics; }
    // "RMS/peak" text of channel 0 (left) or 1 (right).
    QString readoutText(int channel) const;

    // Bar geometry for a widget width: the bar runs from barLeft to barEnd.
    static constexpr int barLeft = 25;
    static int barEndForWidth(int width);
    // Pixel column of a level on a bar of the given width, halves rounded up.
    static int levelX(double db, int barWidth);
    // The dB values labelled on the scale of a bar of the given width.
    static QVector<int> scaleLabels(int barWidth);
    static QString levelText(double db);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What is drawn of a channel: the bar's end, the markers' columns (-1:
    // none) and the readout; and the column spans that differ from another.
    struct DrawnChannel {
        int rmsX = 0;
        int peakX = -1;
        int holdX = -1;
        QString readout;
        QVector<QPair<int, int>> changedColumns(const DrawnChannel& before) const;
    };

    static int channelTop(int channel);
    static QRect barRect(int channel, int barEnd);
    static QRect readoutRect(int channel, int barEnd);
    DrawnChannel drawnChannel(int channel) const;
    void paintChannelText(class QPainter& painter, const class QRegion& dirty, int channel,
                          int barEnd) const;
    void paintReadout(class QPainter& painter, const QRect& box, int channel) const;
    struct PreparedText {
        QStaticText text;
        double width;
    };
    const PreparedText& preparedText(const QString& text) const;
    // A bar's or marker's solid fill, in logical pixels.
    struct ChannelFill {
        QRect logical;
        QColor colour;
    };
    // The fills of a channel's bar and markers, in painting order.
    QVarLengthArray<ChannelFill, 6> channelFills(int channel, int barEnd) const;
    // Bars and markers, the painter drawing in the frame's device pixels.
    void paintChannel(class QPainter& painter, const class DevicePixelFrame& frame, int channel,
                      int barEnd) const;
    // The same fills written straight into the image the painter draws on,
    // only into writable (widget device pixels).
    void writeChannel(class QImage& image, const DevicePixelFrame& frame,
                      const class QRegion& writable, int channel, int barEnd);
    // Fills part (widget device pixels) of that image with one colour.
    static void fillDirect(QImage& image, const DevicePixelFrame& frame, const QRegion& part,
                           QRgb colour);

    StereoLevelBallistics ballistics;
    // What the last tick found drawn of each channel, at drawnWidth (-1:
    // not known).
    DrawnChannel drawn[2];
    int drawnWidth = -1;
    QElapsedTimer tickClock;
    // Sends a tick's repaint along with the view's frame where it can.
    class RepaintCoalescer* repaints;
    QFont textFont;
    int lineHeight;
    mutable QHash<QString, PreparedText> preparedTexts;
    // A device row of a bar, kept between paints.
    std::vector<QRgb> barRow;
};
