#pragma once

#include <QDir>
#include <QFile>
#include <QString>

// The music collection the library benchmarks scan: 100 artists of 20 albums
// (2,000 folders) of 50 empty tracks (100,000 tracks, a third WAV), plus
// `otherFilesPerAlbum` files of other kinds in each album. Empty files do:
// the scan lists tracks by name and readability. False if a folder or file
// could not be made.
inline bool generateCollection(const QString& root, int otherFilesPerAlbum) {
    constexpr int artists = 100;
    constexpr int albumsPerArtist = 20;
    constexpr int tracksPerAlbum = 50;
    const char* otherSuffixes[] = {"jpg", "txt", "flac", "cue", "log"};
    for (int artist = 0; artist < artists; ++artist) {
        for (int album = 0; album < albumsPerArtist; ++album) {
            const QString folder = QStringLiteral("%1/Artist %2/Album %3 (%4)")
                                       .arg(root)
                                       .arg(artist + 1)
                                       .arg(album + 1)
                                       .arg(1970 + album);
            if (!QDir().mkpath(folder))
                return false;
            for (int track = 0; track < tracksPerAlbum; ++track) {
                QFile file(QStringLiteral("%1/%2 Track title %3.%4")
                               .arg(folder)
                               .arg(track + 1)
                               .arg(track * 7919 % 1000)
                               .arg(track % 3 == 0 ? "wav" : "mp3"));
                if (!file.open(QIODevice::WriteOnly))
                    return false;
            }
            for (int other = 0; other < otherFilesPerAlbum; ++other) {
                QFile file(QStringLiteral("%1/extra %2.%3")
                               .arg(folder)
                               .arg(other)
                               .arg(otherSuffixes[other % 5]));
                if (!file.open(QIODevice::WriteOnly))
                    return false;
            }
        }
    }
    return true;
}
