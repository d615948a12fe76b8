#pragma once

#include <QObject>
#include <QPointer>
#include <QRegion>

class QWidget;

// Sends the repaints of a widget that changes at a steady tick (the level
// meter) along with the window's next repaint while other widgets repaint
// the window between every two ticks (a view drawing its frames), so that
// both reach the screen in one pass instead of two; each pass costs a round
// trip to the display server and a flush. Otherwise, and whenever a
// deferred repaint found no window repaint to go with before the next tick,
// the widget is repainted at once: nothing waits longer than one tick.
class RepaintCoalescer : public QObject {
public:
    explicit RepaintCoalescer(QWidget& widget);

    // What changed at this tick, in the widget's coordinates.
    void tick(const QRegion& changed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();

    QWidget& widget;
    QPointer<QWidget> watchedWindow;
    QRegion pending;
    // The next window repaint is (also) the one this widget asked for.
    bool ownRequest = false;
    // Window repaints for others since the last tick, and their running
    // average per tick.
    int othersRepaints = 0;
    double othersRate = 0.0;
};
