#include "ui/statusmessages.h"

#include <QStatusBar>

StatusMessages::StatusMessages(QStatusBar* statusBar) : bar(statusBar) {
    waitTimer.setSingleShot(true);
    QObject::connect(&waitTimer, &QTimer::timeout, bar, [this] { showWaiting(); });
}

void StatusMessages::showTimed(const QString& text, int timeoutMs) {
    waitTimer.stop();
    bar->showMessage(text, timeoutMs);
    timedText = text;
    timedEnd.setRemainingTime(timeoutMs);
}

void StatusMessages::showLasting(const QString& text) {
    const qint64 remaining = timedEnd.remainingTime();
    if (remaining > 0 && bar->currentMessage() == timedText) {
        waitingText = text;
        waitTimer.start(int(remaining));
        return;
    }
    waitTimer.stop();
    bar->showMessage(text);
}

void StatusMessages::showWaiting() {
    // The bar clears the timed message on its own timer, which may run just
    // before or just after this one.
    const QString shown = bar->currentMessage();
    if (shown.isEmpty() || shown == timedText)
        bar->showMessage(waitingText);
}
