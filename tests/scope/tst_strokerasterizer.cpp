// The vectorscope's stroke rasterizer against a brute-force reference: every
// pixel's coverage worked out from its distance to the nearest segment of
// the line, and the trail's fade.

#include "scope/raster/strokerasterizer.h"
#include "tests/support/testenvironment.h"

#include <cmath>
#include <QtTest>

using Layers = QVector<StrokeRasterizer::Layer>;
// The test tables carry their values as QVariant, which needs the type to be known to Qt's
// meta-type system.
Q_DECLARE_METATYPE(Layers)

namespace {

// The point is projected onto the segment and t is kept between 0 and 1, so beyond the ends the
// distance is to the nearer end point, which makes the caps round. A segment of no length takes t
// = 0 instead of dividing by zero.
double segmentDistance(const QPointF& p, const QPointF& a, const QPointF& b) {
    const QPointF d = b - a;
    const double l2 = QPointF::dotProduct(d, d);
    const double t = l2 > 0 ? qBound(0.0, QPointF::dotProduct(p - a, d) / l2, 1.0) : 0.0;
    const QPointF e = p - (a + t * d);
    return std::sqrt(QPointF::dotProduct(e, e));
}

// What the rasterizer should draw: each layer of width w and alpha f gives a
// pixel f * clamp(w / 2 + 0.5 - distance, 0, 1) (a layer under a pixel wide
// is one pixel wide at w times its alpha), the layers adding up to at most
// the colour at full alpha; blended in doubles.
QImage reference(const QImage& start, const QVector<QPointF>& line, const Layers& layers,
                 const QColor& colour, StrokeRasterizer::Blend blend) {
    QImage out = start;
    // The upper limit for every pixel: for the three halo layers at colour alpha 230 it is (0.04 +
    // 0.06 + 0.12) * 230 / 255, about 0.2.
    double total = 0;
    for (const auto& layer : layers)
        total += layer.alpha * colour.alphaF() * qMin(1.0, layer.width);
    const double strength = qMin(1.0, total);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            // Distances are measured from the pixel's centre.
            const QPointF p(x + 0.5, y + 0.5);
            // Larger than any distance in the picture, so a line of fewer than two points covers
            // nothing.
            double distance = 1e9;
            // Only the nearest segment counts, so joints, repeated points and runs drawn twice do
            // not become denser than a single stroke.
            for (int i = 1; i < line.size(); ++i)
                distance = qMin(distance, segmentDistance(p, line[i - 1], line[i]));
            double sum = 0;
            // A width of 1.6 gives full coverage up to 0.3 from the line and none from 1.3 on. A
            // width of 0.6 is worked out as 1 with 0.6 of the alpha.
            for (const auto& layer : layers) {
                const double width = qMax(1.0, layer.width);
                const double alpha = layer.alpha * colour.alphaF() * qMin(1.0, layer.width);
                sum += alpha * qBound(0.0, width / 2 + 0.5 - distance, 1.0);
            }
            const double coverage = qMin(sum, strength); // of full alpha
            if (coverage <= 0)
                continue;
            const QRgb d = out.pixel(x, y);
            const double sourceAlpha = 255 * coverage;
            // The source values are already multiplied by the coverage and the picture is
            // premultiplied, so both blends are plain sums: Plus keeps all of the destination, the
            // other what the source alpha leaves of it. Both stop at 255.
            auto channel = [&](double source, int destination) {
                const double value = blend == StrokeRasterizer::Blend::Plus
                                         ? source + destination
                                         : source + destination * (1 - sourceAlpha / 255);
                return int(std::lround(qMin(255.0, value)));
            };
            out.setPixel(x, y,
                         qRgba(channel(colour.red() * coverage, qRed(d)),
                               channel(colour.green() * coverage, qGreen(d)),
                               channel(colour.blue() * coverage, qBlue(d)),
                               channel(sourceAlpha, qAlpha(d))));
        }
    }
    return out;
}

// The largest gap in any single channel, with the first pixel that shows it. For equal pictures
// where is left as it was, and both must have the same size.
int largestDifference(const QImage& a, const QImage& b, QPoint* where) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = qMax(qMax(std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q))),
                               qMax(std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))));
            if (d > largest) {
                largest = d;
                *where = QPoint(x, y);
            }
        }
    return largest;
}

