#pragma once

#include <cstdio>
#include <QProcess>
#include <QString>
#include <QStringList>

// Music-like material for the benchmarks that play a track through the real
// player: a chord sequence of plucked notes with a little noise, made by sox
// as a 16-bit stereo WAV file of 4 s × `repeats` + 4 s. False (and a line on
// the standard error) when sox failed.
inline bool makeChordTrack(const QString& path, int sampleRate, int repeats) {
    const QStringList sox{"-n",    "-r",        QString::number(sampleRate),
                          "-c",    "2",         "-b",
                          "16",    path,        "synth",
                          "4",     "pluck",     "262",
                          "pluck", "330",       "pluck",
                          "392",   "pinknoise", "vol",
                          "0.5",   "repeat",    QString::number(repeats)};
    if (QProcess::execute("sox", sox) != 0) {
        std::fprintf(stderr, "sox failed\n");
        return false;
    }
    return true;
}
