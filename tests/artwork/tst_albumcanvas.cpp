// The canvas paints a record disc without a picture, and the picture scaled to
// fit and centred (letterboxed) with one, cross-fading from the previous one.

#include "artwork/albumcanvas.h"
#include "tests/artwork/picturefactory.h"
#include "tests/support/testenvironment.h"

#include <QApplication>

namespace pf = picturefactory;

namespace {

QImage paint(AlbumCanvas& canvas, const QSize& size) {
    canvas.resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    canvas.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

bool near(const QColor& actual, const QColor& expected, int tolerance = 12) {
    return qAbs(actual.red() - expected.red()) <= tolerance &&
           qAbs(actual.green() - expected.green()) <= tolerance &&
           qAbs(actual.blue() - expected.blue()) <= tolerance;
}

// The background gradient is dark and warm: red above blue is not required, but
// every channel stays below the disc's and the pictures' levels.
bool isBackground(const QColor& c) {
    return c.alpha() == 255 && c.red() < 60 && c.green() < 40 && c.blue() < 45;
}

} // namespace

#define VERIFY_COLOUR(check, colour)                                                               \
    QVERIFY2(check, qPrintable(QColor(colour).name(QColor::HexArgb)))

class AlbumCanvasTest : public QObject {
    Q_OBJECT

private slots:
    void discWithoutPicture() {
        AlbumCanvas canvas;
        canvas.setImages(QImage(), QImage(), 1.0, "No readable images in this album folder");
        QCOMPARE(canvas.accessibleName(), QString("No readable images in this album folder"));
        const QImage image = paint(canvas, QSize(300, 300));
        // Inner rectangle 288 × 288 around (150, 150): r = min(0.39 · 288, 148) ≈ 112.
        const QColor hole = image.pixelColor(150, 150);
        VERIFY_COLOUR(near(hole, QColor(37, 26, 36)), hole);
        const QColor label = image.pixelColor(150 + 20, 150);
        VERIFY_COLOUR(near(label, QColor(209, 127, 103)), label);
        // On the disc, between label and rim: dark, not the label's colour.
        const QColor vinyl = image.pixelColor(150, 150 - 70);
        VERIFY_COLOUR(!near(vinyl, QColor(209, 127, 103), 40) && vinyl.alpha() == 255, vinyl);
        // The rounded corners are left unpainted, the edges get the background.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        VERIFY_COLOUR(isBackground(image.pixelColor(2, 150)), image.pixelColor(2, 150));
    }

    void pictureIsLetterboxed_data() {
        QTest::addColumn<QSize>("canvasSize");
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<QRect>("expectedArea"); // where the picture lands
        // Inner rectangle: the canvas shrunk by 6 on every side.
        QTest::newRow("square into landscape")
            << QSize(300, 200) << QSize(100, 100) << QRect(56, 6, 188, 188);
        QTest::newRow("wide into square")
            << QSize(300, 300) << QSize(200, 50) << QRect(6, 114, 288, 72);
        QTest::newRow("small picture enlarged")
            << QSize(212, 212) << QSize(10, 20) << QRect(56, 6, 100, 200);
    }
    void pictureIsLetterboxed() {
        QFETCH(QSize, canvasSize);
        QFETCH(QSize, pictureSize);
        QFETCH(QRect, expectedArea);
        AlbumCanvas canvas;
        canvas.setImages(pf::solid(pictureSize.width(), pictureSize.height(), QColor(40, 220, 90)),
                         QImage(), 1.0, "placeholder");
        QCOMPARE(canvas.accessibleName(), QString("Album"));
        const QImage image = paint(canvas, canvasSize);
        const QColor green(40, 220, 90);
        const QRect inside = expectedArea.adjusted(2, 2, -2, -2);
        for (const QPoint& p : {inside.topLeft(), inside.bottomRight(), inside.center()})
            VERIFY_COLOUR(near(image.pixelColor(p), green), image.pixelColor(p));
        // Just outside the picture on every side: the background shows.
        const QRect outside = expectedArea.adjusted(-3, -3, 3, 3);
        const QPoint centre = expectedArea.center();
        for (const QPoint& p :
             {QPoint(outside.left(), centre.y()), QPoint(outside.right(), centre.y()),
              QPoint(centre.x(), outside.top()), QPoint(centre.x(), outside.bottom())}) {
            if (!QRect(QPoint(), canvasSize).contains(p))
                continue;
            const QColor c = image.pixelColor(p);
            VERIFY_COLOUR(!near(c, green, 60), c);
        }
    }

    void crossFadeMixesPreviousAndCurrent_data() {
        QTest::addColumn<double>("fade");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("start") << 0.0 << QColor(230, 20, 20);
        // Previous at half opacity over the background, then current at half over that.
        QTest::newRow("half way") << 0.5 << QColor(80, 20, 130);
        QTest::newRow("done") << 1.0 << QColor(20, 20, 230);
    }
    void crossFadeMixesPreviousAndCurrent() {
        QFETCH(double, fade);
        QFETCH(QColor, expected);
        AlbumCanvas canvas;
        canvas.setImages(pf::solid(50, 50, QColor(20, 20, 230)),
                         pf::solid(50, 50, QColor(230, 20, 20)), fade, QString());
        const QColor centre = paint(canvas, QSize(120, 120)).pixelColor(60, 60);
        VERIFY_COLOUR(near(centre, expected, 20), centre);
    }

    void tinyCanvasPaintsNothing() {
        AlbumCanvas canvas;
        canvas.setMinimumSize(0, 0);
        canvas.setImages(QImage(), QImage(), 1.0, QString());
        const QImage image = paint(canvas, QSize(11, 40));
        QCOMPARE(image.pixelColor(5, 20).alpha(), 0);
    }
};

ONDAVOX_TEST_MAIN(AlbumCanvasTest)
#include "tst_albumcanvas.moc"