// The radius grows by 0.35 a point while the angle step stays the same, so with a step of 0.21 the
// pieces grow from about one pixel to nearly ten.
QVector<QPointF> spiral(int points, double step) {
    QVector<QPointF> line;
    for (int i = 0; i < points; ++i) {
        const double angle = i * step;
        const double radius = 4 + 0.35 * i;
        line.append(QPointF(48 + radius * std::cos(angle), 40 + radius * std::sin(angle)));
    }
    return line;
}

} // namespace

class TestStrokeRasterizer : public QObject {
    Q_OBJECT

private slots:
    void coverageFollowsTheDistanceToTheLine_data() {
        QTest::addColumn<QVector<QPointF>>("line");
        QTest::addColumn<Layers>("layers");
        QTest::addColumn<int>("blend");
        const Layers pen{{1.6, 1.0}};
        const Layers wide{{2.4, 1.0}};
        // Three faint layers on the same line, widest first, which only together build up the full
        // strength in the middle.
        const Layers halo{{3.5, 0.04}, {2.6, 0.06}, {1.8, 0.12}};
        // The blend goes through the table as an int, so the enum needs no meta-type of its own.
        const int over = int(StrokeRasterizer::Blend::SourceOver);
        const int plus = int(StrokeRasterizer::Blend::Plus);
        QTest::addRow("zigzag") << QVector<QPointF>{{5.2, 70.3}, {30.7, 10.1}, {55.5, 72.9},
                                                    {80.25, 12.5}, {91.4, 50.6}}
                                << pen << over;
        QTest::addRow("level and upright")
            << QVector<QPointF>{{3.5, 20.5}, {90.2, 20.5}, {90.2, 75.7}, {10.0, 75.9}} << wide
            << over;
        QTest::addRow("short pieces of a spiral") << spiral(120, 0.21) << pen << over;
        QTest::addRow("wide pen on a spiral") << spiral(90, 0.33) << wide << plus;
        QTest::addRow("halo layers") << spiral(60, 0.4) << halo << plus;
        QTest::addRow("two layers, long level pieces")
            << QVector<QPointF>{{2.5, 30.2}, {94.1, 33.7}, {4.4, 52.3}, {60.2, 80.9}}
            << Layers{{4.2, 0.3}, {1.2, 0.7}} << over;
        // Has segments of no length and a stretch passed three times, neither of which may add
        // coverage.
        QTest::addRow("repeated points and a retraced run")
            << QVector<QPointF>{{20, 30}, {20, 30}, {60.3, 31.2}, {20.1, 30.4}, {60.3, 31.2},
                                {60.3, 31.2}}
            << pen << over;
        // Points lie outside the 97 by 83 picture on all four sides, so the strokes must be
        // clipped without writing beyond a row or the image.
        QTest::addRow("past the edges")
            << QVector<QPointF>{{-20, -5}, {50, 40}, {120, 30}, {70, 95}, {-3, 81.5}} << wide << over;
        QTest::addRow("thinner than a pixel")
            << QVector<QPointF>{{10, 10}, {85, 66}, {12, 70}} << Layers{{0.6, 1.0}} << over;
    }

