#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QTimer>

class QStatusBar;

// Shows messages on a status bar so that a lasting message (one without a
// timeout) does not cut a timed one short: while a timed message is up, the
// lasting one waits until its time is over and then takes the bar, unless a
// newer message has taken it meanwhile.
class StatusMessages {
public:
    explicit StatusMessages(QStatusBar* bar);

    void showTimed(const QString& text, int timeoutMs);
    void showLasting(const QString& text);

private:
    void showWaiting();

    QStatusBar* bar;
    QString timedText;
    QDeadlineTimer timedEnd; // expired while no timed message is up
    QString waitingText;
    QTimer waitTimer;
};
