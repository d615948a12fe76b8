#pragma once

#include <QString>

// "mm:ss", or "h:mm:ss" from one hour on; negative times count as 0.
QString formatTime(qint64 ms);
