/*
 * Builds the log's texts and keeps its length bounded; the list itself belongs to the caller, and
 * only writeUtf8TextFile() touches the disk.
 */
#include "player/core/playbacklog.h"

#include "player/core/playernames.h"

#include <QFile>

QString playbackLogEntry(const QDateTime& when, const QString& message) {
    return when.toString(Qt::ISODateWithMs) + QStringLiteral("  ") + message;
}

void appendBoundedLogEntry(QStringList& log, const QString& entry) {
    log.append(entry);
    // A loop rather than a single removal, so that a list that was already too long also shrinks
    // to the capacity.
    while (log.size() > playbackLogCapacity)
        log.removeFirst();
}

QString playbackLogText(const QStringList& log) {
    // The entries are joined without a final newline; an empty log leaves just the version line.
    return QStringLiteral("Ondavox " ONDAVOX_VERSION_TEXT " | Qt %1\n").arg(QString::fromLatin1(qVersion())) +
           log.join(QLatin1Char('\n'));
}

QString openRecordLine(const QString& nativePath, qint64 size, bool isFile, bool readable) {
    // One substitution pass, so a "%" in a path is never taken for a placeholder.
    return QStringLiteral("--- OPEN %1 | size=%2 bytes | isFile=%3 | readable=%4")
        .arg(nativePath, QString::number(size), QString::number(isFile ? 1 : 0),
             QString::number(readable ? 1 : 0));
}

QString hexPairs(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' '));
}

QString fileHeaderLine(const QByteArray& firstBytes) {
    return QStringLiteral("File header (first %1 bytes, hex): %2")
        .arg(firstBytes.size())
        .arg(hexPairs(firstBytes));
}

QString noProgressLine(int state, int status, qint64 durationMs, int error,
                       const QString& errorString) {
    // All values go in with one arg() call, so a "%1" inside the error string stays as it is.
    return QStringLiteral("No playback progress after 15 s: state=%1 status=%2 (%3) "
                          "duration=%4 ms error=%5 (%6): %7")
        .arg(QString::number(state), QString::number(status), mediaStatusName(status),
             QString::number(durationMs), QString::number(error), playerErrorName(error),
             errorString);
}

bool writeUtf8TextFile(const QString& fileName, const QString& text, QString* errorString) {
    QFile file(fileName);
    // Truncating empties an existing file at once, so a write that fails later does not bring the
    // old content back.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *errorString = file.errorString();
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        *errorString = file.errorString();
        return false;
    }
    // write() may only have filled QFile's buffer. Closing flushes it, so an error such as a full
    // disk may show up only now and has to be asked for after the close.
    file.close();
    if (file.error() != QFileDevice::NoError) {
        *errorString = file.errorString();
        return false;
    }
    return true;
}
