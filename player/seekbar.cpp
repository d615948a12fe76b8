#include "player/seekbar.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace {

// Antialiased edges of a rounded handle may touch the pixel beside its rectangle.
constexpr int EdgeMargin = 1;

} // namespace

SeekBar::SeekBar(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {}

void SeekBar::sliderChange(SliderChange change) {
    if (change != SliderValueChange || paintedHandle.isNull()) {
        QSlider::sliderChange(change);
        return;
    }
    const QRect handle = handleRect();
    if (handle == paintedHandle)
        return; // the same pixels: nothing to repaint
    // The strip spans the bar across the slider's direction, so it holds the
    // filled part of the groove between the two handle places as well.
    const QRect both = handle.united(paintedHandle);
    const QRect strip = orientation() == Qt::Horizontal
                            ? QRect(both.left() - EdgeMargin, 0, both.width() + 2 * EdgeMargin, height())
                            : QRect(0, both.top() - EdgeMargin, width(), both.height() + 2 * EdgeMargin);
    update(strip);
}

void SeekBar::paintEvent(QPaintEvent* event) {
    QSlider::paintEvent(event);
    paintedHandle = handleRect();
}

QRect SeekBar::handleRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}
