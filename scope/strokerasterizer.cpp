#include "scope/strokerasterizer.h"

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

// Bytewise x + y, each byte saturating at 255.
inline QRgb addSaturated(QRgb x, QRgb y) {
    uint lo = (x & 0x00ff00ff) + (y & 0x00ff00ff);
    lo = (lo | (0x01000100 - ((lo >> 8) & 0x00010001))) & 0x00ff00ff;
    uint hi = ((x >> 8) & 0x00ff00ff) + ((y >> 8) & 0x00ff00ff);
    hi = (hi | (0x01000100 - ((hi >> 8) & 0x00010001))) & 0x00ff00ff;
    return lo | (hi << 8);
}

inline int floorToInt(float x) {
    const int i = int(x);
    return i - (x < float(i));
}

inline int ceilToInt(float x) {
    const int i = int(x);
    return i + (x > float(i));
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
        addSegment(points[i - 1], points[i]);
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
    reach = float(widest);

    if (image.width() != maskWidth || image.height() != maskHeight) {
        maskWidth = image.width();
        maskHeight = image.height();
        // A little room past the last row: the four-pixel blocks of a box
        // that ends at the image's edge read and write back cells beyond it.
        mask.assign(size_t(maskWidth) * size_t(maskHeight) + 16, 0);
        rowFirst.assign(size_t(maskHeight), maskWidth);
        rowLast.assign(size_t(maskHeight), -1);
    }
    source = qPremultiply(
        qRgba(colour.red(), colour.green(), colour.blue(), int(std::lround(strength * 255.0))));
    mode = blend;
    left = maskWidth;
    right = -1;
    top = maskHeight;
    bottom = -1;
    return true;
}

namespace {

#ifdef ONDAVOX_STROKE_SSE2
// Mask values (0..255 in each 32-bit lane) of four pixels at the given
// squared distances from the line: the layers' ramps added up.
inline __m128i coverage4(__m128 d2, const float* reaches, const float* alphas, int layers) {
    // The approximate reciprocal square root is good to a few ten-thousandths
    // of the distance (well under a mask level) and several times quicker
    // than the exact root; zero stays zero.
    const __m128 d = _mm_mul_ps(d2, _mm_rsqrt_ps(_mm_max_ps(d2, _mm_set1_ps(1e-12f))));
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 sum = zero;
    for (int k = 0; k < layers; ++k) {
        const __m128 ramp =
            _mm_min_ps(_mm_max_ps(_mm_sub_ps(_mm_set1_ps(reaches[k]), d), zero), one);
        sum = _mm_add_ps(sum, _mm_mul_ps(ramp, _mm_set1_ps(alphas[k])));
    }
    return _mm_cvtps_epi32(_mm_min_ps(sum, _mm_set1_ps(255.0f)));
}
#else
inline uint coverage(float d2, const float* reaches, const float* alphas, int layers) {
    const float d = std::sqrt(d2);
    float sum = 0.0f;
    for (int k = 0; k < layers; ++k)
        sum += std::min(std::max(reaches[k] - d, 0.0f), 1.0f) * alphas[k];
    return uint(std::lround(std::min(sum, 255.0f)));
}
#endif

} // namespace

