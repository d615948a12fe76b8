#include "scope/repaintcoalescer.h"

#include <QEvent>
#include <QWidget>

namespace {
// Repaints are deferred while the window is repainted for others about as
// often as the ticks come, on a running average: a view that repaints now
// and then (a slow histogram) must not hold the widget back, and a frame
// that comes a little after a tick now and a little before it then must
// not stop the deferring.
constexpr double averageWeight = 0.25;
constexpr double rateToDefer = 0.9;
} // namespace

RepaintCoalescer::RepaintCoalescer(QWidget& widget) : QObject(&widget), widget(widget) {}

void RepaintCoalescer::tick(const QRegion& changed) {
    watchWindow();
    othersRate += averageWeight * (othersRepaints - othersRate);
    othersRepaints = 0;
    QRegion region = changed;
    if (!pending.isEmpty()) {
        // No window repaint came along since the last tick.
        region += pending;
        pending = QRegion();
    }
    if (region.isEmpty())
        return;
    if (othersRate >= rateToDefer && widget.isVisible()) {
        pending = region;
        return;
    }
    ownRequest = true;
    widget.update(region);
}

void RepaintCoalescer::watchWindow() {
    QWidget* window = widget.window();
    if (window == watchedWindow)
        return;
    if (watchedWindow)
        watchedWindow->removeEventFilter(this);
    watchedWindow = window;
    window->installEventFilter(this);
    othersRate = 0.0;
}

bool RepaintCoalescer::eventFilter(QObject* watched, QEvent* event) {
    // The window's repaint request arrives before the window repaints what
    // is dirty: a region marked now is painted in the same pass.
    if (watched == watchedWindow && event->type() == QEvent::UpdateRequest) {
        if (ownRequest)
            ownRequest = false;
        else
            ++othersRepaints;
        if (!pending.isEmpty()) {
            widget.update(pending);
            pending = QRegion();
        }
    }
    return false;
}
