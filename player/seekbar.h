#pragma once

#include <QRect>
#include <QSlider>

// The seek bar. While a track plays its value moves five times a second, and a
// slider repaints all of itself at each move; since the bar is not opaque,
// every widget behind it repaints too. This slider repaints, when only its
// value changed, the strip between where its handle was last painted and
// where it is now (the handle and the filled groove change nowhere else), and
// nothing when the handle stays on the same pixels. Every other change
// (range, size, state, focus, hover) repaints as a slider does.
class SeekBar : public QSlider {
public:
    explicit SeekBar(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect handleRect() const;

    QRect paintedHandle; // the handle as last painted; null before the first paint
};
