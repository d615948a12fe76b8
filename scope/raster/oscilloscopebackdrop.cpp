/*
 * Reduces a background image to its most frequent colour and a column-major bitmap of the pixels
 * that differ, which pixel() consults before it touches the image.
 */
#include "scope/raster/oscilloscopebackdrop.h"

#include <unordered_map>

void OscilloscopeBackdrop::setImage(const QImage& background) {
    // While no image is held the key proves nothing, so the first call goes on to build.
    if (!image.isNull() && background.cacheKey() == key)
        return;
    image = background.convertToFormat(QImage::Format_RGB32);
    key = background.cacheKey();
    const int width = image.width();
    const int height = image.height();
    std::unordered_map<QRgb, int> counts;
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            ++counts[row[x]];
    }
    int most = 0;
    for (const auto& [colour, count] : counts) {
        if (count > most) {
            most = count;
            plain = colour;
        }
    }
    // Rounded up to whole words: 65 rows take 2, and row 64 is bit 0 of the second.
    wordsPerColumn = (height + 63) / 64;
    differs.assign(size_t(width) * size_t(wordsPerColumn), 0);
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (row[x] != plain)
                differs[size_t(x) * size_t(wordsPerColumn) + size_t(y >> 6)] |= quint64(1)
                                                                                << (y & 63);
        }
    }
}
