/*
 * Maps numbers to fixed English names, taking plain ints so that any value can be logged.
 */
#include "player/core/playernames.h"

QString playerStateName(int state) {
    switch (state) {
    case 1:
        return QStringLiteral("Playing");
    case 2:
        return QStringLiteral("Paused");
    // There is no separate catch-all here: 0 and every unknown number read as "Stopped".
    default:
        return QStringLiteral("Stopped");
    }
}

QString mediaStatusName(int status) {
    // The position is the status number, so the order must follow QMediaPlayer's enum: 3 gives
    // "LoadedMedia".
    static const char* const names[] = {
        "UnknownMediaStatus", "NoMedia",       "LoadingMedia", "LoadedMedia",  "StalledMedia",
        "BufferingMedia",     "BufferedMedia", "EndOfMedia",   "InvalidMedia",
    };
    if (status < 0 || status >= int(std::size(names)))
        return QStringLiteral("OtherStatus");
    return QLatin1String(names[status]);
}

QString playerErrorName(int error) {
    // Indexed by error number in the same way; the range check below must come before the access.
    static const char* const names[] = {
        "NoError",      "ResourceError",     "FormatError",
        "NetworkError", "AccessDeniedError", "ServiceMissingError",
    };
    if (error < 0 || error >= int(std::size(names)))
        return QStringLiteral("OtherError");
    return QLatin1String(names[error]);
}
