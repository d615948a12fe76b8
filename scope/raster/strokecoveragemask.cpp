#include "scope/raster/strokecoveragemask.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ONDAVOX_STROKE_SSE2 1
#endif
// Eight cells at a time where the processor has AVX2 and FMA, chosen at run
// time. Not on Windows: there GCC may keep 32-byte values on a stack aligned
// to 16 bytes only.
#if defined(ONDAVOX_STROKE_SSE2) && defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32)
#include <immintrin.h>
#define ONDAVOX_STROKE_AVX2 1
#endif

#if defined(__GNUC__)
#define ONDAVOX_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define ONDAVOX_ALWAYS_INLINE inline
#endif

namespace {

using Ramps = StrokeCoverageMask::Ramps;
using Rows = StrokeCoverageMask::Rows;

inline int floorToInt(float x) {
    const int i = int(x);
    return i - (x < float(i));
}

inline int ceilToInt(float x) {
    const int i = int(x);
    return i + (x > float(i));
}

// A segment's box (the cells whose centres lie within reach of its
// bounding box) and, for a steep one, the band of each row within reach of
// its line.
struct Segment {
    float ax, ay, dx, dy;
    float inverse; // 1 / squared length (0 for a point)
    int x0, x1, y0, y1;
    bool banded;
    float slope, halfBand;
    // Cells a row needs at most.
    int span;
};

// False when no cell of the mask is within reach. Inlined into each kernel:
// a call would leave the segment's values on the stack.
ONDAVOX_ALWAYS_INLINE bool frame(const QPointF& a, const QPointF& b, float reach, int width,
                                 int height, Segment& s) {
    const float ax = float(a.x()), ay = float(a.y()), bx = float(b.x()), by = float(b.y());
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by))
        return false;
    s.x0 = std::max(0, ceilToInt(std::max(-1.0f, std::min(ax, bx) - reach - 0.5f)));
    s.x1 = std::min(width - 1, floorToInt(std::min(float(width), std::max(ax, bx) + reach - 0.5f)));
    s.y0 = std::max(0, ceilToInt(std::max(-1.0f, std::min(ay, by) - reach - 0.5f)));
    s.y1 =
        std::min(height - 1, floorToInt(std::min(float(height), std::max(ay, by) + reach - 0.5f)));
    if (s.x0 > s.x1 || s.y0 > s.y1)
        return false;
    s.ax = ax;
    s.ay = ay;
    s.dx = bx - ax;
    s.dy = by - ay;
    const float l2 = s.dx * s.dx + s.dy * s.dy;
    s.inverse = l2 > 1e-12f ? 1.0f / l2 : 0.0f;
    // Along a row, the band within reach of the segment's line is 2 reach /
    // sin wide around the line's crossing; a nearly level segment is bounded
    // by its box alone. A hundredth of a pixel of slack keeps rounding from
    // dropping a pixel at the edge.
    s.banded = std::abs(s.dy) > 0.25f * (std::abs(s.dx) + reach);
    s.slope = s.banded ? s.dx / s.dy : 0.0f;
    s.halfBand = s.banded ? reach * std::sqrt(l2) / std::abs(s.dy) + 0.01f : 0.0f;
    const int boxWidth = s.x1 - s.x0 + 1;
    s.span = s.banded ? std::min(boxWidth, int(2.0f * s.halfBand) + 2) : boxWidth;
    return true;
}

// The first cell of a row's blocks: where the row's band starts, moved
// left as far as needed for blocks of the given total width to end in the
// box (all rows of a box narrower than that start at its left).
inline int firstOfRow(const Segment& s, float pyf, int latestFirst) {
    if (!s.banded)
        return s.x0;
    const float start = s.ax + s.slope * pyf - 0.5f - s.halfBand;
    return ceilToInt(std::min(float(latestFirst), std::max(float(s.x0), start)));
}

inline void widenSpan(const Rows& rows, int y, int first, int last) {
    int& spanFirst = rows.first[y];
    int& spanLast = rows.last[y];
    spanFirst = std::min(spanFirst, first);
    spanLast = std::max(spanLast, last);
}

// Where a row's blocks of the given total width start, with the row's span
// widened to hold them.
struct RowStart {
    float pyf; // the row's centre, from the segment's start
    int first;
    int last;
    uchar* cell;
};

