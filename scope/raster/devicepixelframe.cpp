#include "scope/raster/devicepixelframe.h"

#include <cmath>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

namespace {
// The device pixel a device coordinate rounds to, halves up: Qt places a
// widget's native area so (position and size each rounded), and the views
// follow it so that they paint exactly the pixels Qt gives them.
int pixelAt(double deviceCoordinate) {
    return int(std::floor(deviceCoordinate + 0.5));
}
} // namespace

DevicePixelFrame::DevicePixelFrame(const QPainter& painter, const QSize& logicalSize) {
    const QTransform base = painter.deviceTransform();
    // The views paint with scale and translation only; anything else (never
    // the case for widgets) is drawn at ratio 1 where Qt puts it.
    if (base.type() <= QTransform::TxScale && base.m11() > 0.0 && base.m22() > 0.0)
        scale = base.m11();
    origin = base.map(QPointF(0, 0));
    if (base.type() > QTransform::TxScale)
        origin = QPointF(0, 0);
    device = QRect(QPoint(pixelAt(origin.x()), pixelAt(origin.y())),
                   QSize(pixelAt(logicalSize.width() * scale), pixelAt(logicalSize.height() * scale)));
}

DevicePixelFrame::DevicePixelFrame(double ratio, const QSize& logicalSize)
    : scale(ratio > 0.0 ? ratio : 1.0) {
    device = QRect(0, 0, pixelAt(logicalSize.width() * scale),
                   pixelAt(logicalSize.height() * scale));
}

int DevicePixelFrame::toPixel(double logical, double originDevice, int first) const {
    return pixelAt(originDevice + logical * scale) - first;
}

QRect DevicePixelFrame::map(const QRect& logical) const {
    if (logical.isNull())
        return QRect();
    const QPoint topLeft(x(logical.left()), y(logical.top()));
    const QPoint end(x(logical.left() + logical.width()), y(logical.top() + logical.height()));
    return QRect(topLeft, end - QPoint(1, 1));
}

void DevicePixelFrame::useDevicePixels(QPainter& painter) const {
    // World transform W with W * device = a plain translation to the
    // widget's first device pixel.
    const QTransform device_ = painter.worldTransform().inverted() * painter.deviceTransform();
    painter.setWorldTransform(QTransform::fromTranslate(device.left(), device.top()) *
                              device_.inverted());
}

void DevicePixelFrame::useLogicalPixels(QPainter& painter) const {
    painter.setWorldTransform(QTransform::fromScale(scale, scale) * painter.worldTransform());
}

QImage* DevicePixelFrame::directImage(QPainter& painter, const QRect& part) const {
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return nullptr;
    QPaintDevice* target = engine->paintDevice();
    if (!target || target->devType() != QInternal::Image)
        return nullptr;
    QImage* image = static_cast<QImage*>(target);
    if ((image->format() != QImage::Format_RGB32 &&
         image->format() != QImage::Format_ARGB32_Premultiplied) ||
        !image->isDetached())
        return nullptr;
    if (painter.deviceTransform().type() > QTransform::TxScale)
        return nullptr;
    const QRect area = part.translated(device.topLeft());
    const QRegion clip = engine->systemClip();
    if (!image->rect().contains(area) || (!clip.isEmpty() && !(QRegion(area) - clip).isEmpty()))
        return nullptr;
    return image;
}

QImage* DevicePixelFrame::directImage(QPainter& painter, QRegion* writable) const {
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine)
        return nullptr;
    QRegion clip = engine->systemClip();
    if (clip.isEmpty())
        clip = QRegion(device);
    clip &= device;
    if (clip.isEmpty())
        return nullptr;
    clip.translate(-device.topLeft());
    QImage* image = directImage(painter, *clip.begin());
    if (image)
        *writable = clip;
    return image;
}

QRect DevicePixelFrame::logicalAround(const QRect& device, double ratio) {
    return QRect(QPoint(int(std::floor(device.left() / ratio)) - 1,
                        int(std::floor(device.top() / ratio)) - 1),
                 QPoint(int(std::ceil((device.right() + 1) / ratio)) + 1,
                        int(std::ceil((device.bottom() + 1) / ratio)) + 1));
}
