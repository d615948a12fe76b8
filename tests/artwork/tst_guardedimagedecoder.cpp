// Decoding album pictures, which are outside input: every suffix the view
// lists decodes, hostile headers are refused before any pixel is decoded, and
// nothing larger than 4096 pixels on a side comes out.

#include "artwork/guardedimagedecoder.h"
#include "tests/artwork/picturefactory.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageReader>

namespace pf = picturefactory;

namespace {

// The Windows build's Qt has no qtimageformats (no TIFF or WebP plug-in); on
// Linux the plug-ins are a required package, so a missing one fails there.
bool formatMissingOnWindows(const QByteArray& format) {
#ifdef Q_OS_WIN
    // The suffix of a.JPEG arrives here as JPEG, while Qt lists its format names in lower case, so
    // the argument is lowered before the lookup.
    return !QImageReader::supportedImageFormats().contains(format.toLower());
#else
    Q_UNUSED(format)
    return false;
#endif
}

} // namespace

// This has to be a macro: QSKIP returns from the function it stands in, so it must expand inside
// the test itself. The expansion is an if without braces, so an else placed after it would bind to
// that if.
#define SKIP_FORMAT_MISSING_ON_WINDOWS(format)                                                     \
    if (formatMissingOnWindows(format))                                                            \
    QSKIP("this Qt for Windows has no image plug-in for the format (no qtimageformats)")
using Outcome = GuardedImageDecoder::Outcome;
// Lets an Outcome be stored in a QVariant, which is how a test-data column holds it. The macro
// specialises a Qt template and so must stand outside any other namespace.
Q_DECLARE_METATYPE(GuardedImageDecoder::Outcome)

class GuardedImageDecoderTest : public QObject {
    Q_OBJECT

private:
    // The tests share this one directory, which is deleted with the test object. File names
    // therefore have to differ between rows, and no test may write vanished.jpg.
    QTemporaryDir dir;

    // Returns an empty path when the write fails, so the decoder then gets no file name at all.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        return pf::write(path, bytes) ? path : QString();
    }

