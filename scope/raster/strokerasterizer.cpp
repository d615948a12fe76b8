#include "scope/raster/strokerasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <QRect>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ONDAVOX_STROKE_SSE2 1
#endif

namespace {

// x * a / 255 for all four bytes of x at once, rounded.
inline QRgb byteMul(QRgb x, uint a) {
    uint t = (x & 0x00ff00ff) * a;
    t = ((t + ((t >> 8) & 0x00ff00ff) + 0x00800080) >> 8) & 0x00ff00ff;
    uint u = ((x >> 8) & 0x00ff00ff) * a;
    u = (u + ((u >> 8) & 0x00ff00ff) + 0x00800080) & 0xff00ff00;
    return t | u;
}

// A pixel of a fading picture after one fade by a (below 255): every byte
// times a / 255, rounded, and at least one less, so that it reaches zero.
inline QRgb fadePixel(QRgb x, uint a) {
    const QRgb rounded = byteMul(x, a);
    QRgb out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint before = (x >> shift) & 0xff;
        const uint after = (rounded >> shift) & 0xff;
        out |= std::min(after, before == 0 ? 0u : before - 1) << shift;
    }
    return out;
}

// Bytewise x + y, each byte saturating at 255.
inline QRgb addSaturated(QRgb x, QRgb y) {
    uint lo = (x & 0x00ff00ff) + (y & 0x00ff00ff);
    lo = (lo | (0x01000100 - ((lo >> 8) & 0x00010001))) & 0x00ff00ff;
    uint hi = ((x >> 8) & 0x00ff00ff) + ((y >> 8) & 0x00ff00ff);
    hi = (hi | (0x01000100 - ((hi >> 8) & 0x00010001))) & 0x00ff00ff;
    return lo | (hi << 8);
}

} // namespace

QRect StrokeRasterizer::strokePolyline(QImage& image, const QPointF* points, int count,
                                       double width, const QColor& colour, Blend blend) {
    const Layer layer{width, 1.0};
    return strokeLayers(image, points, count, &layer, 1, colour, blend);
}

QRect StrokeRasterizer::strokeLayers(QImage& image, const QPointF* points, int count,
                                     const Layer* layers, int layerCount, const QColor& colour,
                                     Blend blend) {
    if (count < 2 || layerCount < 1 || image.isNull() ||
        image.format() != QImage::Format_ARGB32_Premultiplied)
        return QRect();
    if (!prepare(image, layers, layerCount, colour, blend))
        return QRect();
    pixels = reinterpret_cast<QRgb*>(image.bits());
    for (int i = 1; i < count; ++i)
        mask.addSegment(points[i - 1], points[i]);
    compose();
    pixels = nullptr;
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

bool StrokeRasterizer::prepare(const QImage& image, const Layer* layers, int layerCount,
                               const QColor& colour, Blend blend) {
    // Coverage of a layer is 1 within half its width less half a pixel and
    // falls off linearly to 0 half a pixel beyond it; a layer thinner than a
    // pixel is drawn one pixel wide at a proportionally lower alpha.
    reaches.resize(size_t(layerCount));
    alphas.resize(size_t(layerCount));
    double total = 0.0;
    double widest = 0.0;
    for (int k = 0; k < layerCount; ++k) {
        double width = layers[k].width;
        double alpha = qMax(0.0, layers[k].alpha * colour.alphaF());
        if (!(width >= 1.0)) {
            alpha *= qMax(0.0, width);
            width = 1.0;
        }
        reaches[size_t(k)] = float(width / 2.0 + 0.5);
        alphas[size_t(k)] = float(alpha);
        total += alpha;
        widest = qMax(widest, width / 2.0 + 0.5);
    }
    const double strength = qMin(1.0, total);
    if (strength <= 0.0 || !std::isfinite(strength) || !std::isfinite(widest))
        return false;
    // The layers' alphas relative to the source, scaled to the 0..255 of
    // the mask.
    for (float& a : alphas)
        a = float(a / strength * 255.0);
    mask.setRamps(reaches.data(), alphas.data(), layerCount);
    if (image.width() != mask.width() || image.height() != mask.height())
        mask.resize(image.width(), image.height());
    source = qPremultiply(
        qRgba(colour.red(), colour.green(), colour.blue(), int(std::lround(strength * 255.0))));
    mode = blend;
    return true;
}

namespace {

#ifdef ONDAVOX_STROKE_SSE2
// The rounding of byteMul on 16-bit lanes: (t + (t >> 8) + 128) >> 8.
inline __m128i byteMul16(__m128i x, __m128i a) {
    const __m128i t = _mm_mullo_epi16(x, a);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)),
                          8);
}

