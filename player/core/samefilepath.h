#pragma once

#include <QString>

// What two track paths must share to name the same file, as the file system
// compares names: on Windows, whose file systems ignore case, the path
// case-folded ("ÜBERLÄNGE.MP3" and "Überlänge.mp3" are one file); elsewhere
// the path itself. The queue's "already queued" rule compares these; the
// paths themselves are kept and written as they were given.
QString sameFileKey(const QString& path);
