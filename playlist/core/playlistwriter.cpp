#include "playlist/core/playlistwriter.h"

#include "playlist/core/trackpath.h"

#include <QDir>
#include <QUrl>

namespace {

bool startsWithHash(const QString& text) {
    for (const QChar c : text) {
        if (!c.isSpace())
            return c == QLatin1Char('#');
    }
    return false;
}

// Queue paths are cleaned absolute paths, so one below the folder is the
// folder's prefix plus the relative part; QDir does the general case.
QString relativeTo(const QDir& folder, const QString& prefix, const QString& trackPath) {
    if (trackPath.size() > prefix.size() && trackPath.startsWith(prefix))
        return trackPath.mid(prefix.size());
    return folder.relativeFilePath(trackPath);
}

QString lineFor(const QDir& folder, const QString& prefix, const QString& trackPath) {
    const QString relative = relativeTo(folder, prefix, trackPath);
    const bool inside = !isAbsoluteTrackPath(relative) && relative != QLatin1String("..") &&
                        !relative.startsWith(QLatin1String("../"));
    const QString& text = inside ? relative : trackPath;
    if (text.contains(QLatin1Char('\n'))) {
        // A line feed would split the entry: a URL carries it percent-encoded.
        QUrl url;
        url.setScheme(QStringLiteral("file"));
        // A drive path goes after an empty host: "file:///C:/a", not "file:C:/a".
        const bool drivePath = isAbsoluteTrackPath(text) && !text.startsWith(QLatin1Char('/'));
        url.setPath(drivePath ? QLatin1Char('/') + text : text, QUrl::DecodedMode);
        return QString::fromLatin1(url.toEncoded());
    }
    if (startsWithHash(text) || text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QStringLiteral("./") + text;
    return text;
}

} // namespace

QByteArray writePlaylist(const QStringList& trackPaths, const QString& playlistFolder) {
    const QDir folder(playlistFolder);
    QString prefix = folder.absolutePath();
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    QByteArray content("#EXTM3U\n");
    content.reserve(content.size() + trackPaths.size() * 48);
    for (const QString& trackPath : trackPaths) {
        content += lineFor(folder, prefix, trackPath).toUtf8();
        content += '\n';
    }
    return content;
}