inline RowStart startRow(const Segment& s, const Rows& rows, int y, int latestFirst, int cells) {
    const float pyf = float(y) + 0.5f - s.ay;
    const int first = firstOfRow(s, pyf, latestFirst);
    const int last = std::min(s.x1, first + cells - 1);
    widenSpan(rows, y, first, last);
    return {pyf, first, last, rows.cells + y * rows.width + first};
}

#ifdef ONDAVOX_STROKE_AVX2
// Raises the segment's rows, Blocks blocks of eight cells per row (0:
// blocks), each cell to its coverage.
template <int Blocks, int Layers>
__attribute__((target("avx2,fma"))) inline void raiseRows8(const Segment& s, const Ramps& r,
                                                            const Rows& rows, int blocks) {
    constexpr int held = Blocks > 0 ? Blocks : 1;
    constexpr int heldLayers = Layers > 0 ? Layers : 1;
    const int count = Blocks > 0 ? Blocks : blocks;
    const int layers = Layers > 0 ? Layers : int(r.alphas.size());
    const int latestFirst = std::max(s.x0, s.x1 + 1 - 8 * count);
    const __m256i laneIndexes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i end = _mm256_set1_epi32(s.x1 + 1);
    // The constants in registers: the compiler cannot keep them there by
    // itself, as the stores to the cells could alias them in memory. A box
    // narrower than the blocks starts all its rows at its left, so which of
    // the cells lie past it is the same in every row.
    __m256i keep[held];
    for (int k = 0; k < held; ++k)
        keep[k] = _mm256_cmpgt_epi32(end, _mm256_add_epi32(_mm256_set1_epi32(latestFirst + 8 * k),
                                                           laneIndexes));
    __m256 alpha[heldLayers], reachAlpha[heldLayers];
    for (int l = 0; l < heldLayers; ++l) {
        alpha[l] = _mm256_set1_ps(r.alphas[size_t(l)]);
        reachAlpha[l] = _mm256_set1_ps(r.reachAlphas[size_t(l)]);
    }
    const __m256 dx = _mm256_set1_ps(s.dx);
    const __m256 dy = _mm256_set1_ps(s.dy);
    // t = (px dx + py dy) / l2, clamped to the segment.
    const __m256 dxScaled = _mm256_set1_ps(s.dx * s.inverse);
    const float alongStep = s.dy * s.inverse;
    const __m256 laneOffsets = _mm256_setr_ps(0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const float* const alphas = r.alphas.data();
    const float* const reachAlphas = r.reachAlphas.data();
    for (int y = s.y0; y <= s.y1; ++y) {
        const RowStart row = startRow(s, rows, y, latestFirst, 8 * count);
        const float pyf = row.pyf;
        const int first = row.first;
        uchar* cell = row.cell;
        const __m256 py = _mm256_set1_ps(pyf);
        const __m256 along = _mm256_set1_ps(pyf * alongStep);
        const __m256 px0 = _mm256_add_ps(_mm256_set1_ps(float(first) - s.ax), laneOffsets);
        for (int k = 0; k < count; ++k, cell += 8) {
            const __m256 px = _mm256_add_ps(px0, _mm256_set1_ps(float(8 * k)));
            const __m256 t =
                _mm256_min_ps(_mm256_max_ps(_mm256_fmadd_ps(px, dxScaled, along), zero), one);
            const __m256 ex = _mm256_fnmadd_ps(t, dx, px);
            const __m256 ey = _mm256_fnmadd_ps(t, dy, py);
            const __m256 d = _mm256_sqrt_ps(_mm256_fmadd_ps(ex, ex, _mm256_mul_ps(ey, ey)));
            __m256 sum = zero;
            for (int l = 0; l < layers; ++l) {
                const __m256 a = Layers > 0 ? alpha[l] : _mm256_set1_ps(alphas[l]);
                const __m256 ra = Layers > 0 ? reachAlpha[l] : _mm256_set1_ps(reachAlphas[l]);
                sum = _mm256_add_ps(sum, _mm256_min_ps(_mm256_max_ps(_mm256_fnmadd_ps(d, a, ra), zero), a));
            }
            // Above 255 the packing saturates.
            __m256i value = _mm256_cvtps_epi32(sum);
            value = _mm256_and_si256(
                value,
                Blocks > 0 ? keep[k]
                           : _mm256_cmpgt_epi32(end, _mm256_add_epi32(
                                                         _mm256_set1_epi32(first + 8 * k), laneIndexes)));
            const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(value),
                                                  _mm256_extracti128_si256(value, 1));
            const __m128i bytes = _mm_packus_epi16(words, words);
            const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cell));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(cell), _mm_max_epu8(old, bytes));
        }
    }
}