    void coverageFollowsTheDistanceToTheLine() {
        QFETCH(QVector<QPointF>, line);
        QFETCH(Layers, layers);
        QFETCH(int, blend);
        const auto mode = StrokeRasterizer::Blend(blend);
        // Over a picture already holding something, to see the blend.
        QImage image(97, 83, QImage::Format_ARGB32_Premultiplied);
        // Filling with a number stores it as it is, so the colour has to be premultiplied
        // beforehand.
        image.fill(qPremultiply(qRgba(40, 10, 90, 160)));
        // Every second row is made fully transparent, so each line is blended both over a
        // half-transparent colour and over nothing.
        for (int y = 0; y < image.height(); y += 2)
            std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)), image.width(), 0u);
        // The alpha is below 255 so that the colour's own alpha has to enter the result too.
        const QColor colour(20, 230, 200, 230);
        const QImage expected = reference(image, line, layers, colour, mode);
        StrokeRasterizer rasterizer;
        // Twice: the second line must find the rasterizer as clean as the
        // first; with the processor's widest blocks and with narrow ones.
        for (int round = 0; round < 4; ++round) {
            // Rounds 0 and 1 use the wide blocks, 2 and 3 the narrow ones, so each kind is used
            // twice in a row on the same rasterizer.
            rasterizer.setWideBlocks(round < 2);
            // Each round starts again from the untouched picture; otherwise the strokes would pile
            // up.
            QImage drawn = image;
            const QRect touched = rasterizer.strokeLayers(drawn, line.constData(), line.size(),
                                                          layers.constData(), layers.size(),
                                                          colour, mode);
            QPoint where;
            const int difference = largestDifference(drawn, expected, &where);
            // Two levels leave room for rounding in the rasterizer, as the reference rounds only
            // once, at the end.
            QVERIFY2(difference <= 2, qPrintable(QString("%1 levels off at %2,%3")
                                                      .arg(difference)
                                                      .arg(where.x())
                                                      .arg(where.y())));
            // Every pixel changed lies in the rectangle returned.
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (drawn.pixel(x, y) != image.pixel(x, y))
                        QVERIFY2(touched.contains(x, y), qPrintable(QString("%1,%2").arg(x).arg(y)));
        }
    }

    void fadeBringsEveryPixelToZero_data() {
        QTest::addColumn<int>("alpha");
        QTest::addRow("trail 0.85") << 222;
        QTest::addRow("halo 0.85") << 228;
        QTest::addRow("trail 0.99") << 253;
        QTest::addRow("short trail") << 60;
    }

    void fadeBringsEveryPixelToZero() {
        // Every value fades by the alpha, rounded, and at least by one level,
        // so that the faintest pixels go too; after fadesToRest fades all are
        // zero and the last fade was the last to change anything.
        QFETCH(int, alpha);
        QImage image(64, 5, QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < 64 * 5; ++i) {
            // 37 and 256 have no common factor, so the 320 pixels run through all 256 values. The
            // colours stay at or below the alpha, as premultiplied pixels require.
            const int v = (i * 37) % 256;
            reinterpret_cast<QRgb*>(image.bits())[i] = qRgba(v / 3, v / 2, v, v);
        }
        const QImage before = image;
        // The return value says whether anything changed.
        QVERIFY(StrokeRasterizer::fade(image, image.rect(), alpha));
        for (int i = 0; i < 64 * 5; ++i) {
            const QRgb was = reinterpret_cast<const QRgb*>(before.constBits())[i];
            const QRgb now = reinterpret_cast<const QRgb*>(image.constBits())[i];
            // The four channels of a pixel are checked one by one, as all of them must fade alike.
            for (int shift : {0, 8, 16, 24}) {
                const int v = int(was >> shift) & 0xff;
                const int faded = int(now >> shift) & 0xff;
                // Rounding alone would get stuck: at alpha 222 a value of 1 becomes 0.87 and
                // rounds back to 1. The limit of v - 1 takes it to 0.
                const int expected = v == 0 ? 0 : qMin(int(std::lround(v * alpha / 255.0)), v - 1);
                QVERIFY2(std::abs(faded - expected) <= 1 && (v == 0 ? faded == 0 : faded < v),
                         qPrintable(QString("%1 -> %2").arg(v).arg(faded)));
            }
        }
        const int rest = StrokeRasterizer::fadesToRest(alpha);
        QImage full(8, 8, QImage::Format_ARGB32_Premultiplied);
        // 255 is the highest value and takes the most fades, so this picture decides how long any
        // other can last.
        full.fill(qRgba(255, 255, 255, 255));
        // Each of these fades must still change something, so a fade count that is too high fails
        // here or at the next fade. One that is too low leaves a pixel above zero.
        for (int i = 0; i < rest - 1; ++i)
            QVERIFY(StrokeRasterizer::fade(full, full.rect(), alpha));
        QVERIFY(StrokeRasterizer::fade(full, full.rect(), alpha));
        QCOMPARE(full.pixel(3, 3), 0u);
        // On a picture that is all zero a fade must report no change, so a caller can tell that
        // the trail is gone.
        QVERIFY(!StrokeRasterizer::fade(full, full.rect(), alpha));
    }
};

ONDAVOX_TEST_MAIN(TestStrokeRasterizer)
#include "tst_strokerasterizer.moc"
