#pragma once

#include <QImage>
#include <vector>

// The background the oscilloscope's traces lie on, read a pixel at a time
// down columns: its most common colour, and a bit for every pixel that
// differs from it, column by column. Only those few pixels (the graticule's
// lines and its text) are read from the image. Reading every pixel from
// the image, row-major, missed the cache at nearly every one of them.
class OscilloscopeBackdrop {
public:
    // Takes the background; rebuilds the bits only when it changed.
    void setImage(const QImage& background);

    QRgb pixel(int x, int y) const {
        const quint64 word = differs[size_t(x) * size_t(wordsPerColumn) + size_t(y >> 6)];
        return ((word >> (y & 63)) & 1u) ? reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]
                                         : plain;
    }

private:
    QImage image;
    qint64 key = 0;
    QRgb plain = 0;
    int wordsPerColumn = 0;
    std::vector<quint64> differs;
};
