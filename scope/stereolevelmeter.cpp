#include "scope/stereolevelmeter.h"

#include "scope/devicepixelframe.h"
#include "scope/scopenumbertext.h"

#include <algorithm>
#include <cmath>
#include <QFontDatabase>
#include <QPainter>

namespace {
const QColor background(15, 22, 29);
const QColor scaleColour(160, 181, 193);
const QColor textColour(198, 215, 224);
const QColor trackColour(37, 49, 58);
const QColor greenZone(67, 192, 139);
const QColor yellowZone(224, 188, 74);
const QColor redZone(239, 97, 83);
const QColor peakLineColour(235, 239, 242);
const QColor holdColour(255, 190, 80);
constexpr double silence = StereoLevelBallistics::silenceDb;
} // namespace

StereoLevelMeter::StereoLevelMeter(QWidget* parent) : QWidget(parent) {
    // paintEvent covers every pixel: Qt need not paint the panel under it
    // at every tick.
    setAttribute(Qt::WA_OpaquePaintEvent);
    tickClock.start();
}

QSize StereoLevelMeter::sizeHint() const {
    return QSize(440, 82);
}

void StereoLevelMeter::addBlock(const QVector<float>& interleavedStereo, int frames) {
    ballistics.addBlock(interleavedStereo, frames);
}

void StereoLevelMeter::tick() {
    advance(tickClock.restart() / 1000.0);
}

void StereoLevelMeter::advance(double seconds) {
    // Silence that has settled at the floor draws the same bars every tick.
    const QVector<double> before = drawnState();
    ballistics.tick(seconds);
    if (drawnState() != before)
        update();
}

QVector<double> StereoLevelMeter::drawnState() const {
    // What the painting depends on: each channel's three levels.
    QVector<double> state;
    for (int c = 0; c < 2; ++c) {
        const StereoLevelBallistics::Channel& ch = ballistics.channel(c);
        state << ch.rmsDb << ch.peakDb << ch.holdDb;
    }
    return state;
}

void StereoLevelMeter::reset() {
    ballistics.reset();
    tickClock.restart();
    update();
}

int StereoLevelMeter::barEndForWidth(int width) {
    return std::max(26, width - 112);
}

int StereoLevelMeter::levelX(double db, int barWidth) {
    return barLeft + int(std::floor((db - silence) * barWidth / -silence + 0.5));
}

QVector<int> StereoLevelMeter::scaleLabels(int barWidth) {
    if (barWidth < 220)
        return {-60, -36, -12, 0};
    return {-60, -48, -36, -24, -12, -6, 0};
}

QString StereoLevelMeter::levelText(double db) {
    if (db <= silence)
        return QStringLiteral("<-60");
    return ScopeNumberText::fixed(db, 1);
}

QString StereoLevelMeter::readoutText(int channel) const {
    const StereoLevelBallistics::Channel& ch = ballistics.channel(channel);
    return levelText(ch.rmsDb) + QLatin1Char('/') + levelText(ch.peakDb);
}

void StereoLevelMeter::paintEvent(QPaintEvent*) {
    // Bars and markers are filled in the widget's device pixels, each
    // logical pixel column or row becoming the device pixels it covers, so
    // edges stay sharp at any ratio; the text is laid out in logical pixels.
    QPainter painter(this);
    const DevicePixelFrame frame(painter, size());
    frame.useDevicePixels(painter);
    painter.fillRect(QRect(QPoint(0, 0), frame.size()), background);
    painter.save();
    frame.useLogicalPixels(painter);
    painter.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const int barEnd = barEndForWidth(width());
    const int barWidth = barEnd - barLeft;
    painter.setPen(scaleColour);
    for (int db : scaleLabels(barWidth))
        painter.drawText(QRect(levelX(db, barWidth) - 19, 0, 38, 17), Qt::AlignCenter,
                         QString::number(db));
    painter.drawText(QRect(barEnd + 5, 0, 102, 17), Qt::AlignCenter, QStringLiteral("RMS / PK"));
    for (int channel = 0; channel < 2; ++channel)
        paintChannelText(painter, channel, barEnd);
    painter.restore();
    paintChannel(painter, frame, 0, barEnd);
    paintChannel(painter, frame, 1, barEnd);
}

int StereoLevelMeter::channelTop(int channel) {
    return 20 + 27 * channel;
}

void StereoLevelMeter::paintChannelText(QPainter& painter, int channel, int barEnd) const {
    const int top = channelTop(channel);
    painter.setPen(textColour);
    painter.drawText(QRect(3, top, 20, 19), Qt::AlignCenter,
                     channel == 0 ? QStringLiteral("L") : QStringLiteral("R"));
    painter.drawText(QRect(barEnd + 4, top, 106, 19), Qt::AlignCenter, readoutText(channel));
}

void StereoLevelMeter::paintChannel(QPainter& painter, const DevicePixelFrame& frame, int channel,
                                    int barEnd) const {
    const StereoLevelBallistics::Channel& ch = ballistics.channel(channel);
    const int barWidth = barEnd - barLeft;
    const int top = channelTop(channel);
    const auto fill = [&](const QRect& logical, const QColor& colour) {
        painter.fillRect(frame.map(logical), colour);
    };
    fill(QRect(barLeft, top, barWidth, 18), trackColour);

    const int rmsX = levelX(ch.rmsDb, barWidth);
    const int yellowStart = levelX(-12.0, barWidth);
    const int redStart = levelX(-3.0, barWidth);
    const auto zone = [&](int from, int to, const QColor& colour) {
        to = std::min(to, rmsX);
        if (to > from)
            fill(QRect(from, top, to - from, 18), colour);
    };
    zone(barLeft, yellowStart, greenZone);
    zone(yellowStart, redStart, yellowZone);
    zone(redStart, rmsX, redZone);

    // Markers: one logical pixel column, rows top ... top + 17.
    if (ch.peakDb > silence) {
        const int x = std::min(barEnd - 1, levelX(ch.peakDb, barWidth));
        fill(QRect(x, top, 1, 18), peakLineColour);
    }
    if (ch.holdDb > silence) {
        const int x = std::min(barEnd - 1, levelX(ch.holdDb, barWidth));
        fill(QRect(x, top, 1, 5), holdColour);
        fill(QRect(x, top + 13, 1, 5), holdColour);
    }
}
