/*
 * Splits a time into whole units, dropping the rest: 59999 ms gives "00:59".
 */
#include "player/core/timeformat.h"

QString formatTime(qint64 ms) {
    ms = qMax<qint64>(0, ms);
    const qint64 seconds = ms / 1000;
    const qint64 minutes = seconds / 60;
    const qint64 hours = ms / 3600000;
    // 3725000 ms is 3725 s, 62 min and 1 h: 62 % 60 is 2 and 3725 - 3720 is 5, so "1:02:05".
    const QString minutesSeconds = QStringLiteral("%1:%2")
                                       .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                                       .arg(seconds - 60 * minutes, 2, 10, QLatin1Char('0'));
    if (hours > 0)
        return QStringLiteral("%1:").arg(hours) + minutesSeconds;
    return minutesSeconds;
}