void StrokeRasterizer::addSegment(const QPointF& a, const QPointF& b) {
    const float ax = float(a.x()), ay = float(a.y()), bx = float(b.x()), by = float(b.y());
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by))
        return;
    // The pixels whose centres lie within reach of the segment's bounding
    // box.
    const int x0 = std::max(0, ceilToInt(std::max(-1.0f, std::min(ax, bx) - reach - 0.5f)));
    const int x1 = std::min(maskWidth - 1,
                            floorToInt(std::min(float(maskWidth), std::max(ax, bx) + reach - 0.5f)));
    const int y0 = std::max(0, ceilToInt(std::max(-1.0f, std::min(ay, by) - reach - 0.5f)));
    const int y1 = std::min(maskHeight - 1,
                            floorToInt(std::min(float(maskHeight), std::max(ay, by) + reach - 0.5f)));
    if (x0 > x1 || y0 > y1)
        return;
    const float fdx = bx - ax, fdy = by - ay;
    const float l2 = fdx * fdx + fdy * fdy;
    const float inverse = l2 > 1e-12f ? 1.0f / l2 : 0.0f;
    // Along a row, the band within reach of the segment's line is 2 reach /
    // sin wide around the line's crossing; a nearly level segment is bounded
    // by its box alone. A hundredth of a pixel of slack keeps rounding from
    // dropping a pixel at the edge.
    const bool banded = std::abs(fdy) > 0.25f * (std::abs(fdx) + reach);
    const float slope = banded ? fdx / fdy : 0.0f;
    const float halfBand = banded ? reach * std::sqrt(l2) / std::abs(fdy) + 0.01f : 0.0f;
    const float* layerReaches = reaches.data();
    const float* layerAlphas = alphas.data();
    const int layers = int(reaches.size());
    uchar* cells = mask.data();
    int* spanFirst = rowFirst.data();
    int* spanLast = rowLast.data();
#ifdef ONDAVOX_STROKE_SSE2
    const __m128 dx = _mm_set1_ps(fdx);
    const __m128 dy = _mm_set1_ps(fdy);
    const __m128 inversev = _mm_set1_ps(inverse);
    const __m128 laneOffsets = _mm_setr_ps(0.5f, 1.5f, 2.5f, 3.5f);
    const __m128i laneIndexes = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i end = _mm_set1_epi32(x1 + 1);
    const __m128i zero = _mm_setzero_si128();
#endif
    for (int y = y0; y <= y1; ++y) {
        const float pyf = float(y) + 0.5f - ay;
        int first = x0, last = x1;
        if (banded) {
            const float crossing = ax + slope * pyf - 0.5f;
            first = std::max(x0, ceilToInt(std::max(float(x0), crossing - halfBand)));
            last = std::min(x1, floorToInt(std::min(float(x1), crossing + halfBand)));
        }
        if (first > last)
            continue;
        // The blocks reach up to three pixels past last, within the box.
        spanFirst[y] = std::min(spanFirst[y], first);
        spanLast[y] = std::max(spanLast[y], std::min(x1, first + (last - first) / 4 * 4 + 3));
        int index = y * maskWidth + first;
#ifdef ONDAVOX_STROKE_SSE2
        // Four pixels at a time, branch-free: which are within reach is
        // unpredictable. Lanes past the box
        // (possibly past the image's edge) keep their cells as they are.
        const __m128 py = _mm_set1_ps(pyf);
        const __m128 pyy = _mm_mul_ps(py, dy);
        for (int x = first; x <= last; x += 4, index += 4) {
            const __m128 px = _mm_add_ps(_mm_set1_ps(float(x) - ax), laneOffsets);
            const __m128 t = _mm_min_ps(
                _mm_max_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(px, dx), pyy), inversev),
                           _mm_setzero_ps()),
                _mm_set1_ps(1.0f));
            const __m128 ex = _mm_sub_ps(px, _mm_mul_ps(t, dx));
            const __m128 ey = _mm_sub_ps(py, _mm_mul_ps(t, dy));
            __m128i value =
                coverage4(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)), layerReaches,
                          layerAlphas, layers);
            value = _mm_and_si128(value,
                                  _mm_cmplt_epi32(_mm_add_epi32(_mm_set1_epi32(x), laneIndexes), end));
            value = _mm_packus_epi16(_mm_packs_epi32(value, zero), zero);
            int word;
            std::memcpy(&word, cells + index, 4);
            const __m128i old = _mm_cvtsi32_si128(word);
            const int merged = _mm_cvtsi128_si32(_mm_max_epu8(old, value));
            std::memcpy(cells + index, &merged, 4);
        }
#else
        for (int x = first; x <= last; ++x, ++index) {
            const float px = float(x) + 0.5f - ax;
            const float t = std::min(std::max((px * fdx + pyf * fdy) * inverse, 0.0f), 1.0f);
            const float ex = px - t * fdx;
            const float ey = pyf - t * fdy;
            const uint value = coverage(ex * ex + ey * ey, layerReaches, layerAlphas, layers);
            cells[index] = uchar(std::max(value, uint(cells[index])));
        }
