/*
 * Formats and paints the flat text and legend elements that lie over the 3-D graph. The text
 * builders are separate from the paint functions: legendLabels() feeds paintLegend(), while the
 * caller passes a text such as that from tooltipText() to paintTooltip(). The paint functions set
 * the pen, brush or font they need and do not restore the painter's earlier state.
 */
#include "frg/engine/graphoverlay.h"

#include "frg/engine/graphpalette.h"
#include "audio/core/samplerate.h"

#include <algorithm>
#include <QCoreApplication>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>

QString GraphOverlay::frequencyLabel(float hz) {
    // The unit is chosen before rounding, so 999.6 is shown as "1000 Hz" and 1000 as "1.0 kHz".
    if (hz >= 1000.0f)
        return QStringLiteral("%1 kHz").arg(hz / 1000.0, 0, 'f', 1);
    return QStringLiteral("%1 Hz").arg(static_cast<double>(hz), 0, 'f', 0);
}

QStringList GraphOverlay::legendLabels(float low, float high) {
    QStringList labels;
    // Six labels divide the range into five equal steps. From 2300 to 7700 Hz the step is 1080 Hz,
    // giving 7.7, 6.6, 5.5, 4.5, 3.4 and 2.3 kHz.
    for (int i = 0; i <= 5; ++i)
        labels << frequencyLabel(high - (high - low) * i / 5.0f);
    return labels;
}

void GraphOverlay::paintLegend(QPainter& painter, int width, int height, float low, float high) {
    // The bar takes 55 % of the height and is centred, so a height of 400 gives a bar of 220
    // pixels starting at 90.
    const int h = static_cast<int>(height * 0.55);
    const int y0 = (height - h) / 2;
    // The gradient runs over exactly the painted bar. Its position 0, the highest frequency, is at
    // the top, in line with the first label.
    QLinearGradient gradient(0, y0, 0, y0 + h);
    gradient.setStops(GraphPalette::frequencyStops());
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRect(width - 40, y0, 12, h);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QColor(220, 220, 220));
    QFont font = painter.font();
    font.setPointSize(9);
    painter.setFont(font);
    const QStringList labels = legendLabels(low, high);
    for (int i = 0; i <= 5; ++i) {
        // Uses the same fifths as legendLabels(), so each tick marks the colour of its label's
        // frequency. With h = 220 the ticks are 44 pixels apart.
        const int y = y0 + static_cast<int>(h * i / 5.0);
        painter.drawLine(width - 26, y, width - 20, y);
        // The label box is 16 pixels high and centred on the tick. It ends 5 pixels left of the
        // bar, and right alignment keeps the units in line.
        painter.drawText(QRect(width - 110, y - 8, 65, 16), Qt::AlignRight | Qt::AlignVCenter,
                         labels[i]);
    }
}

QString GraphOverlay::tooltipText(int index, const GraphNode& node,
                                  const std::vector<FrequencyBand>& bands, int sampleRate) {
    const int rate = SampleRate::effective(sampleRate);
    const int band = GraphPalette::dominantBand(node, bands);
    // Without a dominant band the index is -1 and must not be used for the lookup, so the text
    // shows 0.00 kHz.
    const double bandKHz =
        band >= 0 ? GraphPalette::bandCentre(bands[static_cast<size_t>(band)]) / 1000.0 : 0.0;
    // Each arg() call fills the lowest remaining marker, so the calls must keep the order of the
    // text. The amplitude is a display scale that reaches 1.000 at an rms of 0.125. The centroid
    // is turned back into Hz, so 0.25 at a rate of 48000 shows 6000.
    return QStringLiteral("Node %1\nAmplitude: %2\nDominant band: %3 kHz\nCentroid: %4 Hz  |  "
                          "Flux: %5")
        .arg(index)
        .arg(std::clamp(node.rms * 8.0, 0.0, 1.0), 0, 'f', 3)
        .arg(bandKHz, 0, 'f', 2)
        .arg(node.centroid * rate * 0.5, 0, 'f', 0)
        .arg(static_cast<double>(node.flux), 0, 'f', 3);
}

void GraphOverlay::paintTooltip(QPainter& painter, int height, const QString& text, bool selected) {
    // Anchored to the bottom left, with the same 18 pixel margin on both sides.
    const QRectF box(18, height - 110, 360, 92);
    painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
    painter.setBrush(QColor(0, 0, 0, 160));
    painter.drawRoundedRect(box, 8, 8);
    // The selection ring lies 2 pixels outside the box and is drawn without a brush, so the
    // translucent background is not darkened by a second fill.
    if (selected) {
        painter.setPen(QPen(QColor(255, 255, 255, 100), 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(-2, -2, 2, 2), 10, 10);
    }
    painter.setPen(QColor(235, 235, 235));
    painter.setBrush(Qt::NoBrush);
    QFont font = painter.font();
    font.setPointSize(10);
    painter.setFont(font);
    painter.drawText(box.adjusted(12, 10, -12, -10), Qt::AlignLeft | Qt::AlignTop, text);
}

void GraphOverlay::paintWaiting(QPainter& painter, int width, int height) {
    painter.setPen(QColor(200, 200, 200));
    QFont font = painter.font();
    font.setPointSize(12);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, width, height), Qt::AlignCenter,
                     QCoreApplication::translate(
                         "GraphOverlay", "FRG: collecting audio.\nAutomatic or manual snapshot "
                                         "when buffer is ready."));
}
