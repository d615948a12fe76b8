#include "scope/analysis/lissajoustrace.h"

#include "audio/core/samplerate.h"
#include "scope/analysis/stereosamplering.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include <QLineF>

namespace {

// Largest distance in pixels between the flattened line and the spline: well
// under the antialiasing ramp of a 1.6-pixel pen.
constexpr double flatness = 0.4;
constexpr double maxPieceLength = 10.0;

// A plain square root: QLineF::length goes through hypot, which is several
// times slower and buys nothing at pixel scale.
inline double distance(const QPointF& a, const QPointF& b) {
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

int LissajousTrace::ringCapacity(int sampleRate, int points) {
    const qint64 fs = SampleRate::effective(sampleRate);
    const qint64 wanted = qMin(10 * fs, qMax(4 * qint64(points), 2 * fs));
    return int(qMin<qint64>(qMax<qint64>(4096, wanted), std::numeric_limits<int>::max() / 2));
}

int LissajousTrace::pointBudget(const QSize& s) {
    const int perimeter = qMax(1, s.width() - 16) + qMax(1, s.height() - 16);
    return int(qBound<qint64>(1500, 6 * qint64(perimeter), 40000));
}

int LissajousTrace::sampleStep(int n, int budget) {
    return n <= budget ? 1 : qMax(1, n / budget);
}

void LissajousTrace::build(const StereoSampleRing& ring, const Settings& settings,
                           const QSize& widgetSize, QVector<QPointF>& trace) {
    trace.clear();
    const int available = ring.available();
    if (available < 2)
        return;
    const int capacity = ring.capacity();
    const int n = qMin(settings.points, available);
    const int start = ring.startOfNewest(n);
    const int step = sampleStep(n, pointBudget(widgetSize));
    // Written in place (appending point by point is not inlined).
    trace.resize((n + step - 1) / step);
    QPointF* out = trace.data();
    for (int i = 0; i < n; i += step) {
        const int at = (start + i) % capacity;
        const float l = ring.left(at);
        const float r = ring.right(at);
        const double x = ChannelSelection::select(settings.xSource, l, r) * settings.gainX;
        const double y = ChannelSelection::select(settings.ySource, l, r) * settings.gainY;
        *out++ = QPointF(softClip(x), softClip(y));
    }
}

QRect LissajousTrace::centredSquare(const QRect& area) {
    const int side = qMax(0, qMin(area.width(), area.height()));
    return QRect(area.left() + (area.width() - side) / 2, area.top() + (area.height() - side) / 2,
                 side, side);
}

void LissajousTrace::map(const QVector<QPointF>& trace, const QRect& square, double minDistance,
                         QVector<QPointF>& pixels) {
    pixels.resize(trace.size());
    if (trace.isEmpty())
        return;
    const double halfW = (square.width() - 1) / 2.0;
    const double halfH = (square.height() - 1) / 2.0;
    const double cx = square.left() + halfW;
    const double cy = square.top() + halfH;
    // Written in place, the first point always kept.
    QPointF* out = pixels.data();
    QPointF last(cx + trace[0].x() * halfW, cy - trace[0].y() * halfH);
    *out++ = last;
    for (int i = 1; i < trace.size(); ++i) {
        const QPointF p(cx + trace[i].x() * halfW, cy - trace[i].y() * halfH);
        if (std::abs(p.x() - last.x()) + std::abs(p.y() - last.y()) < minDistance)
            continue;
        *out++ = p;
        last = p;
    }
    pixels.resize(int(out - pixels.data()));
}

void LissajousTrace::catmullRomControls(const QPointF* p, int count, int i, QPointF& c1,
                                        QPointF& c2) {
    auto at = [p, count](int k) { return p[qBound(0, k, count - 1)]; };
    c1 = p[i - 1] + (p[i] - at(i - 2)) / 6.0;
    c2 = p[i] - (at(i + 1) - p[i - 1]) / 6.0;
}

namespace {

// A segment of the spline: its control points and how many pieces stand
// for it.
struct CurvePiece {
    QPointF c1, c2;
    int pieces;
};

// The cubic's Bernstein weights at t = k / n for the n pieces of a
// segment, worked out once: (1 - t)^3, 3 (1 - t)^2 t, 3 (1 - t) t^2, t^3.
struct BernsteinTable {
    static constexpr int most = 16;
    double weights[most + 1][most][4];
    BernsteinTable() {
        for (int n = 1; n <= most; ++n)
            for (int k = 1; k < n; ++k) {
                const double t = double(k) / n;
                const double u = 1.0 - t;
                weights[n][k][0] = u * u * u;
                weights[n][k][1] = 3 * u * u * t;
                weights[n][k][2] = 3 * u * t * t;
                weights[n][k][3] = t * t * t;
            }
    }
};

} // namespace

void LissajousTrace::strokeLine(const QPointF* p, int count, bool smooth, QVector<QPointF>& out,
                                double scale) {
    out.clear();
    if (count <= 0)
        return;
    if (!smooth || count <= 2) {
        out.resize(count);
        std::copy(p, p + count, out.data());
        return;
    }
    // First every segment's pieces, then the points: the first pass has no
    // branch that depends on the curve, so the processor overlaps the
    // segments' roots.
    static thread_local std::vector<CurvePiece> curve;
    curve.resize(size_t(count));
    const double tolerance = flatness * scale;
    const double longest = maxPieceLength * scale;
    int total = 1;
    for (int i = 1; i < count; ++i) {
        CurvePiece& piece = curve[size_t(i)];
        catmullRomControls(p, count, i, piece.c1, piece.c2);
        const QPointF& a = p[i - 1];
        const QPointF& b = p[i];
        // Enough pieces that the chords stay within flatness of the curve: a
        // cubic's chords deviate by at most max|B''| / (8 n^2), and |B''| is
        // at most 6 times the control polygon's largest second difference.
        // Pieces of at most about 10 pixels keep long arcs even.
        const QPointF d1 = a - 2 * piece.c1 + piece.c2;
        const QPointF d2 = piece.c1 - 2 * piece.c2 + b;
        const double bend =
            std::sqrt(qMax(QPointF::dotProduct(d1, d1), QPointF::dotProduct(d2, d2)));
        const double hull =
            distance(a, piece.c1) + distance(piece.c1, piece.c2) + distance(piece.c2, b);
        const double wanted = qMax(std::sqrt(0.75 * bend / tolerance), hull / longest);
        piece.pieces = qBound(1, int(std::ceil(wanted)), BernsteinTable::most);
        total += piece.pieces;
    }
    // Written through a pointer into room made beforehand: appending point
    // by point costs more than the curve itself.
    static const BernsteinTable table;
    out.resize(total);
    QPointF* o = out.data();
    *o++ = p[0];
    for (int i = 1; i < count; ++i) {
        const CurvePiece& piece = curve[size_t(i)];
        const QPointF& a = p[i - 1];
        const QPointF& b = p[i];
        const double(*w)[4] = table.weights[piece.pieces];
        for (int k = 1; k < piece.pieces; ++k)
            *o++ = w[k][0] * a + w[k][1] * piece.c1 + w[k][2] * piece.c2 + w[k][3] * b;
        *o++ = b;
    }
}

namespace {

// Whether every point strictly between p[from] and p[to] lies within
// tolerance of the chord between them: off its line by at most tolerance
// (|cross| / length) and not beyond its ends. No division or root.
bool chordCovers(const QPointF* p, int from, int to, double tolerance2) {
    const QPointF a = p[from];
    const double dx = p[to].x() - a.x(), dy = p[to].y() - a.y();
    const double l2 = dx * dx + dy * dy;
    const double reach2 = tolerance2 * l2;
    for (int k = from + 1; k < to; ++k) {
        const double ex = p[k].x() - a.x(), ey = p[k].y() - a.y();
        const double cross = ex * dy - ey * dx;
        const double along = ex * dx + ey * dy;
        if (cross * cross > reach2 || along < 0.0 || along > l2)
            return false;
    }
    return true;
}

} // namespace

void LissajousTrace::simplify(QVector<QPointF>& line, double tolerance, double scale) {
    const int n = line.size();
    if (n <= 2)
        return;
    // Greedy: each kept point reaches as far along the line as the chord
    // stays within tolerance of the points it skips. A round pen wider
    // than the tolerance draws the same stroke to within it, at far fewer
    // end caps overlapping their neighbours.
    constexpr int longestRun = 8;
    const double tolerance2 = tolerance * tolerance;
    const double longest2 = maxPieceLength * maxPieceLength * scale * scale;
    QPointF* p = line.data();
    int kept = 1;
    int anchor = 0;
    while (anchor < n - 1) {
        int end = anchor + 1;
        while (end + 1 < n && end + 1 - anchor <= longestRun) {
            const QPointF d = p[end + 1] - p[anchor];
            if (QPointF::dotProduct(d, d) > longest2 || !chordCovers(p, anchor, end + 1, tolerance2))
                break;
            ++end;
        }
        p[kept++] = p[end];
        anchor = end;
    }
    line.resize(kept);
}

QVector<LissajousTrace::Chunk> LissajousTrace::chunks(int n) {
    QVector<Chunk> result;
    if (n < 2)
        return result;
    const int segments = qBound(12, n / 250, 96);
    const int chunk = qMax(2, n / segments);
    for (int e = 0; e < n - 1; e += chunk)
        result.append({qMax(0, e - 1), qMin(n - 1, e + chunk)});
    return result;
}
