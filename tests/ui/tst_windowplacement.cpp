// Where the main window goes on its screen: the frame read from a saved
// geometry, and fitting and centring a window that does not lie inside the
// screen's available geometry.

#include "tests/support/testenvironment.h"
#include "ui/core/windowplacement.h"

#include <QDataStream>

// Makes QMargins known to Qt's meta-type system, which addColumn<QMargins>() and QFETCH go through
// for the margin columns. The macro specialises a Qt template, so it has to stay at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(QMargins)

namespace {

// A saved geometry laid out as QWidget::saveGeometry writes it.
QByteArray savedGeometry(quint16 major, const QRect& frame, const QRect& normal) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The stream version must match the one savedFrameMargins() reads with, since it governs how
    // the rectangles are encoded.
    stream.setVersion(QDataStream::Qt_4_0);
    // Each value is cast because the stream writes as many bytes as the type has: a plain int in
    // place of quint16 would shift all that follows. The reader stops after the second rectangle,
    // so the fields behind it only fill up the layout.
    stream << quint32(0x1D9D0CB) << major << quint16(0) << frame << normal << qint32(0) << quint8(0)
           << quint8(0) << qint32(1920) << normal;
    return bytes;
}

} // namespace

// Qt Test runs each test slot once per row of the slot with the same name plus _data, so the two
// names have to change together.
class WindowPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void savedFrameMargins_data() {
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<QMargins>("margins");
        const QRect normal(110, 130, 1000, 700);
        // Growing (110, 130, 1000, 700) by these margins gives a frame from (106, 100) to (1114,
        // 835) around a client area that ends at (1109, 829). The differences are 4, 30, 5 and 6
        // again.
        QTest::newRow("title bar and borders")
            << savedGeometry(3, normal.marginsAdded({4, 30, 5, 6}), normal)
            << QMargins(4, 30, 5, 6);
        QTest::newRow("no frame") << savedGeometry(2, normal, normal) << QMargins();
        QTest::newRow("empty") << QByteArray() << QMargins();
        QTest::newRow("newer format")
            << savedGeometry(4, normal.marginsAdded({4, 30, 5, 6}), normal) << QMargins();
        // Magic and versions take 8 bytes and the frame 16 more, so 20 bytes end inside the frame
        // and the stream reports reading past its end.
        QTest::newRow("truncated")
            << savedGeometry(3, normal.marginsAdded({4, 30, 5, 6}), normal).left(20) << QMargins();
        // Maximized: the saved normal geometry lies elsewhere.
        QTest::newRow("frame apart")
            << savedGeometry(3, QRect(0, 0, 800, 600), normal) << QMargins();
    }

    void savedFrameMargins() {
        QFETCH(QByteArray, saved);
        QFETCH(QMargins, margins);
        QCOMPARE(WindowPlacement::savedFrameMargins(saved), margins);
    }

    void placement_data() {
        QTest::addColumn<QRect>("client");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<QRect>("fitted");
        const QMargins frame(8, 32, 8, 8);
        // 1920 x 1080 at scale 1.5 with a 40-pixel taskbar: 1280 x 693.
        const QRect laptop(0, 0, 1280, 693);
        // The frame leaves room for 1264 x 653, so only the height shrinks. The outer size is then
        // 1236 x 693, its corner lands at (22, 0), and the frame's left and top margins move the
        // client area to (30, 32).
        QTest::newRow("first start at 1.5")
            << QRect(0, 0, 1220, 760) << frame << laptop << false << QRect(30, 32, 1220, 653);
        QTest::newRow("first start at 1")
            << QRect(0, 0, 1220, 760) << frame << QRect(0, 0, 1920, 1040) << false
            << QRect(350, 152, 1220, 760);
        QTest::newRow("fits") << QRect(100, 80, 900, 600) << frame << laptop << true
                              << QRect(190, 58, 900, 600);
        // The client area ends at y = 685, inside the screen, but the 8-pixel border reaches 693
        // and the last usable row is 692. Six pixels less, as in the row before, and it fits.
        QTest::newRow("frame past the bottom")
            << QRect(100, 80, 900, 606) << frame << laptop << false << QRect(190, 55, 900, 606);
        QTest::newRow("second screen")
            << QRect(2000, 100, 1220, 760) << QMargins() << QRect(1920, 0, 1366, 728) << false
            << QRect(1920 + 73, 0, 1220, 728);
        QTest::newRow("smaller than the minimum")
            << QRect(0, 0, 1220, 760) << QMargins() << QRect(0, 0, 700, 400) << false
            << QRect(-40, -50, 780, 500);
    }

    void placement() {
        QFETCH(QRect, client);
        QFETCH(QMargins, frame);
        QFETCH(QRect, available);
        QFETCH(bool, fits);
        QFETCH(QRect, fitted);
        QCOMPARE(WindowPlacement::fits(client, frame, available), fits);
        // Called for the fitting row too: fitted() centres whatever it gets, and leaving a fitting
        // window alone is up to its caller. The size is the minimum that MainWindow sets.
        QCOMPARE(WindowPlacement::fitted(client, frame, available, QSize(780, 500)), fitted);
    }
};

ONDAVOX_TEST_MAIN(WindowPlacementTest)
#include "tst_windowplacement.moc"
