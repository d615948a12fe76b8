#include "scope/stereolevelmeter.h"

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
    QPainter painter(this);
    painter.fillRect(rect(), background);
    painter.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const int barEnd = barEndForWidth(width());
    const int barWidth = barEnd - barLeft;
    painter.setPen(scaleColour);
    for (int db : scaleLabels(barWidth))
        painter.drawText(QRect(levelX(db, barWidth) - 19, 0, 38, 17), Qt::AlignCenter,
                         QString::number(db));
    painter.drawText(QRect(barEnd + 5, 0, 102, 17), Qt::AlignCenter, QStringLiteral("RMS / PK"));
    paintChannel(painter, 0, barEnd);
    paintChannel(painter, 1, barEnd);
}

void StereoLevelMeter::paintChannel(QPainter& painter, int channel, int barEnd) const {
    const StereoLevelBallistics::Channel& ch = ballistics.channel(channel);
    const int barWidth = barEnd - barLeft;
    const int top = 20 + 27 * channel;
    painter.setPen(textColour);
    painter.drawText(QRect(3, top, 20, 19), Qt::AlignCenter,
                     channel == 0 ? QStringLiteral("L") : QStringLiteral("R"));
    painter.fillRect(QRect(barLeft, top, barWidth, 18), trackColour);

    const int rmsX = levelX(ch.rmsDb, barWidth);
    const int yellowStart = levelX(-12.0, barWidth);
    const int redStart = levelX(-3.0, barWidth);
    const auto zone = [&](int from, int to, const QColor& colour) {
        to = std::min(to, rmsX);
        if (to > from)
            painter.fillRect(QRect(from, top, to - from, 18), colour);
    };
    zone(barLeft, yellowStart, greenZone);
    zone(yellowStart, redStart, yellowZone);
    zone(redStart, rmsX, redZone);

    if (ch.peakDb > silence) {
        const int x = std::min(barEnd - 1, levelX(ch.peakDb, barWidth));
        painter.setPen(peakLineColour);
        painter.drawLine(x, top, x, top + 17);
    }
    if (ch.holdDb > silence) {
        const int x = std::min(barEnd - 1, levelX(ch.holdDb, barWidth));
        painter.setPen(holdColour);
        painter.drawLine(x, top, x, top + 4);
        painter.drawLine(x, top + 13, x, top + 17);
    }
    painter.setPen(textColour);
    painter.drawText(QRect(barEnd + 4, top, 106, 19), Qt::AlignCenter, readoutText(channel));
}