template <int Layers>
__attribute__((target("avx2,fma"))) void addSegment8(const Ramps& r, const Rows& rows,
                                                      const QPointF& a, const QPointF& b, int& top,
                                                      int& bottom) {
    Segment s;
    if (!frame(a, b, r.reach, rows.width, rows.height, s))
        return;
    const int blocks = (s.span + 7) / 8;
    switch (blocks) {
    case 1:
        raiseRows8<1, Layers>(s, r, rows, blocks);
        break;
    case 2:
        raiseRows8<2, Layers>(s, r, rows, blocks);
        break;
    case 3:
        raiseRows8<3, Layers>(s, r, rows, blocks);
        break;
    default:
        raiseRows8<0, Layers>(s, r, rows, blocks);
    }
    top = std::min(top, s.y0);
    bottom = std::max(bottom, s.y1);
}
#endif

#ifdef ONDAVOX_STROKE_SSE2
// The same four cells at a time.
template <int Blocks, int Layers>
inline void raiseRows4(const Segment& s, const Ramps& r, const Rows& rows, int blocks) {
    const int count = Blocks > 0 ? Blocks : blocks;
    const int layers = Layers > 0 ? Layers : int(r.alphas.size());
    const int latestFirst = std::max(s.x0, s.x1 + 1 - 4 * count);
    const __m128i laneIndexes = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i end = _mm_set1_epi32(s.x1 + 1);
    const __m128 dx = _mm_set1_ps(s.dx);
    const __m128 dy = _mm_set1_ps(s.dy);
    const __m128 dxScaled = _mm_set1_ps(s.dx * s.inverse);
    const float alongStep = s.dy * s.inverse;
    const __m128 laneOffsets = _mm_setr_ps(0.5f, 1.5f, 2.5f, 3.5f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128i none = _mm_setzero_si128();
    const float* const alphas = r.alphas.data();
    const float* const reachAlphas = r.reachAlphas.data();
    for (int y = s.y0; y <= s.y1; ++y) {
        const RowStart row = startRow(s, rows, y, latestFirst, 4 * count);
        const float pyf = row.pyf;
        const int first = row.first;
        uchar* cell = row.cell;
        const __m128 py = _mm_set1_ps(pyf);
        const __m128 along = _mm_set1_ps(pyf * alongStep);
        const __m128 px0 = _mm_add_ps(_mm_set1_ps(float(first) - s.ax), laneOffsets);
        for (int k = 0; k < count; ++k, cell += 4) {
            const __m128 px = _mm_add_ps(px0, _mm_set1_ps(float(4 * k)));
            const __m128 t = _mm_min_ps(
                _mm_max_ps(_mm_add_ps(_mm_mul_ps(px, dxScaled), along), zero), one);
            const __m128 ex = _mm_sub_ps(px, _mm_mul_ps(t, dx));
            const __m128 ey = _mm_sub_ps(py, _mm_mul_ps(t, dy));
            const __m128 d =
                _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)));
            __m128 sum = zero;
            for (int l = 0; l < layers; ++l) {
                const __m128 a = _mm_set1_ps(alphas[l]);
                const __m128 ramp = _mm_sub_ps(_mm_set1_ps(reachAlphas[l]), _mm_mul_ps(d, a));
                sum = _mm_add_ps(sum, _mm_min_ps(_mm_max_ps(ramp, zero), a));
            }
            __m128i value = _mm_cvtps_epi32(sum);
            value = _mm_and_si128(
                value, _mm_cmplt_epi32(_mm_add_epi32(_mm_set1_epi32(first + 4 * k), laneIndexes),
                                       end));
            value = _mm_packus_epi16(_mm_packs_epi32(value, none), none);
            int word;
            std::memcpy(&word, cell, 4);
            const int merged = _mm_cvtsi128_si32(_mm_max_epu8(_mm_cvtsi32_si128(word), value));
            std::memcpy(cell, &merged, 4);
        }
    }
}
#endif

