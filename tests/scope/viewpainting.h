#pragma once

// Shared by the view tests: the device pixel ratios they paint at, a view
// painted into an image at a ratio, the device pixel of a logical
// coordinate, a view shown and exposed, and a count of the paint events a
// widget receives.

#include <cmath>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <QWidget>

namespace ViewPainting {

// The device pixel of a logical coordinate (rounded, halves up, as Qt
// places widgets), for a widget at the device origin.
inline int devicePixel(double logical, double ratio) {
    return int(std::floor(logical * ratio + 0.5));
}

// The device pixel ratios every view is painted at: 100 %, 125 %, 150 %.
inline QVector<double> ratios() {
    return {1.0, 1.25, 1.5};
}

// A data table of one column "ratio" with a row per ratio.
inline void addRatioRows() {
    QTest::addColumn<double>("ratio"); // device pixels per logical pixel
    for (double ratio : ratios())
        QTest::addRow("%s", QByteArray::number(ratio).constData()) << ratio;
}

// The widget rendered into an image of its device-pixel size at the ratio.
inline QImage renderAt(QWidget& widget, double ratio,
                       QImage::Format format = QImage::Format_RGB32) {
    QImage image(devicePixel(widget.width(), ratio), devicePixel(widget.height(), ratio), format);
    image.fill(Qt::black);
    image.setDevicePixelRatio(ratio);
    widget.render(&image);
    image.setDevicePixelRatio(1.0);
    return image;
}

// Resizes and shows the widget; true once its window is exposed, so that the
// paints a test counts afterwards are the view's own, not the first showing's.
inline bool showExposed(QWidget& widget, int width, int height) {
    widget.resize(width, height);
    widget.show();
    return QTest::qWaitForWindowExposed(&widget);
}

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// The union of the regions a widget repaints.
class PaintedRegion : public QObject {
public:
    explicit PaintedRegion(QWidget& widget) { widget.installEventFilter(this); }
    QRegion region;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

} // namespace ViewPainting
