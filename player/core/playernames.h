#pragma once

#include <QString>

// Names of QMediaPlayer's state, media status and error numbers as the
// playback log writes them; numbers outside the known ranges get a catch-all.
QString playerStateName(int state);
QString mediaStatusName(int status);
QString playerErrorName(int error);
