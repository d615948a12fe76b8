#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The in-memory playback log: its bound, its entry form and the lines the
// controller writes into it. Nothing here touches a player or a widget.

constexpr int playbackLogCapacity = 1000;

// "2026-03-01T14:05:09.123  message" in local time.
QString playbackLogEntry(const QDateTime& when, const QString& message);

// Appends one entry and drops the oldest ones beyond the capacity.
void appendBoundedLogEntry(QStringList& log, const QString& entry);

// What the diagnostics dialog shows and saves: a version line, then the entries.
QString playbackLogText(const QStringList& log);

QString openRecordLine(const QString& nativePath, qint64 size, bool isFile, bool readable);

// Lower-case hexadecimal pairs separated by single spaces.
QString hexPairs(const QByteArray& bytes);
QString fileHeaderLine(const QByteArray& firstBytes);

QString noProgressLine(int state, int status, qint64 durationMs, int error,
                       const QString& errorString);

// Replaces the file with the text in UTF-8; on failure the file's error string.
bool writeUtf8TextFile(const QString& fileName, const QString& text, QString* errorString);
