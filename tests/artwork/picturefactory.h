#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

// Builds picture files for the artwork tests in memory, including broken and
// hostile ones, without ever allocating the large pictures they pretend to be.
namespace picturefactory {

QImage solid(int width, int height, const QColor& colour);
// The image encoded in one of Qt's writable formats ("png", "jpg", "bmp", "tif", "webp").
QByteArray encoded(const QImage& image, const char* format);
// A small baseline JPEG whose frame header declares width × height. Decoders
// read its few real blocks and fill the rest, as with a file cut inside its data.
QByteArray jpegDeclaring(int width, int height);
// A small PNG whose IHDR declares width × height (with a valid chunk CRC).
QByteArray pngDeclaring(int width, int height);
// A JPEG of image carrying an EXIF orientation tag (6 = turn 90° clockwise to view).
QByteArray jpegWithOrientation(const QImage& image, int orientation);
// A 1 × 1 GIF (Qt has no GIF writer).
QByteArray tinyGif();
// A cover-like picture: a gradient with a title, for screenshots and benchmarks.
QImage renderedCover(int side, const QString& title, const QString& subtitle);

bool write(const QString& path, const QByteArray& bytes);

} // namespace picturefactory
