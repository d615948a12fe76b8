#include "scope/strokerasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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
    // Every segment but the last leaves its end cap to its successor.
    for (int i = 1; i < count; ++i)
        addSegment(points[i - 1], points[i], i == count - 1);
    compose();
    pixels = nullptr;
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

bool StrokeRasterizer::prepare(const QImage& image, const Layer* layers, int layerCount,
                               const QColor& colour, Blend blend) {
    // Coverage of a layer is 1 within half its width less half a pixel and
    // falls off linearly to 0 half a pixel beyond it; a layer thinner than a
    // pixel is drawn one pixel wide at a proportionally lower alpha.
    std::vector<double> reaches(layerCount), alphas(layerCount);
    double total = 0.0;
    for (int k = 0; k < layerCount; ++k) {
        double width = layers[k].width;
        double alpha = qMax(0.0, layers[k].alpha * colour.alphaF());
        if (!(width >= 1.0)) {
            alpha *= qMax(0.0, width);
            width = 1.0;
        }
        reaches[k] = width / 2.0 + 0.5;
        alphas[k] = alpha;
        total += alpha;
    }
    const double strength = qMin(1.0, total);
    if (strength <= 0.0 || !std::isfinite(strength))
        return false;
    for (double& a : alphas)
        a /= strength;
    buildProfile(reaches.data(), alphas.data(), layerCount);

    if (image.width() != maskWidth || image.height() != maskHeight) {
        maskWidth = image.width();
        maskHeight = image.height();
        mask.assign(size_t(maskWidth) * size_t(maskHeight), 0);
    }
    touchedCount = 0;
    source = qPremultiply(
        qRgba(colour.red(), colour.green(), colour.blue(), int(std::lround(strength * 255.0))));
    mode = blend;
    left = maskWidth;
    right = -1;
    top = maskHeight;
    bottom = -1;
    return true;
}

void StrokeRasterizer::buildProfile(const double* reaches, const double* alphas, int layerCount) {
    // The table depends only on the layers' reaches and relative alphas: the
    // chunks of a coloured trace share it.
    std::vector<double> key(reaches, reaches + layerCount);
    key.insert(key.end(), alphas, alphas + layerCount);
    if (key == profileKey)
        return;
    profileKey = key;
    const double maxReach = *std::max_element(reaches, reaches + layerCount);
    reach = float(maxReach);
    reachSquared = float(maxReach * maxReach);
    profileScale = float(profileSize / (maxReach * maxReach));
    for (int i = 0; i < profileSize; ++i) {
        // The middle of the entry's range of squared distances.
        const double d = std::sqrt((i + 0.5) * maxReach * maxReach / profileSize);
        double coverage = 0.0;
        for (int k = 0; k < layerCount; ++k)
            coverage += alphas[k] * qBound(0.0, reaches[k] - d, 1.0);
        profile[i] = uchar(std::lround(qMin(1.0, coverage) * 255.0));
    }
    profile[profileSize] = 0; // a squared distance rounding up to the reach
}

