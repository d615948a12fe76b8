/*
 * Produces small pictures in memory and, where a test needs an odd one, edits the encoded bytes
 * afterwards. The declaring functions overwrite the size fields of a tiny valid file, so its pixel
 * data no longer matches its header; the orientation function splices an extra segment into a
 * finished JPEG.
 */
#include "tests/artwork/picturefactory.h"

#include <QBuffer>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>

namespace picturefactory {

namespace {

// Bitwise CRC-32 as PNG uses it: start with all ones, shift right with the reflected polynomial,
// invert at the end.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Overwrites in place, so both bytes must exist already; 10000 becomes 0x27 0x10, and bits above
// the sixteenth are lost.
void putBigEndian16(QByteArray& bytes, int at, int value) {
    bytes[at] = char((value >> 8) & 0xFF);
    bytes[at + 1] = char(value & 0xFF);
}

void putBigEndian32(QByteArray& bytes, int at, quint32 value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
}

} // namespace

QImage solid(int width, int height, const QColor& colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

QByteArray jpegDeclaring(int width, int height) {
    QByteArray bytes = encoded(solid(16, 16, QColor(40, 90, 160)), "jpg");
    const int frame = bytes.indexOf("\xFF\xC0");
    if (frame < 0)
        return {};
    // Marker, length (2), precision (1), then height and width.
    putBigEndian16(bytes, frame + 5, height);
    putBigEndian16(bytes, frame + 7, width);
    return bytes;
}

QByteArray pngDeclaring(int width, int height) {
    QByteArray bytes = encoded(solid(8, 8, QColor(200, 60, 40)), "png");
    // Signature (8), chunk length (4), "IHDR" at 12, width at 16, height at 20,
    // thirteen data bytes, then the CRC of type and data at 29.
    putBigEndian32(bytes, 16, quint32(width));
    putBigEndian32(bytes, 20, quint32(height));
    // The type and thirteen data bytes make 17 bytes from offset 12. The sum is taken after both
    // sizes are written, or it would not match them.
    putBigEndian32(bytes, 29, crc32(bytes.mid(12, 17)));
    return bytes;
}

QByteArray jpegWithOrientation(const QImage& image, int orientation) {
    const QByteArray jpeg = encoded(image, "jpg");
    // Big-endian TIFF header and one IFD entry: tag 0x0112, type SHORT, count 1.
    QByteArray tiff("MM\x00\x2A\x00\x00\x00\x08", 8);
    tiff += QByteArray("\x00\x01", 2);
    tiff += QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01", 8);
    QByteArray value(4, '\0');
    // A SHORT sits at the front of the four-byte value field: orientation 6 gives 00 06 00 00.
    putBigEndian16(value, 0, orientation);
    tiff += value;
    tiff += QByteArray(4, '\0'); // no next IFD
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    QByteArray length(2, '\0');
    // The length counts its own two bytes but not the marker: 6 + 26 bytes of payload give 34.
    putBigEndian16(length, 0, payload.size() + 2);
    segment += length + payload;
    // Goes directly behind the two-byte start marker, ahead of the segments Qt wrote.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray tinyGif() {
    static const unsigned char gif[] = {'G',  'I',  'F',  '8',  '9',  'a',  0x01, 0x00, 0x01,
                                        0x00, 0x80, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00,
                                        0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
                                        0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    return QByteArray(reinterpret_cast<const char*>(gif), sizeof gif);
}

QImage renderedCover(int side, const QString& title, const QString& subtitle) {
    QImage image(side, side, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, side, side);
    sky.setColorAt(0.0, QColor(242, 160, 96));
    sky.setColorAt(0.45, QColor(196, 72, 92));
    sky.setColorAt(1.0, QColor(42, 30, 78));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 236, 200, 200));
    painter.drawEllipse(QPointF(side * 0.68, side * 0.36), side * 0.17, side * 0.17);
    // Six bands, each 0.065 of the side high, start at 0.62 and grow from alpha 40 to 165; the
    // last ends just past the bottom edge, at 1.01.
    for (int i = 0; i < 6; ++i) {
        painter.setBrush(QColor(20, 16, 40, 40 + 25 * i));
        painter.drawRect(QRectF(0, side * (0.62 + 0.065 * i), side, side * 0.065));
    }
    QFont font = painter.font();
    font.setPixelSize(side / 9);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(255, 246, 232));
    painter.drawText(QRectF(0, side * 0.70, side, side * 0.14), Qt::AlignCenter, title);
    font.setPixelSize(side / 20);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRectF(0, side * 0.84, side, side * 0.08), Qt::AlignCenter, subtitle);
    return image;
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write counts as failure; empty bytes succeed and leave an empty file.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace picturefactory