#endif
    }
    left = std::min(left, x0);
    right = std::max(right, x1);
    top = std::min(top, y0);
    bottom = std::max(bottom, y1);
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
    uchar* cells = mask.data();
    // Each row's cells are swept over the span the segments reached, eight
    // empty cells skipped at a time and four covered ones blended at once
    // (the order changes nothing); every cell is cleared after. The bounds
    // shrink to the pixels the line covered.
    int coveredLeft = maskWidth, coveredRight = -1, coveredTop = maskHeight, coveredBottom = -1;
    for (int y = top; y <= bottom; ++y) {
        const int first = rowFirst[size_t(y)];
        const int last = rowLast[size_t(y)];
        rowFirst[size_t(y)] = maskWidth;
        rowLast[size_t(y)] = -1;
        const int row = y * maskWidth;
        int lowest = maskWidth, highest = -1;
        int x = first;
        while (x <= last) {
            if (x + 8 <= last + 1) {
                quint64 eight;
                std::memcpy(&eight, cells + row + x, sizeof eight);
                if (eight == 0) {
                    x += 8;
                    continue;
                }
            }
            const int index = row + x;
#ifdef ONDAVOX_STROKE_SSE2
            if (x + 4 <= last + 1) {
                uint word;
                std::memcpy(&word, cells + index, sizeof word);
                if (word != 0) {
                    blendFour(pixels + index, int(word));
                    const uint none = 0;
                    std::memcpy(cells + index, &none, sizeof none);
                    lowest = std::min(lowest, x + __builtin_ctz(word) / 8);
                    highest = x + (31 - __builtin_clz(word)) / 8;
                }
                x += 4;
                continue;
            }
#endif
            const uint c = cells[index];
            if (c != 0) {
                cells[index] = 0;
                pixels[index] = blendPixel(pixels[index], c);
                lowest = std::min(lowest, x);
                highest = x;
            }
            ++x;
        }
        if (highest < 0)
            continue;
        coveredLeft = std::min(coveredLeft, lowest);
        coveredRight = std::max(coveredRight, highest);
        coveredTop = std::min(coveredTop, y);
        coveredBottom = y;
    }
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
    // Every byte of a pixel fades on its own: the longest way of any value.
    int longest = 0;
    for (uint start = 1; start <= 255; ++start) {
        int steps = 0;
        for (QRgb value = start, next = byteMul(value, a); next != value;
             value = next, next = byteMul(value, a))
            ++steps;
        longest = std::max(longest, steps);
    }
    most = longest;
    return most;
}

bool StrokeRasterizer::fade(QImage& image, const QRect& rect, int alpha) {
    const QRect area = rect.intersected(image.rect());
    if (area.isEmpty() || image.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    const uint a = uint(qBound(0, alpha, 255));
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
        // byte times a in 16 bits, (t + (t >> 8) + 128) >> 8.
        const __m128i factor = _mm_set1_epi16(short(a));
        const __m128i half = _mm_set1_epi16(0x80);
        const __m128i zero = _mm_setzero_si128();
        for (; x + 4 <= area.width(); x += 4) {
            __m128i* at = reinterpret_cast<__m128i*>(row + x);
            const __m128i v = _mm_loadu_si128(at);
            // Most of a trail is empty: nothing to fade there.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, zero)) == 0xffff)
                continue;
            __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), factor);
            __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), factor);
            lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), half), 8);
            hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), half), 8);
            const __m128i faded = _mm_packus_epi16(lo, hi);
            changed = changed || _mm_movemask_epi8(_mm_cmpeq_epi8(v, faded)) != 0xffff;
            _mm_storeu_si128(at, faded);
        }
#endif
        for (; x < area.width(); ++x) {
            const QRgb faded = byteMul(row[x], a);
            changed = changed || faded != row[x];
            row[x] = faded;
        }
    }
    return changed;
}