void StrokeRasterizer::addSegment(const QPointF& a, const QPointF& b, bool endCap) {
    float ax = float(a.x()), ay = float(a.y()), bx = float(b.x()), by = float(b.y());
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by))
        return;
    // Walk along the major axis: rows for steep segments, columns otherwise.
    const bool steep = std::abs(by - ay) >= std::abs(bx - ax);
    if (!steep) {
        std::swap(ax, ay);
        std::swap(bx, by);
    }
    // Which end of the walk, low or high along the major axis, is the
    // segment's end b.
    const bool endIsLow = ay > by;
    if (endIsLow) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    const int majorSize = steep ? maskHeight : maskWidth;
    const int minorSize = steep ? maskWidth : maskHeight;
    if (by + reach < 0.0f || ay - reach > float(majorSize) || std::max(ax, bx) + reach < 0.0f ||
        std::min(ax, bx) - reach > float(minorSize))
        return;
    const float dx = bx - ax, dy = by - ay; // dy >= |dx|
    const float l2 = dx * dx + dy * dy;
    const float inverse = l2 > 1e-12f ? 1.0f / l2 : 0.0f;
    const float slope = dy > 1e-6f ? dx / dy : 0.0f;
    // Across a step the band is reach / cos wide; the caps lie within it.
    const float halfSpan = reach * std::sqrt(1.0f + slope * slope);
    // Without its end cap the segment covers only the pixels whose nearest
    // point lies on it before b (projection t <= 1): those beyond b are at
    // least as close to the next segment, which starts at b, so the
    // max-coverage of the whole line is unchanged while consecutive short
    // pieces of a curve no longer walk the same caps twice. Their rows end
    // where the perpendicular through b leaves the band.
    const float trimmedReach = l2 > 1e-12f ? reach * std::abs(dx) / std::sqrt(l2) + 0.01f : reach;
    const bool trimLow = !endCap && endIsLow;
    const bool trimHigh = !endCap && !endIsLow;
    const float lowReach = trimLow ? trimmedReach : reach;
    const float highReach = trimHigh ? trimmedReach : reach;
    // Along a row, t <= 1 (or t >= 0 for a trimmed low end, where the walk
    // starts at b) bounds the minor coordinate on one side.
    const float limitDot = trimLow ? 0.0f : l2;
    const bool clipRows = (trimLow || trimHigh) && std::abs(dx) > 1e-6f;
    const bool keepBelow = trimHigh == (dx > 0.0f); // keep pk <= bound, else >=
    const float inverseDx = clipRows ? 1.0f / dx : 0.0f;
    const int m0 = std::max(0, ceilToInt(std::max(-1.0f, ay - lowReach - 0.5f)));
    const int m1 =
        std::min(majorSize - 1, floorToInt(std::min(float(majorSize), by + highReach - 0.5f)));
    const int stride = steep ? 1 : maskWidth;
    // Locals, so that the compiler need not reload them after every store.
    uchar* cells = mask.data();
    const uchar* table = profile;
    const float scale = profileScale;
    const float limit = reachSquared;
    int listed = touchedCount;
    // Room for every pixel the walk can list, reserved once per segment.
    const size_t most = size_t(std::max(0, m1 - m0 + 1)) * size_t(2 * halfSpan + 3.0f);
    if (touched.size() < size_t(listed) + most)
        touched.resize(2 * touched.size() + most);
    int* list = touched.data();
#ifdef ONDAVOX_STROKE_SSE2
    const __m128 dxv = _mm_set1_ps(dx);
    const __m128 dyv = _mm_set1_ps(dy);
    const __m128 inversev = _mm_set1_ps(inverse);
    const __m128 zerov = _mm_setzero_ps();
    const __m128 onev = _mm_set1_ps(1.0f);
    const __m128 limitv = _mm_set1_ps(limit);
    const __m128 scalev = _mm_set1_ps(scale);
    const __m128 endv = _mm_set1_ps(float(profileSize));
    const __m128 laneOffsets = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
#endif
    // Extent of the walked pixels, folded into the bounds after the walk.
    int minorLow = minorSize, minorHigh = -1, majorLow = majorSize, majorHigh = -1;
    for (int m = m0; m <= m1; ++m) {
        const float pm = m + 0.5f - ay;
        const float centre = ax + slope * std::min(std::max(pm, 0.0f), dy);
        float low = centre - halfSpan - 0.5f;
        float high = centre + halfSpan - 0.5f;
        if (clipRows) {
            // pk = k + 0.5 - ax at the bound, with a little slack.
            const float bound = (limitDot - pm * dy) * inverseDx + ax - 0.5f;
            if (keepBelow)
                high = std::min(high, bound + 0.01f);
            else
                low = std::max(low, bound - 0.01f);
        }
        const int first = std::max(0, ceilToInt(std::max(-1.0f, low)));
        const int last = std::min(minorSize - 1, floorToInt(std::min(float(minorSize), high)));
        if (first > last)
            continue;
        float pk = first + 0.5f - ax;
        const float pmdy = pm * dy;
        int index = steep ? m * maskWidth + first : first * maskWidth + m;
        // Branch-free: which pixels are within reach and which are new to
        // the line is unpredictable, and mispredictions would cost more than
        // the arithmetic. Out of reach reads the table's final zero.
        int k = first;
#ifdef ONDAVOX_STROKE_SSE2
        // Table positions of four pixels at once, in the same single-precision
        // steps as the plain loop below (and so the same pixels); pk + j is
        // exact, pk being a small value with the fraction of ax.
        const __m128 pmv = _mm_set1_ps(pm);
        const __m128 pmdyv = _mm_set1_ps(pmdy);
        for (; k <= last; k += 4, pk += 4.0f) {
            const __m128 pkv = _mm_add_ps(_mm_set1_ps(pk), laneOffsets);
            const __m128 t = _mm_min_ps(
                _mm_max_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(pkv, dxv), pmdyv), inversev), zerov),
                onev);
            const __m128 ek = _mm_sub_ps(pkv, _mm_mul_ps(t, dxv));
            const __m128 em = _mm_sub_ps(pmv, _mm_mul_ps(t, dyv));
            const __m128 d2 =
                _mm_min_ps(_mm_add_ps(_mm_mul_ps(ek, ek), _mm_mul_ps(em, em)), limitv);
            alignas(16) int positions[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(positions),
                            _mm_cvttps_epi32(_mm_min_ps(_mm_mul_ps(d2, scalev), endv)));
            const int lanes = std::min(4, last - k + 1);
            for (int j = 0; j < lanes; ++j, index += stride) {
                const uint value = table[positions[j]];
                const uint cell = cells[index];
                cells[index] = uchar(std::max(value, cell));
                list[listed] = index;
                listed += int(cell == 0 && value != 0);
            }
        }
