#include "scope/stereolevelmeter.h"

#include "scope/raster/devicepixelframe.h"
#include "scope/repaintcoalescer.h"
#include "scope/raster/scopenumbertext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QVarLengthArray>

namespace {
// Calls write(first pixel, rect, y) for every row y of every rectangle of
// part (widget device pixels) in the image the frame's widget is drawn on.
template <typename Write>
void forEachDeviceRow(QImage& image, const DevicePixelFrame& frame, const QRegion& part,
                      Write write) {
    const QPoint origin = frame.deviceRect().topLeft();
    const qsizetype stride = image.bytesPerLine();
    for (const QRect& rect : part) {
        uchar* line = image.bits() + qsizetype(origin.y() + rect.top()) * stride +
                      qsizetype(origin.x() + rect.left()) * 4;
        for (int y = rect.top(); y <= rect.bottom(); ++y, line += stride)
            write(reinterpret_cast<QRgb*>(line), rect, y);
    }
}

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

StereoLevelMeter::StereoLevelMeter(QWidget* parent)
    // Looked up once: asking the font database costs more than a whole paint.
    : QWidget(parent), repaints(new RepaintCoalescer(*this)),
      textFont(QFontDatabase::systemFont(QFontDatabase::FixedFont)),
      lineHeight(QFontMetrics(textFont).height()) {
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
    // Only the parts whose pixels move are repainted: at 30 ticks a second
    // the scale and whatever stays put would otherwise be drawn anew each
    // time, and silence settled at the floor repaints nothing.
    // What the last tick drew stands until the levels or the width change:
    // only ticks and reset() move the levels.
    if (drawnWidth != width()) {
        for (int c = 0; c < 2; ++c)
            drawn[c] = drawnChannel(c);
    }
    const DrawnChannel before[2] = {drawn[0], drawn[1]};
    ballistics.tick(seconds);
    const int barEnd = barEndForWidth(width());
    QRegion changed;
    drawnWidth = width();
    for (int c = 0; c < 2; ++c) {
        drawn[c] = drawnChannel(c);
        const DrawnChannel& now = drawn[c];
        // A logical pixel of margin: at a fractional ratio the repainted
        // device pixels must hold every one the bar or text may touch.
        const QRect bar = barRect(c, barEnd);
        for (const auto& [from, to] : now.changedColumns(before[c]))
            changed += QRect(from - 1, bar.top() - 1, to - from + 2, bar.height() + 2);
        if (now.readout != before[c].readout)
            changed += readoutRect(c, barEnd).adjusted(-1, -1, 1, 1);
    }
    repaints->tick(changed);
}

StereoLevelMeter::DrawnChannel StereoLevelMeter::drawnChannel(int channel) const {
    // What the painting of a channel depends on, in pixels and text, at the
    // current width.
    const StereoLevelBallistics::Channel& ch = ballistics.channel(channel);
    const int barEnd = barEndForWidth(width());
    const int barWidth = barEnd - barLeft;
    DrawnChannel drawn;
    drawn.rmsX = std::max(barLeft, levelX(ch.rmsDb, barWidth));
    if (ch.peakDb > silence)
        drawn.peakX = std::min(barEnd - 1, levelX(ch.peakDb, barWidth));
    if (ch.holdDb > silence)
        drawn.holdX = std::min(barEnd - 1, levelX(ch.holdDb, barWidth));
    drawn.readout = readoutText(channel);
    return drawn;
}

QVector<QPair<int, int>> StereoLevelMeter::DrawnChannel::changedColumns(
    const DrawnChannel& before) const {
    // The columns from ... to (exclusive) whose pixels differ: between the
    // two ends of the level bar, and each moved marker's old and new column.
    QVector<QPair<int, int>> spans;
    if (rmsX != before.rmsX)
        spans.append({std::min(rmsX, before.rmsX), std::max(rmsX, before.rmsX)});
    const auto marker = [&](int x, int previous) {
        if (x == previous)
            return;
        for (int column : {x, previous}) {
            if (column >= 0)
                spans.append({column, column + 1});
        }
    };
    marker(peakX, before.peakX);
    marker(holdX, before.holdX);
    return spans;
}

QRect StereoLevelMeter::barRect(int channel, int barEnd) {
    return QRect(barLeft, channelTop(channel), barEnd - barLeft, 18);
}

QRect StereoLevelMeter::readoutRect(int channel, int barEnd) {
    return QRect(barEnd + 4, channelTop(channel), 106, 19);
}

void StereoLevelMeter::reset() {
    ballistics.reset();
    drawnWidth = -1;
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

void StereoLevelMeter::paintEvent(QPaintEvent* event) {
    // Bars and markers are filled in the widget's device pixels, each
    // logical pixel column or row becoming the device pixels it covers, so
    // edges stay sharp at any ratio; the text is laid out in logical pixels.
    // A tick repaints a bar or a readout: laying out text that lies outside
    // the repainted region would cost more than all the rest.
    const QRegion& dirty = event->region();
    QPainter painter(this);
    const DevicePixelFrame frame(painter, size());
    frame.useDevicePixels(painter);
    // Where the painter draws straight into an image (the window's backing
    // store), the solid fills are written there directly: through the
    // painter, each one is clipped against the repainted region on its own,
    // which at every tick cost more than the pixels.
    QRegion writable;
    QImage* direct = frame.directImage(painter, &writable);
    // Only the repainted parts are cleared, each with a logical pixel to
    // spare, which the clip then trims to the repainted device pixels.
    for (const QRect& part : dirty) {
        const QRect cleared = frame.map(part.adjusted(-1, -1, 1, 1));
        if (direct)
            fillDirect(*direct, frame, writable & cleared, background.rgb());
        else
            painter.fillRect(cleared, background);
    }
    painter.save();
    frame.useLogicalPixels(painter);
    painter.setFont(textFont);
    const int barEnd = barEndForWidth(width());
    const int barWidth = barEnd - barLeft;
    if (dirty.intersects(QRect(0, 0, width(), 17))) {
        painter.setPen(scaleColour);
        for (int db : scaleLabels(barWidth))
            painter.drawText(QRect(levelX(db, barWidth) - 19, 0, 38, 17), Qt::AlignCenter,
                             QString::number(db));
        painter.drawText(QRect(barEnd + 5, 0, 102, 17), Qt::AlignCenter,
                         QStringLiteral("RMS / PK"));
    }
    for (int channel = 0; channel < 2; ++channel)
        paintChannelText(painter, dirty, channel, barEnd);
    painter.restore();
    for (int channel = 0; channel < 2; ++channel) {
        if (!dirty.intersects(barRect(channel, barEnd)))
            continue;
        if (direct)
            writeChannel(*direct, frame, writable, channel, barEnd);
        else
            paintChannel(painter, frame, channel, barEnd);
    }
}

void StereoLevelMeter::fillDirect(QImage& image, const DevicePixelFrame& frame, const QRegion& part,
                                  QRgb colour) {
    forEachDeviceRow(image, frame, part, [&](QRgb* pixel, const QRect& rect, int) {
        std::fill(pixel, pixel + rect.width(), colour);
    });
}

void StereoLevelMeter::writeChannel(QImage& image, const DevicePixelFrame& frame,
                                    const QRegion& writable, int channel, int barEnd) {
    // The channel's fills, as the painter would make them in their order,
    // worked out once per distinct device row (the rows a set of fills
    // covers), then copied into the writable rows.
    const QRect bar = frame.map(barRect(channel, barEnd));
    if (bar.isEmpty())
        return;
    struct DeviceFill {
        QRect rect; // within the bar
        QRgb colour;
    };
    QVarLengthArray<DeviceFill, 8> fills;
    for (const ChannelFill& fill : channelFills(channel, barEnd)) {
        const QRect rect = frame.map(fill.logical) & bar;
        if (!rect.isEmpty())
            fills.append({rect, fill.colour.rgb()});
    }
    const auto coveringRow = [&](int y) {
        quint32 mask = 0;
        for (int i = 0; i < fills.size(); ++i)
            if (y >= fills[i].rect.top() && y <= fills[i].rect.bottom())
                mask |= 1u << i;
        return mask;
    };
    quint32 rowMask = ~0u;
    const auto rowFor = [&](quint32 mask) -> const std::vector<QRgb>& {
        if (mask != rowMask) {
            barRow.assign(size_t(bar.width()), 0);
            for (int i = 0; i < fills.size(); ++i) {
                if (!(mask & (1u << i)))
                    continue;
                const QRect& rect = fills[i].rect;
                std::fill(barRow.begin() + (rect.left() - bar.left()),
                          barRow.begin() + (rect.right() - bar.left() + 1), fills[i].colour);
            }
            rowMask = mask;
        }
        return barRow;
    };
    forEachDeviceRow(image, frame, writable & bar, [&](QRgb* pixel, const QRect& rect, int y) {
        const std::vector<QRgb>& row = rowFor(coveringRow(y));
        std::memcpy(pixel, row.data() + (rect.left() - bar.left()), size_t(rect.width()) * 4);
    });
}

int StereoLevelMeter::channelTop(int channel) {
    return 20 + 27 * channel;
}

void StereoLevelMeter::paintChannelText(QPainter& painter, const QRegion& dirty, int channel,
                                        int barEnd) const {
    painter.setPen(textColour);
    const QRect letter(3, channelTop(channel), 20, 19);
    if (dirty.intersects(letter))
        painter.drawText(letter, Qt::AlignCenter,
                         channel == 0 ? QStringLiteral("L") : QStringLiteral("R"));
    const QRect readout = readoutRect(channel, barEnd);
    if (dirty.intersects(readout))
        paintReadout(painter, readout, channel);
}

void StereoLevelMeter::paintReadout(QPainter& painter, const QRect& box, int channel) const {
    // Laid out as "RMS", "/", "peak", each a text prepared once with its
    // width: the readout changes at almost every tick, and laying out the
    // whole string anew is most of what repainting it costs. Placed as one
    // centred line would be.
    const StereoLevelBallistics::Channel& ch = ballistics.channel(channel);
    const PreparedText* parts[] = {&preparedText(levelText(ch.rmsDb)),
                                   &preparedText(QStringLiteral("/")),
                                   &preparedText(levelText(ch.peakDb))};
    double width = 0;
    for (const PreparedText* part : parts)
        width += part->width;
    QPointF at(box.x() + (box.width() - width) / 2, box.y() + (box.height() - lineHeight) / 2.0);
    for (const PreparedText* part : parts) {
        painter.drawStaticText(at, part->text);
        at.rx() += part->width;
    }
}

const StereoLevelMeter::PreparedText& StereoLevelMeter::preparedText(const QString& text) const {
    // A level text is one of about 600 ("<-60", "-59.9" ... "0.0"), so the
    // cache stays small.
    auto found = preparedTexts.find(text);
    if (found == preparedTexts.end()) {
        PreparedText prepared{QStaticText(text), QFontMetricsF(textFont).horizontalAdvance(text)};
        prepared.text.setTextFormat(Qt::PlainText);
        prepared.text.prepare(QTransform(), textFont);
        found = preparedTexts.insert(text, prepared);
    }
    return *found;
}

QVarLengthArray<StereoLevelMeter::ChannelFill, 6>
StereoLevelMeter::channelFills(int channel, int barEnd) const {
    const StereoLevelBallistics::Channel& ch = ballistics.channel(channel);
    const int barWidth = barEnd - barLeft;
    const int top = channelTop(channel);
    QVarLengthArray<ChannelFill, 6> fills;
    fills.append({QRect(barLeft, top, barWidth, 18), trackColour});

    const int rmsX = levelX(ch.rmsDb, barWidth);
    const int yellowStart = levelX(-12.0, barWidth);
    const int redStart = levelX(-3.0, barWidth);
    const auto zone = [&](int from, int to, const QColor& colour) {
        to = std::min(to, rmsX);
        if (to > from)
            fills.append({QRect(from, top, to - from, 18), colour});
    };
    zone(barLeft, yellowStart, greenZone);
    zone(yellowStart, redStart, yellowZone);
    zone(redStart, rmsX, redZone);

    // Markers: one logical pixel column, rows top ... top + 17.
    if (ch.peakDb > silence) {
        const int x = std::min(barEnd - 1, levelX(ch.peakDb, barWidth));
        fills.append({QRect(x, top, 1, 18), peakLineColour});
    }
    if (ch.holdDb > silence) {
        const int x = std::min(barEnd - 1, levelX(ch.holdDb, barWidth));
        fills.append({QRect(x, top, 1, 5), holdColour});
        fills.append({QRect(x, top + 13, 1, 5), holdColour});
    }
    return fills;
}

void StereoLevelMeter::paintChannel(QPainter& painter, const DevicePixelFrame& frame, int channel,
                                    int barEnd) const {
    for (const ChannelFill& fill : channelFills(channel, barEnd))
        painter.fillRect(frame.map(fill.logical), fill.colour);
}
