/*
 * Builds the playlist text in memory, one line per track, choosing for each path the form that
 * reads back as the same file.
 */
#include "playlist/playlistwriter.h"

#include "playlist/trackpath.h"

#include <QDir>
#include <QUrl>

namespace {

// Leading white space is skipped, so "  #a.mp3" counts as well.
bool startsWithHash(const QString& text) {
    for (const QChar c : text) {
        if (!c.isSpace())
            return c == QLatin1Char('#');
    }
    return false;
}

QString lineFor(const QDir& folder, const QString& trackPath) {
    const QString relative = folder.relativeFilePath(trackPath);
    // For the folder "/m", "/m/a/b.mp3" becomes "a/b.mp3", while "/x/c.mp3" becomes "../x/c.mp3"
    // and is written in full. Testing for "../" with its slash keeps a name like "..a.mp3" inside.
    const bool inside = !isAbsoluteTrackPath(relative) && relative != QLatin1String("..") &&
                        !relative.startsWith(QLatin1String("../"));
    const QString& text = inside ? relative : trackPath;
    if (text.contains(QLatin1Char('\n'))) {
        // A line feed would split the entry: a URL carries it percent-encoded.
        QUrl url;
        url.setScheme(QStringLiteral("file"));
        url.setPath(text, QUrl::DecodedMode);
        return QString::fromLatin1(url.toEncoded());
    }
    if (startsWithHash(text) || text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QStringLiteral("./") + text;
    return text;
}

} // namespace

QByteArray writePlaylist(const QStringList& trackPaths, const QString& playlistFolder) {
    const QDir folder(playlistFolder);
    QByteArray content("#EXTM3U\n");
    // Only an estimate that saves reallocations; longer lines still fit.
    content.reserve(content.size() + trackPaths.size() * 48);
    for (const QString& trackPath : trackPaths) {
        content += lineFor(folder, trackPath).toUtf8();
        content += '\n';
    }
    return content;
}
