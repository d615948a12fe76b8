#pragma once

#include <QString>

// What the desktop's media controls show of a track: the title, artist, album
// and track number of its tags. Only the media controls read tags; the rest of
// the program names tracks by their file names.
struct TrackTags {
    QString title;
    QString artist;
    QString album;
    int trackNumber = 0; // 0: none

    bool isEmpty() const {
        return title.isEmpty() && artist.isEmpty() && album.isEmpty() && trackNumber == 0;
    }
};

// Files larger than this are not read for tags at all.
constexpr qint64 MaxTaggedFileBytes = 512LL * 1024 * 1024;

// Reads the tags of an MP3 or WAV file. A file that is missing, too large,
// broken or of another kind gives empty tags. It may take a while on a large or
// slow file: call it off the GUI thread.
TrackTags readTrackTags(const QString& path);