#endif
        for (; k <= last; ++k, pk += 1.0f, index += stride) {
            const float t = std::min(std::max((pk * dx + pmdy) * inverse, 0.0f), 1.0f);
            const float ek = pk - t * dx;
            const float em = pm - t * dy;
            const float d2 = std::min(ek * ek + em * em, limit);
            const uint value = table[std::min(int(d2 * scale), profileSize)];
            const uint cell = cells[index];
            cells[index] = uchar(std::max(value, cell));
            list[listed] = index;
            listed += int(cell == 0 && value != 0);
        }
        minorLow = std::min(minorLow, first);
        minorHigh = std::max(minorHigh, last);
        majorLow = std::min(majorLow, m);
        majorHigh = m;
    }
    touchedCount = listed;
    if (majorHigh < 0)
        return;
    if (steep) {
        left = std::min(left, minorLow);
        right = std::max(right, minorHigh);
        top = std::min(top, majorLow);
        bottom = std::max(bottom, majorHigh);
    } else {
        left = std::min(left, majorLow);
        right = std::max(right, majorHigh);
        top = std::min(top, minorLow);
        bottom = std::max(bottom, minorHigh);
    }
}

void StrokeRasterizer::compose() {
    const QRgb full = source;
    if (mode == Blend::Plus)
        compose([full](QRgb pixel, uint c) {
            return addSaturated(pixel, c == 255 ? full : byteMul(full, c));
        });
    else
        compose([full](QRgb pixel, uint c) {
            const QRgb s = c == 255 ? full : byteMul(full, c);
            return s + byteMul(pixel, 255 - qAlpha(s));
        });
}

template <typename BlendPixel> void StrokeRasterizer::compose(BlendPixel blendPixel) {
    uchar* cells = mask.data();
    // The mask is non-zero exactly at the listed pixels, and each is blended
    // once, so the order changes nothing in the picture. A line that fills a
    // good part of its bounds (one long trace, the halo) is swept row by row:
    // memory in order, eight empty cells skipped at a time. A line that
    // crosses wide bounds sparsely (a chunk of a coloured trace) follows its
    // list.
    const qint64 area = qint64(right - left + 1) * (bottom - top + 1);
    if (right >= left && area <= 16 * qint64(touchedCount)) {
        for (int y = top; y <= bottom; ++y) {
            const int row = y * maskWidth;
            int x = left;
            while (x <= right) {
                if (x + 8 <= right + 1) {
                    quint64 eight;
                    std::memcpy(&eight, cells + row + x, sizeof eight);
                    if (eight == 0) {
                        x += 8;
                        continue;
                    }
                }
                const int index = row + x++;
                const uint c = cells[index];
                if (c == 0)
                    continue;
                cells[index] = 0;
                pixels[index] = blendPixel(pixels[index], c);
            }
        }
        return;
    }
    const int* list = touched.data();
    for (int i = 0; i < touchedCount; ++i) {
        const int index = list[i];
        const uint c = cells[index];
        cells[index] = 0;
        pixels[index] = blendPixel(pixels[index], c);
    }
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
