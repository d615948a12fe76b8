#include "player/mpris/tracktags.h"

#include <QFile>
#include <QFileInfo>

#include <taglib/fileref.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/wavfile.h>

namespace {

QString fromTagLib(const TagLib::String& text) {
    return QString::fromStdWString(text.toWString()).trimmed();
}

TrackTags tagsOf(const TagLib::Tag* tag) {
    TrackTags tags;
    if (!tag)
        return tags;
    tags.title = fromTagLib(tag->title());
    tags.artist = fromTagLib(tag->artist());
    tags.album = fromTagLib(tag->album());
    tags.trackNumber = tag->track() < 100000 ? int(tag->track()) : 0;
    return tags;
}

} // namespace

TrackTags readTrackTags(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable() || info.size() > MaxTaggedFileBytes)
        return {};
    const QByteArray name = QFile::encodeName(path);
    // The type is chosen by the suffix, as everywhere else in the program, and
    // the audio properties are not read: only the tag frames are parsed.
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("mp3")) {
        TagLib::MPEG::File file(name.constData(), false);
        return file.isValid() ? tagsOf(file.tag()) : TrackTags{};
    }
    if (suffix == QLatin1String("wav")) {
        TagLib::RIFF::WAV::File file(name.constData(), false);
        return file.isValid() ? tagsOf(file.tag()) : TrackTags{};
    }
    return {};
}