private slots:
    void fitWithin_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("fitted");
        QTest::newRow("fits already") << QSize(4096, 4096) << QSize(4096, 4096);
        // The longer side sets the scale, 4096 / 10000 = 0.4096. The other side becomes 8000 x
        // 0.4096 = 3276.8, and the expected 3276 shows that the fraction is dropped, not rounded.
        QTest::newRow("80 million pixels") << QSize(10000, 8000) << QSize(4096, 3276);
        QTest::newRow("portrait") << QSize(5000, 10000) << QSize(2048, 4096);
        // Scaling the height gives 4096 / 80000000, which truncates to 0. A side of 0 would make
        // the size empty, so the result is held at 1 or more.
        QTest::newRow("one pixel high stays one high") << QSize(80000000, 1) << QSize(4096, 1);
        QTest::newRow("one pixel wide stays one wide") << QSize(1, 20000) << QSize(1, 4096);
    }
    void fitWithin() {
        QFETCH(QSize, size);
        QFETCH(QSize, fitted);
        QCOMPARE(GuardedImageDecoder::fitWithin(size, 4096), fitted);
    }

    void everyListedSuffixDecodes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        // Width and height differ, so a decoder that swapped them would fail the size check.
        const QImage picture = pf::solid(24, 16, QColor(90, 140, 60));
        QTest::newRow("bmp") << "a.bmp" << pf::encoded(picture, "bmp") << QSize(24, 16);
        QTest::newRow("jpg") << "a.jpg" << pf::encoded(picture, "jpg") << QSize(24, 16);
        // The upper-case suffix checks that the case of a file name does not matter.
        QTest::newRow("jpeg") << "a.JPEG" << pf::encoded(picture, "jpg") << QSize(24, 16);
        QTest::newRow("png") << "a.png" << pf::encoded(picture, "png") << QSize(24, 16);
        // Qt reads GIF but cannot write it, so this row takes ready-made bytes instead of encoding
        // the picture.
        QTest::newRow("gif") << "a.gif" << pf::tinyGif() << QSize(1, 1);
        QTest::newRow("tif") << "a.tif" << pf::encoded(picture, "tif") << QSize(24, 16);
        QTest::newRow("tiff") << "a.tiff" << pf::encoded(picture, "tif") << QSize(24, 16);
        QTest::newRow("webp") << "a.webp" << pf::encoded(picture, "webp") << QSize(24, 16);
        // The bytes are PNG although the name says JPEG: the decoder has to go by the content, not
        // by the suffix.
        QTest::newRow("png named .jpg") << "b.jpg" << pf::encoded(picture, "png") << QSize(24, 16);
    }
    void everyListedSuffixDecodes() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        // The rows are built whether or not the plug-in exists, so the skip must come before the
        // check for empty bytes, which a format Qt cannot write would fail.
        SKIP_FORMAT_MISSING_ON_WINDOWS(QFileInfo(name).suffix().toLatin1());
        QVERIFY(!bytes.isEmpty());
        const auto result = GuardedImageDecoder::decode(file(name, bytes));
        // Casting both sides to int makes a failed comparison print the two values.
        QCOMPARE(int(result.outcome), int(Outcome::Decoded));
        QCOMPARE(result.image.size(), size);
    }

    void badInputIsRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Outcome>("outcome");
        const QByteArray jpeg = pf::encoded(pf::solid(64, 64, Qt::red), "jpg");
        // Forty bytes end before the frame header, where a JPEG stores its width and height, so
        // there is no size to judge.
        QTest::newRow("JPEG cut inside its headers")
            << "cut.jpg" << jpeg.left(40) << Outcome::UnknownSize;
        QTest::newRow("PNG declaring 30000 x 30000")
            << "bomb.png" << pf::pngDeclaring(30000, 30000) << Outcome::TooManyPixels;
        // 10000 x 8001 is 80,010,000 pixels, one row more than the 80,000,000 that
        // eightyMillionPixelsDecodeAtReducedSize() expects to be accepted. The two tests together
        // fix the limit as inclusive.
        QTest::newRow("JPEG declaring 10000 x 8001")
            << "big.jpg" << pf::jpegDeclaring(10000, 8001) << Outcome::TooManyPixels;
        // 3,600,000,000 pixels do not fit a 32-bit int. Wrapped, the product would be -694,967,296
        // and would pass a plain "greater than" test, so the count needs a wider type.
        QTest::newRow("JPEG declaring 60000 x 60000")
            << "huge.jpg" << pf::jpegDeclaring(60000, 60000) << Outcome::TooManyPixels;
        QTest::newRow("text named .jpg")
            << "notes.jpg" << QByteArray("Track list:\n1. Intro\n") << Outcome::UnknownSize;
        QTest::newRow("zero-byte png") << "empty.png" << QByteArray() << Outcome::UnknownSize;
        // The first 33 bytes are the PNG signature (8) and the complete IHDR chunk (25). The size
        // is therefore in the file, yet a picture that stops there must still be refused as
        // UnknownSize.
        QTest::newRow("PNG without picture data")
            << "headeronly.png" << pf::pngDeclaring(640, 480).left(33) << Outcome::UnknownSize;
        QByteArray damaged = pf::encoded(pf::solid(64, 64, Qt::green), "png");
        // Adding 4 steps over the chunk type to the first byte of compressed data. Inverting eight
        // bytes there ruins the stream but leaves the header intact, so the size check passes and
        // the failure comes from decoding.
        const int data = damaged.indexOf("IDAT") + 4;
        for (int i = data; i < data + 8; ++i)
            damaged[i] = char(~damaged[i]);
        QTest::newRow("PNG with damaged picture data")
            << "damaged.png" << damaged << Outcome::Undecodable;
    }
    void badInputIsRefused() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(Outcome, outcome);
        const auto result = GuardedImageDecoder::decode(file(name, bytes));
        QCOMPARE(int(result.outcome), int(outcome));
        // A refusal must not carry a partly decoded image.
        QVERIFY(result.image.isNull());
    }

    // A file that is gone gives the same outcome as one whose header cannot be read, since neither
    // yields a size.
    void missingFileIsRefused() {
        const auto result = GuardedImageDecoder::decode(dir.filePath("vanished.jpg"));
        QCOMPARE(int(result.outcome), int(Outcome::UnknownSize));
        QVERIFY(result.image.isNull());
    }

    // Exactly 80,000,000 pixels is still accepted, and the result has the size that fitWithin()
    // gives for 10000 x 8000.
    void eightyMillionPixelsDecodeAtReducedSize() {
        const auto result =
            GuardedImageDecoder::decode(file("large.jpg", pf::jpegDeclaring(10000, 8000)));
        QCOMPARE(int(result.outcome), int(Outcome::Decoded));
        QCOMPARE(result.image.size(), QSize(4096, 3276));
    }

    // A JPEG cut inside its picture data still decodes; the missing part is filled.
    void jpegCutInsideItsDataIsShown() {
        QImage picture = pf::solid(256, 256, QColor(30, 200, 90));
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                picture.setPixel(x, y, qRgb(x, y, (x * y) & 0xFF)); // defeat compression
        // The varied pixels make picture data the bulk of the file, so half of its length lies
        // well past the headers. That separates this case from cut.jpg, which ends before the size
        // is known.
        const QByteArray jpeg = pf::encoded(picture, "jpg");
        const auto result =
            GuardedImageDecoder::decode(file("partial.jpg", jpeg.left(jpeg.size() / 2)));
        QCOMPARE(int(result.outcome), int(Outcome::Decoded));
        QCOMPARE(result.image.size(), QSize(256, 256));
    }

    void oversizedPicturesComeOutWithin4096_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << QByteArray("png");
        QTest::newRow("bmp") << QByteArray("bmp");
        QTest::newRow("tif") << QByteArray("tif");
        QTest::newRow("webp") << QByteArray("webp");
    }
    void oversizedPicturesComeOutWithin4096() {
        QFETCH(QByteArray, format);
        SKIP_FORMAT_MISSING_ON_WINDOWS(format);
        // 8192 x 64 is only 524,288 pixels, far below the pixel limit, so the side limit alone is
        // tested: both sides are halved, to 4096 x 32.
        const QString path = file("wide." + QString::fromLatin1(format),
                                  pf::encoded(pf::solid(8192, 64, Qt::blue), format.constData()));
        const auto result = GuardedImageDecoder::decode(path);
        QCOMPARE(int(result.outcome), int(Outcome::Decoded));
        QCOMPARE(result.image.size(), QSize(4096, 32));
    }

    // Orientation 6: the stored picture must be turned 90° clockwise to be upright.
    void exifOrientationIsApplied() {
        QImage stored = pf::solid(80, 40, Qt::blue);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                stored.setPixel(x, y, qRgb(255, 0, 0)); // left half red
        const auto result =
            GuardedImageDecoder::decode(file("rotated.jpg", pf::jpegWithOrientation(stored, 6)));
        QCOMPARE(int(result.outcome), int(Outcome::Decoded));
        QCOMPARE(result.image.size(), QSize(40, 80));
        // Turned clockwise, the stored left half is on top.
        const QColor top = result.image.pixelColor(20, 10);
        const QColor bottom = result.image.pixelColor(20, 70);
        // The thresholds leave room for JPEG loss, which keeps the colours from coming back as
        // exactly 255 and 0.
        QVERIFY2(top.red() > 200 && top.blue() < 60, qPrintable(top.name()));
        QVERIFY2(bottom.blue() > 200 && bottom.red() < 60, qPrintable(bottom.name()));
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output must be included after it to supply
// its meta-object.
ONDAVOX_TEST_MAIN(GuardedImageDecoderTest)
#include "tst_guardedimagedecoder.moc"
