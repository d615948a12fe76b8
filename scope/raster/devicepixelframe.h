#pragma once

#include <QPointF>
#include <QRect>
#include <QTransform>

class QImage;
class QPainter;
class QRegion;

// Where a widget's pixels lie on the device its painter draws on. At a
// fractional device pixel ratio (125 %, 150 % or a display of 99.9 dpi) Qt
// scales every pen, and a 1-pixel dashed or 1.4-pixel pen then leaves its
// thin-line fast path for the general stroker, many times slower. The views
// therefore compose their pictures in widget device pixels, with their own
// geometry scaled, and put them on the device one to one.
class DevicePixelFrame {
public:
    // The frame of a widget of the given logical size under a painter that
    // has just begun on it (no world transform yet).
    DevicePixelFrame(const QPainter& painter, const QSize& logicalSize);
    // A frame of the given ratio at the device origin (for images).
    DevicePixelFrame(double ratio, const QSize& logicalSize);

    double ratio() const { return scale; }
    // The widget's pixels on the device, as Qt assigns them: the position
    // and the size each rounded.
    const QRect& deviceRect() const { return device; }
    QSize size() const { return device.size(); }

    // Device pixel of a logical coordinate, relative to the widget's first
    // device pixel (the device coordinate rounded, halves up).
    int x(double logicalX) const { return toPixel(logicalX, origin.x(), device.left()); }
    int y(double logicalY) const { return toPixel(logicalY, origin.y(), device.top()); }
    // The device pixels a logical rectangle covers, relative to the widget.
    QRect map(const QRect& logical) const;
    // A length in device pixels.
    double length(double logical) const { return logical * scale; }
    // The logical pixels that hold a rectangle of widget device pixels,
    // rounded outwards with one to spare on each side: what to repaint so
    // that Qt redraws every one of those device pixels.
    static QRect logicalAround(const QRect& device, double ratio);

    // Makes the painter draw in the widget's device pixels (0, 0 = the
    // widget's first pixel); restoring the painter undoes it.
    void useDevicePixels(QPainter& painter) const;
    // Makes a painter that draws in device pixels (after useDevicePixels,
    // or on a picture of this frame's size) draw in the widget's logical
    // coordinates, for text and decoration.
    void useLogicalPixels(QPainter& painter) const;

    // The image the painter draws straight into (the window's backing
    // store, or a render() target), when it holds the given part of the
    // widget (in widget device pixels) unclipped, so that the part can be
    // written there directly, its pixel (x, y) at deviceRect().topLeft() +
    // (x, y); else null. Composing a frame in an image of its own and then
    // copying it costs as much again at full screen.
    QImage* directImage(QPainter& painter, const QRect& part) const;
    // The same image when the painter may change only part of the widget
    // (a paint event for less than all of it), with that part in writable
    // (in widget device pixels): only pixels in it may be written. Null
    // when there is no such image.
    QImage* directImage(QPainter& painter, QRegion* writable) const;

private:
    int toPixel(double logical, double originDevice, int first) const;

    double scale = 1.0;
    QPointF origin; // logical (0, 0) on the device
    QRect device;
};
