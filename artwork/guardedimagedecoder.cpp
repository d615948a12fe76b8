/*
 * Decides from the size declared in the header whether a picture is decoded at all, then bounds
 * the result to maxSide twice: through the reader while it decodes, and once more on the finished
 * image.
 */
#include "artwork/guardedimagedecoder.h"

#include <algorithm>
#include <QImageReader>

QSize GuardedImageDecoder::fitWithin(const QSize& size, int side) {
    // In 64 bits neither product below can overflow. For 10000 × 1 the quotient 4096 / 10000 is 0,
    // and the lower bound of 1 keeps the size from becoming empty.
    const qint64 width = size.width();
    const qint64 height = size.height();
    if (width <= side && height <= side)
        return size;
    // Integer arithmetic keeps the result exact: 10000 × 8000 gives 4096 × 3276.
    if (width >= height)
        return QSize(side, int(std::max<qint64>(1, height * side / width)));
    return QSize(int(std::max<qint64>(1, width * side / height)), side);
}

GuardedImageDecoder::Result GuardedImageDecoder::decode(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty())
        return {QImage(), Outcome::UnknownSize};
    if (qint64(declared.width()) * qint64(declared.height()) > maxPixels)
        return {QImage(), Outcome::TooManyPixels};
    if (declared.width() > maxSide || declared.height() > maxSide)
        reader.setScaledSize(fitWithin(declared, maxSide));

    QImage image = reader.read();
    if (image.isNull())
        return {QImage(), Outcome::Undecodable};
    // Some formats ignore the scaled size, and a header may understate the size.
    if (image.width() > maxSide || image.height() > maxSide)
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return {image, Outcome::Decoded};
}