template <int Layers>
void addSegment4(const Ramps& r, const Rows& rows, const QPointF& a, const QPointF& b, int& top,
                 int& bottom) {
    Segment s;
    if (!frame(a, b, r.reach, rows.width, rows.height, s))
        return;
    const int blocks = (s.span + 3) / 4;
#ifdef ONDAVOX_STROKE_SSE2
    switch (blocks) {
    case 1:
        raiseRows4<1, Layers>(s, r, rows, blocks);
        break;
    case 2:
        raiseRows4<2, Layers>(s, r, rows, blocks);
        break;
    case 3:
        raiseRows4<3, Layers>(s, r, rows, blocks);
        break;
    case 4:
        raiseRows4<4, Layers>(s, r, rows, blocks);
        break;
    default:
        raiseRows4<0, Layers>(s, r, rows, blocks);
    }
#else
    const int latestFirst = std::max(s.x0, s.x1 + 1 - 4 * blocks);
    for (int y = s.y0; y <= s.y1; ++y) {
        const RowStart row = startRow(s, rows, y, latestFirst, 4 * blocks);
        const float pyf = row.pyf;
        uchar* cell = row.cell;
        for (int x = row.first; x <= row.last; ++x, ++cell) {
            const float px = float(x) + 0.5f - s.ax;
            const float t = std::min(std::max((px * s.dx + pyf * s.dy) * s.inverse, 0.0f), 1.0f);
            const float ex = px - t * s.dx;
            const float ey = pyf - t * s.dy;
            const float d = std::sqrt(ex * ex + ey * ey);
            float sum = 0.0f;
            for (size_t l = 0; l < r.alphas.size(); ++l)
                sum += std::min(std::max(r.reachAlphas[l] - d * r.alphas[l], 0.0f), r.alphas[l]);
            *cell = uchar(std::max(long(*cell), std::lround(std::min(sum, 255.0f))));
        }
    }
#endif
    top = std::min(top, s.y0);
    bottom = std::max(bottom, s.y1);
}

} // namespace

StrokeCoverageMask::StrokeCoverageMask() : wide(wideBlocksAvailable()) {}

bool StrokeCoverageMask::wideBlocksAvailable() {
#ifdef ONDAVOX_STROKE_AVX2
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return available;
#else
    return false;
#endif
}

void StrokeCoverageMask::setWideBlocks(bool on) {
    wide = on && wideBlocksAvailable();
    chooseKernel();
}

void StrokeCoverageMask::resize(int width, int height) {
    cellsWide = qMax(0, width);
    cellsHigh = qMax(0, height);
    // Blocks reach at most seven cells past the last column of the last row.
    cells.assign(size_t(cellsWide) * size_t(cellsHigh) + 16, 0);
    spanFirst.assign(size_t(cellsHigh), cellsWide);
    spanLast.assign(size_t(cellsHigh), -1);
    top = cellsHigh;
    bottom = -1;
}

void StrokeCoverageMask::setRamps(const float* reaches, const float* alphas, int count) {
    ramps.reaches.assign(reaches, reaches + count);
    ramps.alphas.assign(alphas, alphas + count);
    ramps.reachAlphas.resize(size_t(count));
    ramps.reach = 0.0f;
    for (size_t l = 0; l < size_t(count); ++l) {
        ramps.reachAlphas[l] = reaches[l] * alphas[l];
        ramps.reach = std::max(ramps.reach, reaches[l]);
    }
    chooseKernel();
}

void StrokeCoverageMask::chooseKernel() {
    const size_t layers = ramps.alphas.size();
#ifdef ONDAVOX_STROKE_AVX2
    if (wide) {
        add = layers == 1 ? addSegment8<1> : layers == 3 ? addSegment8<3> : addSegment8<0>;
        return;
    }
#endif
    add = layers == 1 ? addSegment4<1> : layers == 3 ? addSegment4<3> : addSegment4<0>;
}

void StrokeCoverageMask::addSegment(const QPointF& a, const QPointF& b) {
    if (ramps.alphas.empty() || cellsWide == 0 || cellsHigh == 0)
        return;
    const Rows rows{cells.data(), cellsWide, cellsHigh, spanFirst.data(), spanLast.data()};
    add(ramps, rows, a, b, top, bottom);
}
