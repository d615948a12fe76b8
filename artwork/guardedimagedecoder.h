#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Decodes one picture file with limits, because pictures are outside input: a
// header may declare a size far beyond what the file holds (a decompression
// bomb). The declared size is checked before any pixel is decoded.
class GuardedImageDecoder {
public:
    enum class Outcome { Decoded, UnknownSize, TooManyPixels, Undecodable };

    struct Result {
        QImage image; // null unless outcome is Decoded
        Outcome outcome = Outcome::Undecodable;
    };

    // Pictures declaring more pixels than this are refused undecoded.
    static constexpr qint64 maxPixels = 80000000;
    // Decoded pictures are at most this many pixels on each side.
    static constexpr int maxSide = 4096;

    // The largest size within side × side with the aspect ratio of size (each
    // dimension at least 1); size itself when it already fits.
    static QSize fitWithin(const QSize& size, int side);
    // Format detected by the reader, orientation tags applied.
    static Result decode(const QString& path);
};
