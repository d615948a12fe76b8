// The region of many overlapping rectangles built in one sweep: the same
// pixels as Qt's pairwise union, in disjoint rectangles Qt's region
// operations take.

#include "scope/raster/bandedregion.h"
#include "tests/support/testenvironment.h"

#include <QRandomGenerator>
#include <QTest>

class TestBandedRegion : public QObject {
    Q_OBJECT

private slots:
    void coversWhatTheRectanglesCover_data();
    void coversWhatTheRectanglesCover();
};

void TestBandedRegion::coversWhatTheRectanglesCover_data() {
    QTest::addColumn<QVector<QRect>>("rects");
    QTest::addRow("none") << QVector<QRect>{};
    QTest::addRow("empty ones") << QVector<QRect>{QRect(), QRect(5, 5, 0, 3)};
    QTest::addRow("one") << QVector<QRect>{QRect(3, 4, 10, 2)};
    QTest::addRow("touching side by side")
        << QVector<QRect>{QRect(0, 0, 10, 10), QRect(10, 0, 10, 10)};
    QTest::addRow("stacked, equal spans")
        << QVector<QRect>{QRect(0, 0, 10, 5), QRect(0, 5, 10, 5), QRect(30, 0, 4, 10)};
    QTest::addRow("crossing") << QVector<QRect>{QRect(0, 4, 30, 2), QRect(12, 0, 3, 20)};
    // Chunks of a repainted spectrum: neighbours overlapping by a pixel or
    // two, two bands each at random rows.
    QRandomGenerator random(7);
    QVector<QRect> chunks;
    for (int left = 0; left < 1800; left += 31) {
        for (int band = 0; band < 2; ++band) {
            const int top = int(random.bounded(900));
            chunks.push_back(QRect(left - 1, top, 34, 1 + int(random.bounded(200))));
        }
    }
    QTest::addRow("spectrum chunks") << chunks;
}

void TestBandedRegion::coversWhatTheRectanglesCover() {
    QFETCH(QVector<QRect>, rects);
    QRegion expected;
    for (const QRect& rect : rects)
        expected += rect;
    const QRegion region = BandedRegion::unite(rects);
    QVERIFY((region ^ expected).isEmpty());
    QCOMPARE(region.boundingRect(), expected.boundingRect());
    // Disjoint: the areas add up to the union's.
    qint64 area = 0, expectedArea = 0;
    for (const QRect& rect : region)
        area += qint64(rect.width()) * rect.height();
    for (const QRect& rect : expected)
        expectedArea += qint64(rect.width()) * rect.height();
    QCOMPARE(area, expectedArea);
    // Qt's own operations take it: taking the union away leaves nothing,
    // and a rectangle of it intersects as it should.
    QVERIFY((region - expected).isEmpty());
    QVERIFY((expected - region).isEmpty());
    for (const QRect& rect : rects)
        QCOMPARE(region & rect, QRegion(rect));
}

ONDAVOX_TEST_MAIN(TestBandedRegion)
#include "tst_bandedregion.moc"
