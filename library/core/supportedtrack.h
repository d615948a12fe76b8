#pragma once

#include <QString>

// True for the files the player handles: a suffix of "mp3" or "wav" in any
// letter case. The scanner, playlist loading and the session restore share it.
bool isSupportedTrack(const QString& path);
