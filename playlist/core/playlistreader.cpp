#include "playlist/core/playlistreader.h"

#include "library/core/supportedtrack.h"
#include "playlist/core/boundedfile.h"
#include "playlist/core/trackpath.h"

#include <QFileInfo>
#include <QSet>
#include <QTextCodec>
#include <QUrl>

namespace {

// The IANA MIB enum of UTF-8.
constexpr int utf8Mib = 106;

// Decodes the file as UTF-8; returns false when it holds invalid or incomplete
// sequences. A byte-order mark is kept here, so that exactly one is dropped later.
bool decodeUtf8(const QByteArray& content, QString* text) {
    QTextCodec* utf8 = QTextCodec::codecForMib(utf8Mib);
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    *text = utf8->toUnicode(content.constData(), content.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

bool isCommentOrBlank(const QStringRef& line) {
    for (const QChar c : line) {
        if (!c.isSpace())
            return c == QLatin1Char('#');
    }
    return true;
}

// A "file:" entry gives its local path; a URL naming another host, or one that
// does not parse, gives nothing. QUrl calls every "file:" URL local and would
// turn "file://host/x" into the UNC path "//host/x", so the host is checked here.
bool localPathOfFileUrl(const QString& entry, QString* path) {
    QUrl url(entry, QUrl::TolerantMode);
    if (!url.isValid() || !url.isLocalFile())
        return false;
    const QString host = url.host();
    if (!host.isEmpty()) {
        if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
            return false;
        url.setHost(QString());
    }
    *path = url.toLocalFile();
    return true;
}

} // namespace

PlaylistReadResult readPlaylist(const QByteArray& content, const QString& playlistFolder,
                                const QString& suffix) {
    PlaylistReadResult result;
    if (content.size() > ownFileByteLimit) {
        result.status = PlaylistReadResult::Status::TooLarge;
        return result;
    }
    QString text;
    if (!decodeUtf8(content, &text)) {
        if (suffix.compare(QLatin1String("m3u8"), Qt::CaseInsensitive) == 0) {
            result.status = PlaylistReadResult::Status::InvalidUtf8;
            return result;
        }
        text = QString::fromLocal8Bit(content);
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    QSet<QString> taken;
    int start = 0;
    while (start <= text.size()) {
        int end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        QStringRef line = text.midRef(start, end - start);
        start = end + 1;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (isCommentOrBlank(line))
            continue;

        // The entry is the whole line: spaces around it belong to the path.
        QString entry = line.toString();
        if (entry.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            if (!localPathOfFileUrl(entry, &entry)) {
                ++result.ignored;
                continue;
            }
        } else if (entry.contains(QLatin1String("://"))) {
            ++result.ignored;
            continue;
        }
        // "\" separates folders on every platform, so that a playlist written
        // on Windows loads anywhere.
        entry.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (entry.contains(QChar(0)) || !isSupportedTrack(entry)) {
            ++result.ignored;
            continue;
        }
        const QString path = resolveTrackPath(playlistFolder, entry);
        if (path.isEmpty() || taken.contains(path)) {
            ++result.ignored;
            continue;
        }
        taken.insert(path);
        result.paths.append(path);
    }
    return result;
}

PlaylistReadResult readPlaylistFile(const QByteArray& content, const QString& playlistPath) {
    const QFileInfo info(playlistPath);
    return readPlaylist(content, info.absolutePath(), info.suffix());
}
