#include "player/core/tagfootercheck.h"

#include <QtEndian>

namespace {

constexpr int ApeFooterBytes = 32;
constexpr int Id3v1Bytes = 128;
constexpr quint32 ApeHasHeaderFlag = 0x80000000u;

// The footer ending `footerEnd` bytes into the tail, judged against the bytes
// of the file that lie before that point (`before`).
bool isImpossibleApeFooter(const QByteArray& tail, int footerEnd, qint64 before) {
    const int start = footerEnd - ApeFooterBytes;
    if (start < 0 || tail.mid(start, 8) != QByteArrayLiteral("APETAGEX"))
        return false;
    const auto* footer = reinterpret_cast<const uchar*>(tail.constData() + start);
    const quint32 size = qFromLittleEndian<quint32>(footer + 12);
    const quint32 flags = qFromLittleEndian<quint32>(footer + 20);
    // The size counts the items and the footer, not the header.
    const qint64 claimed = qint64(size) + ((flags & ApeHasHeaderFlag) ? ApeFooterBytes : 0);
    return size < quint32(ApeFooterBytes) || size > 0xffffffffu - ApeFooterBytes ||
           claimed > before;
}

} // namespace

bool hasImpossibleApeFooter(const QByteArray& tail, qint64 fileSize) {
    const int end = tail.size();
    if (isImpossibleApeFooter(tail, end, fileSize))
        return true;
    const int id3v1 = end - Id3v1Bytes;
    return id3v1 >= 0 && tail.mid(id3v1, 3) == QByteArrayLiteral("TAG") &&
           isImpossibleApeFooter(tail, id3v1, fileSize - Id3v1Bytes);
}
