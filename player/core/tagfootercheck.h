#pragma once

#include <QByteArray>
#include <QtGlobal>

// How many bytes from the end of a file hasImpossibleApeFooter() looks at: an
// APE tag footer (32 bytes) and an ID3v1 tag after it (128 bytes).
constexpr qint64 tagFooterTailBytes = 160;

// Whether the file ends in an APE tag footer, or one right before an ID3v1
// tag, that claims a tag no file can hold: a size below the footer's own 32
// bytes, or a tag reaching past the start of the file.
//
// The decoder runs in this process, and GStreamer's tag demuxer adds the
// header's 32 bytes to the claimed size in 32-bit arithmetic: a size from
// 0xffffffe0 up wraps below the footer's own size and fails an assertion that
// aborts the whole program. Such a file is refused before it reaches the
// player; the other impossible sizes are refused with it, since no tagger
// writes them.
//
// `tail` holds the last bytes of the file (up to tagFooterTailBytes of them),
// `fileSize` the size of the whole file.
bool hasImpossibleApeFooter(const QByteArray& tail, qint64 fileSize);