// Two pixels' source at their coverages (16-bit lanes) blended onto the
// two pixels (16-bit lanes), as the per-pixel blends do.
inline __m128i plus2(__m128i pixel, __m128i s) {
    return _mm_add_epi16(pixel, s); // saturated when packed
}

inline __m128i sourceOver2(__m128i pixel, __m128i s) {
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
    return _mm_add_epi16(s, byteMul16(pixel, _mm_sub_epi16(_mm_set1_epi16(255), alpha)));
}

// Four pixels blended with the source at the four coverages of word (one
// byte each); a coverage of zero leaves its pixel as it is.
template <__m128i (*Blend2)(__m128i, __m128i)>
inline void blendFour(QRgb* at, int word, QRgb full) {
    const __m128i zero = _mm_setzero_si128();
    __m128i c = _mm_cvtsi32_si128(word);
    c = _mm_unpacklo_epi8(c, c);
    c = _mm_unpacklo_epi16(c, c); // each coverage over its pixel's four bytes
    const __m128i source = _mm_unpacklo_epi8(_mm_set1_epi32(int(full)), zero);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i lo = Blend2(_mm_unpacklo_epi8(v, zero),
                              byteMul16(source, _mm_unpacklo_epi8(c, zero)));
    const __m128i hi = Blend2(_mm_unpackhi_epi8(v, zero),
                              byteMul16(source, _mm_unpackhi_epi8(c, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_packus_epi16(lo, hi));
}
#endif

} // namespace

void StrokeRasterizer::compose() {
    const QRgb full = source;
    if (mode == Blend::Plus)
        compose(
            [full](QRgb pixel, uint c) {
                return addSaturated(pixel, c == 255 ? full : byteMul(full, c));
            },
            [full](QRgb* at, int word) {
#ifdef ONDAVOX_STROKE_SSE2
                blendFour<plus2>(at, word, full);
#else
                Q_UNUSED(at) Q_UNUSED(word)
#endif
            });
    else
        compose(
            [full](QRgb pixel, uint c) {
                const QRgb s = c == 255 ? full : byteMul(full, c);
                return s + byteMul(pixel, 255 - qAlpha(s));
            },
            [full](QRgb* at, int word) {
#ifdef ONDAVOX_STROKE_SSE2
                blendFour<sourceOver2>(at, word, full);
#else
                Q_UNUSED(at) Q_UNUSED(word)
#endif
            });
}

template <typename BlendPixel, typename BlendFour>
void StrokeRasterizer::compose(BlendPixel blendPixel, BlendFour blendFour) {
    // Each row's cells are swept over the span the segments reached, eight
    // empty cells skipped at a time and four covered ones blended at once
    // (the order changes nothing); every cell is cleared after. The bounds
    // shrink to the pixels the line covered.
    const int width = mask.width();
    int coveredLeft = width, coveredRight = -1, coveredTop = mask.height(), coveredBottom = -1;
    mask.drain([&](int y, uchar* cells, int first, int last) {
        QRgb* row = pixels + size_t(y) * size_t(width);
        int lowest = width, highest = -1;
        int x = first;
        while (x <= last) {
            if (x + 8 <= last + 1) {
                quint64 eight;
                std::memcpy(&eight, cells + x, sizeof eight);
                if (eight == 0) {
                    x += 8;
                    continue;
                }
            }
#ifdef ONDAVOX_STROKE_SSE2
            if (x + 4 <= last + 1) {
                uint word;
                std::memcpy(&word, cells + x, sizeof word);
                if (word != 0) {
                    blendFour(row + x, int(word));
                    const uint none = 0;
                    std::memcpy(cells + x, &none, sizeof none);
                    lowest = std::min(lowest, x + __builtin_ctz(word) / 8);
                    highest = x + (31 - __builtin_clz(word)) / 8;
                }
                x += 4;
                continue;
            }
#endif
            const uint c = cells[x];
            if (c != 0) {
                cells[x] = 0;
                row[x] = blendPixel(row[x], c);
                lowest = std::min(lowest, x);
                highest = x;
            }
            ++x;
        }
        if (highest < 0)
            return;
        coveredLeft = std::min(coveredLeft, lowest);
        coveredRight = std::max(coveredRight, highest);
        coveredTop = std::min(coveredTop, y);
        coveredBottom = y;
    });
    left = coveredLeft;
    right = coveredRight;
    top = coveredTop;
    bottom = coveredBottom;
}

int StrokeRasterizer::fadesToRest(int alpha) {
    const uint a = uint(qBound(0, alpha, 255));
    if (a == 255)
        return 0;
    // Asked at every refresh for the same few alphas: each is worked out
    // once (a negative entry is not known yet).
    static std::array<int, 255> known = [] {
        std::array<int, 255> table;
        table.fill(-1);
        return table;
    }();
    int& most = known[a];
    if (most >= 0)
        return most;
    // Every byte of a pixel fades on its own, the brightest the longest.
    int steps = 0;
    for (QRgb value = 255; value != 0; value = fadePixel(value, a))
        ++steps;
    most = steps;
    return most;
}

bool StrokeRasterizer::fade(QImage& image, const QRect& rect, int alpha) {
    const QRect area = rect.intersected(image.rect());
    if (area.isEmpty() || image.format() != QImage::Format_ARGB32_Premultiplied || alpha >= 255)
        return false;
    const uint a = uint(qMax(0, alpha));
    bool changed = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y)) + area.left();
        if (a == 0) {
            changed = changed || std::any_of(row, row + area.width(), [](QRgb p) { return p != 0; });
            std::fill(row, row + area.width(), 0u);
            continue;
        }
        int x = 0;
#ifdef ONDAVOX_STROKE_SSE2
        // Four pixels at a time with the same rounding as byteMul: every
        // byte times a in 16 bits, (t + (t >> 8) + 128) >> 8; and at least
        // one less.
        const __m128i factor = _mm_set1_epi16(short(a));
        const __m128i half = _mm_set1_epi16(0x80);
        const __m128i zero = _mm_setzero_si128();
        const __m128i ones = _mm_set1_epi8(1);
        for (; x + 4 <= area.width(); x += 4) {
            __m128i* at = reinterpret_cast<__m128i*>(row + x);
            // Most of a trail is empty: nothing to fade there, eight pixels
            // skipped at a time.
            if (x + 8 <= area.width() &&
                _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(_mm_loadu_si128(at),
                                                               _mm_loadu_si128(at + 1)),
                                                  zero)) == 0xffff) {
                x += 4;
                continue;
            }
            const __m128i v = _mm_loadu_si128(at);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, zero)) == 0xffff)
                continue;
            __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), factor);
            __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), factor);
            lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), half), 8);
            hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), half), 8);
            const __m128i faded = _mm_min_epu8(_mm_packus_epi16(lo, hi), _mm_subs_epu8(v, ones));
            changed = true; // a pixel that is not zero always changes
            _mm_storeu_si128(at, faded);
        }
#endif
        for (; x < area.width(); ++x) {
            changed = changed || row[x] != 0;
            row[x] = fadePixel(row[x], a);
        }
    }
    return changed;
}
