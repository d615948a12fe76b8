// The "Album" tab driven through its own controls: order and wrap-around,
// skipping bad pictures in the stepping direction, the slideshow, the fade,
// the full-screen window, the settings and the enabled states.

#include "artwork/albumcanvas.h"
#include "artwork/albumview.h"
#include "tests/artwork/picturefactory.h"
#include "tests/support/testenvironment.h"

#include <memory>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>

namespace pf = picturefactory;

namespace {

// Finds a button by its accessible name at any depth below the view. The callers use the result
// unchecked, so the name must match exactly, including case.
QPushButton* button(AlbumView& view, const QString& name) {
    for (QPushButton* b : view.findChildren<QPushButton*>())
        if (b->accessibleName() == name)
            return b;
    return nullptr;
}

// The caption is the main thing the cases observe: position, count and file name, or a message
// when there is no picture. It is found by object name.
QString caption(AlbumView& view) {
    return view.findChild<QLabel*>("secondary")->text();
}
AlbumCanvas* canvas(AlbumView& view) {
    return view.findChild<AlbumCanvas*>();
}
// Takes the first check box found, so a second one in the view would make this ambiguous.
QCheckBox* slideshow(AlbumView& view) {
    return view.findChild<QCheckBox*>();
}
QSpinBox* seconds(AlbumView& view) {
    return view.findChild<QSpinBox*>();
}
// click() runs the slots before returning and does nothing on a disabled button, so the caption
// can be compared straight away, without an event loop.
void click(AlbumView& view, const QString& name) {
    button(view, name)->click();
}

// Direct children only: a timer owned by a widget inside the view does not count.
bool anyTimerActive(AlbumView& view) {
    for (QTimer* timer : view.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
        if (timer->isActive())
            return true;
    return false;
}

// Neighbouring seeds give clearly different hues, 47 degrees apart (1 is 47, 2 is 94, 3 is 141),
// so the pictures of an album differ.
QByteArray goodPicture(int seed) {
    return pf::encoded(pf::solid(48, 32, QColor::fromHsv((seed * 47) % 360, 200, 220)), "png");
}

} // namespace

// Drives a real AlbumView with pictures in temporary folders: album() writes the files, setTrack()
// makes the view list that folder, and buttons or keys then move through it. Results are read
// mostly from the caption, the canvas and the enabled states. init() resets the stored settings
// before each case; a case that wants others must store them before it constructs the view, which
// reads them then.
class AlbumViewTest : public QObject {
    Q_OBJECT

private:
    // Writes the files into a fresh folder and returns the path of a track there.
    QString album(QTemporaryDir& dir, const QList<QPair<QString, QByteArray>>& files) {
        for (const auto& file : files)
            pf::write(dir.filePath(file.first), file.second);
        pf::write(dir.filePath("01 Intro.mp3"), QByteArray("ID3"));
        return dir.filePath("01 Intro.mp3");
    }

private slots:
    void init() {
        QSettings().clear();
        QSettings().setValue("artwork/auto", false); // no slideshow unless a test wants it
    }

    void noTrackShowsTheDisc() {
        QTabWidget tabs; // the main window's parent for the view
        auto* view = new AlbumView(&tabs);
        QCOMPARE(caption(*view), QString("Choose a track to see album artwork"));
        QCOMPARE(canvas(*view)->accessibleName(), QString("Choose a track to see album artwork"));
        QVERIFY(!view->hasImage());
        for (const QString name : {"Previous", "Next", "Refresh", "Full screen"})
            QVERIFY2(!button(*view, name)->isEnabled(), qPrintable(name));
        for (const QString name : {"Previous", "Next", "Refresh", "Full screen"})
            QCOMPARE(button(*view, name)->property("artworkControl").toBool(), true);
    }

    void folderWithoutPictures() {
        QTemporaryDir dir;
        AlbumView view;
        view.setTrack(album(dir, {{"notes.txt", "liner notes"}}));
        QCOMPARE(caption(view), QString("No readable images in this album folder"));
        // Refresh needs just a track, so pictures added to the folder later can still be found;
        // Full screen needs a picture.
        QVERIFY(button(view, "Refresh")->isEnabled());
        QVERIFY(!button(view, "Full screen")->isEnabled());
        QVERIFY(!view.hasImage());
    }

    void stepsInOrderAndWrapsAround() {
        QTemporaryDir dir;
        AlbumView view;
        // Written in an order different from the expected one, so the sequence seen must come from
        // sorting.
        const QStringList names{"Front.png", "cover.jpg", "cover2.jpg",
                                "back.jpg",  "10.jpg",    "2.jpg"};
        QList<QPair<QString, QByteArray>> files;
        for (int i = 0; i < names.size(); ++i)
            files << qMakePair(names[i], goodPicture(i));
        view.setTrack(album(dir, files));
        QVERIFY(view.hasImage());
        QCOMPARE(caption(view), QString("1 / 6  -  cover.jpg"));
        const QStringList order{"Front.png", "cover2.jpg", "2.jpg",
                                "10.jpg",    "back.jpg",   "cover.jpg"};
        for (int i = 0; i < order.size(); ++i) {
            click(view, "Next");
            // The view starts on cover.jpg, so the first step (i = 0) lands on position 2, and the
            // last (i = 5) gives 6 % 6 + 1 = 1, the wrap back to cover.jpg.
            QCOMPARE(caption(view), QString("%1 / 6  -  %2").arg((i + 1) % 6 + 1).arg(order[i]));
        }
        click(view, "Previous");
        QCOMPARE(caption(view), QString("6 / 6  -  back.jpg"));
        QCOMPARE(view.findChild<QLabel*>("secondary")->toolTip(), caption(view));
    }

    void badPictureIsSkippedInTheSteppingDirection_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray jpeg = pf::encoded(pf::solid(64, 64, Qt::red), "jpg");
        QTest::newRow("JPEG cut inside its headers") << "2.jpg" << jpeg.left(40);
        QTest::newRow("PNG declaring 30000 x 30000") << "2.png" << pf::pngDeclaring(30000, 30000);
        // One row more than largePictureIsShownReduced() has accepted: 80,010,000 pixels against
        // 80,000,000, which pins the limit from both sides.
        QTest::newRow("JPEG declaring 10000 x 8001") << "2.jpg" << pf::jpegDeclaring(10000, 8001);
        QTest::newRow("text named .jpg") << "2.jpg" << QByteArray("not a picture");
        QTest::newRow("zero-byte png") << "2.png" << QByteArray();
        // Listed, then gone before it is reached: unreadable even for root.
        QTest::newRow("vanished after listing") << "2.jpg" << QByteArray("vanish");
    }
    void badPictureIsSkippedInTheSteppingDirection() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const auto files = [&] {
            return QList<QPair<QString, QByteArray>>{{"cover.jpg", goodPicture(1)},
                                                     {"1.png", goodPicture(2)},
                                                     {name, bytes},
                                                     {"3.png", goodPicture(3)}};
        };
        for (const int direction : {+1, -1}) {
            QTemporaryDir dir;
            AlbumView view;
            view.setTrack(album(dir, files()));
            // Removed after setTrack(), so the view has listed the file but not yet tried to load
            // it.
            if (bytes == "vanish")
                QVERIFY(QFile::remove(dir.filePath(name)));
            // The bad file still counts here: a picture is judged when it is reached, not when it
            // is listed.
            QCOMPARE(caption(view), QString("1 / 4  -  cover.jpg"));
            if (direction > 0) {
                click(view, "Next");
                click(view, "Next");
                // The second step meets the bad file at position 3, drops it and goes on to 3.png,
                // which moves up into its place among three.
                QCOMPARE(caption(view), QString("3 / 3  -  3.png"));
            } else {
                click(view, "Previous");
                // Wrapping backwards reaches 3.png without touching the bad file, so the count is
                // still 4; the next step drops it and lands on 1.png.
                QCOMPARE(caption(view), QString("4 / 4  -  3.png"));
                click(view, "Previous");
                QCOMPARE(caption(view), QString("2 / 3  -  1.png"));
            }
            // Dropped for the rest of the visit, listed again by Refresh.
            click(view, "Refresh");
            // Refresh lists the folder afresh: a bad file still on disk is counted again until it
            // is reached, a vanished one is not.
            QCOMPARE(caption(view), QString("1 / %1  -  cover.jpg").arg(bytes == "vanish" ? 3 : 4));
        }
    }

    void onlyBadPicturesLeaveTheDisc() {
        QTemporaryDir dir;
        AlbumView view;
        // setTrack() itself has to load a first picture, so it runs through all three, drops each
        // and ends without one.
        view.setTrack(album(dir, {{"cover.jpg", "text"},
                                  {"back.png", QByteArray()},
                                  {"bomb.png", pf::pngDeclaring(30000, 30000)}}));
        QCOMPARE(caption(view), QString("No readable images in this album folder"));
        QVERIFY(!view.hasImage());
        QVERIFY(!button(view, "Next")->isEnabled());
        QVERIFY(canvas(view)->currentImage().isNull());
    }

    void largePictureIsShownReduced() {
        QTemporaryDir dir;
        AlbumView view;
        view.setTrack(album(dir, {{"cover.jpg", pf::jpegDeclaring(10000, 8000)}}));
        QVERIFY(view.hasImage());
        // The longer side comes down to 4096 and the other follows in proportion: 8000 * 4096 /
        // 10000 = 3276.8, cut to 3276.
        QCOMPARE(canvas(view)->currentImage().size(), QSize(4096, 3276));
    }

    void rotatedJpegIsShownUpright() {
        QTemporaryDir dir;
        AlbumView view;
        view.setTrack(
            album(dir, {{"cover.jpg", pf::jpegWithOrientation(pf::solid(80, 40, Qt::gray), 6)}}));
        QCOMPARE(canvas(view)->currentImage().size(), QSize(40, 80));
    }

    void onePictureNeverAdvances() {
        QSettings().setValue("artwork/auto", true);
        QSettings().setValue("artwork/seconds", 2);
        QTemporaryDir dir;
        AlbumView view;
        view.setTrack(album(dir, {{"cover.jpg", goodPicture(1)}}));
        QCOMPARE(caption(view), QString("1 / 1  -  cover.jpg"));
        QVERIFY(!button(view, "Previous")->isEnabled());
        QVERIFY(!button(view, "Next")->isEnabled());
        QVERIFY(button(view, "Full screen")->isEnabled());
        QVERIFY(slideshow(view)->isChecked());
        // The slideshow stays ticked but has nowhere to go, so no timer may run; the first picture
        // brings no fade either.
        QVERIFY(!anyTimerActive(view));
    }

    void slideshowAdvancesAndWraps() {
        QSettings().setValue("artwork/auto", true);
        QSettings().setValue("artwork/seconds", 2);
        QTemporaryDir dir;
        AlbumView view;
        view.setTrack(album(dir, {{"cover.jpg", goodPicture(1)}, {"back.png", goodPicture(2)}}));
        QCOMPARE(caption(view), QString("1 / 2  -  cover.jpg"));
        QTRY_COMPARE_WITH_TIMEOUT(caption(view), QString("2 / 2  -  back.png"), 4000);
        // Switched off, nothing runs once the fade is over.
        slideshow(view)->setChecked(false);
        // The previous image is held just while a fade runs, so its absence marks the end of the
        // fade; before that a timer could still be active.
        QTRY_VERIFY(canvas(view)->previousImage().isNull());
        QVERIFY(!anyTimerActive(view));
    }

    void trackFromTheSameFolderKeepsThePicture() {
        QTemporaryDir dir, other;
        AlbumView view;
        const QString track =
            album(dir, {{"cover.jpg", goodPicture(1)}, {"back.png", goodPicture(2)}});
        view.setTrack(track);
        click(view, "Next");
        QCOMPARE(caption(view), QString("2 / 2  -  back.png"));
        // This file is not on disk: the folder in the path is what counts, so another track from
        // the same one keeps the position.
        view.setTrack(dir.filePath("02 Second.mp3"));
        QCOMPARE(caption(view), QString("2 / 2  -  back.png"));

        view.setTrack(album(other, {{"folder.jpg", goodPicture(3)}}));
        QCOMPARE(caption(view), QString("1 / 1  -  folder.jpg"));
        view.setTrack(QString());
        QCOMPARE(caption(view), QString("Choose a track to see album artwork"));
        QVERIFY(!view.hasImage());
        QVERIFY(!button(view, "Refresh")->isEnabled());
    }

    void firstPictureAppearsWithoutFadeLaterOnesFade() {
        QTemporaryDir dir;
        AlbumView view;
        view.setTrack(album(dir, {{"cover.jpg", goodPicture(1)}, {"back.png", goodPicture(2)}}));
        QVERIFY(canvas(view)->previousImage().isNull());
        QCOMPARE(canvas(view)->fadeProgress(), 1.0);
        click(view, "Next");
        // No events have been processed since the click, so the fade is seen at its beginning,
        // with both images held.
        QVERIFY(!canvas(view)->previousImage().isNull());
        QVERIFY(canvas(view)->fadeProgress() < 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(canvas(view)->previousImage().isNull(), 2000);
        QCOMPARE(canvas(view)->fadeProgress(), 1.0);
        // A rescan starts again without a fade.
        click(view, "Refresh");
        QVERIFY(canvas(view)->previousImage().isNull());
    }

    void settingsAreReadAndSaved() {
        QSettings().setValue("artwork/auto", false);
        // Above the allowed range: the spin box comes up at its limit of 120.
        QSettings().setValue("artwork/seconds", 500);
        {
            AlbumView view;
            QVERIFY(!slideshow(view)->isChecked());
            QCOMPARE(seconds(view)->value(), 120);
            QCOMPARE(seconds(view)->minimum(), 2);
            slideshow(view)->setChecked(true);
            seconds(view)->setValue(15);
            // Settings are written through this call. The view is gone before they are read back,
            // so the values come from the store.
            view.saveSettings();
        }
        QCOMPARE(QSettings().value("artwork/auto").toBool(), true);
        QCOMPARE(QSettings().value("artwork/seconds").toInt(), 15);
        // Also clears the value set in init(), so a new view shows its own defaults: slideshow on,
        // eight seconds.
        QSettings().clear();
        AlbumView defaults;
        QVERIFY(slideshow(defaults)->isChecked());
        QCOMPARE(seconds(defaults)->value(), 8);
    }

    void fullScreenWindowFollowsKeys() {
        QTemporaryDir dir;
        AlbumView view;
        view.setTrack(album(dir, {{"cover.jpg", goodPicture(1)}, {"back.png", goodPicture(2)}}));
        view.show();
        click(view, "Full screen");
        QVERIFY(view.isFullScreenOpen());
        auto* window = view.findChild<QDialog*>();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QString("Album artwork - Esc to exit"));
        QVERIFY(window->isFullScreen());
        auto* mirror = window->findChild<AlbumCanvas*>();
        QCOMPARE(mirror->currentImage(), canvas(view)->currentImage());
        // The window system activates a window some time after it is shown, so the keys wait for
        // that.
        QTRY_VERIFY(window->isActiveWindow());

        QTest::keyClick(window, Qt::Key_Right);
        QCOMPARE(caption(view), QString("2 / 2  -  back.png"));
        QCOMPARE(mirror->currentImage(), canvas(view)->currentImage());
        QTest::keyClick(window, Qt::Key_Left);
        QCOMPARE(caption(view), QString("1 / 2  -  cover.jpg"));
        // Space toggles; init() left the slideshow off, so one press turns it on.
        QTest::keyClick(window, Qt::Key_Space);
        QVERIFY(slideshow(view)->isChecked());
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!view.isFullScreenOpen());

        // The second opening shows that the window can come back after Escape, and that code can
        // close it as well.
        click(view, "Full screen");
        QVERIFY(view.isFullScreenOpen());
        view.closeFullScreen();
        QVERIFY(!view.isFullScreenOpen());
    }

    void viewGoesWithItsFullScreenWindowOpen() {
        QTemporaryDir dir;
        // Declared outside the block so that it outlives the view. QPointer turns null when the
        // dialog is destroyed, so a leaked window would be noticed.
        QPointer<QDialog> window;
        {
            AlbumView view;
            view.setTrack(album(dir, {{"cover.jpg", goodPicture(1)}}));
            view.show();
            click(view, "Full screen");
            window = view.findChild<QDialog*>();
            QVERIFY(window);
        }
        QVERIFY(window.isNull());
    }

    void suppressedFullScreenClosesAndHidesTheButton() {
        QTemporaryDir dir;
        AlbumView view;
        view.setTrack(album(dir, {{"cover.jpg", goodPicture(1)}}));
        view.show();
        click(view, "Full screen");
        QVERIFY(view.isFullScreenOpen());
        // Suppressing has to act on a window already open, not just hide the button.
        view.setFullScreenSuppressed(true);
        QVERIFY(!view.isFullScreenOpen());
        QVERIFY(button(view, "Full screen")->isHidden());
        view.setFullScreenSuppressed(false);
        QVERIFY(!button(view, "Full screen")->isHidden());
    }

    // A real-looking cover in the view, styled like the program's dark panel;
    // saved to ONDAVOX_SCREENSHOT_DIR when that is set.
    void screenshotWithCover() {
        QTemporaryDir dir;
        // setStyle does not take the style over: it must outlive the widgets.
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
        QTabWidget tabs;
        tabs.setStyle(fusion.get());
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(30, 23, 30));
        palette.setColor(QPalette::WindowText, QColor(236, 220, 210));
        palette.setColor(QPalette::Base, QColor(22, 17, 23));
        palette.setColor(QPalette::Text, QColor(236, 220, 210));
        palette.setColor(QPalette::Button, QColor(52, 36, 46));
        palette.setColor(QPalette::ButtonText, QColor(236, 220, 210));
        tabs.setPalette(palette);
        auto* view = new AlbumView(&tabs);
        tabs.addTab(view, "Album");
        tabs.addTab(new QWidget, "Visualizations");
        const QImage cover = pf::renderedCover(600, "NIGHT TIDES", "Marea Quartet");
        view->setTrack(
            album(dir, {{"cover.jpg", pf::encoded(cover, "jpg")}, {"back.jpg", goodPicture(4)}}));
        tabs.resize(360, 440);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        const QImage shot = tabs.grab().toImage();
        // The cover's top-left orange shows near the canvas's top-left corner.
        const QRect area(canvas(*view)->mapTo(&tabs, QPoint()), canvas(*view)->size());
        // The horizontal middle, about 40 pixels below the canvas's top edge and so past its
        // margin.
        const QPoint probe = area.center() - QPoint(0, area.height() / 2 - 40);
        const QColor c = shot.pixelColor(probe);
        // The cover's gradient keeps red at 196 or more over its first 45 percent, whereas the
        // canvas background is dark, so 150 separates the two.
        QVERIFY2(c.red() > 150, qPrintable(c.name()));
        const QByteArray folder = qgetenv("ONDAVOX_SCREENSHOT_DIR");
        view->setTrack(QString());
        const QImage placeholder = tabs.grab().toImage();
        if (!folder.isEmpty()) {
            // The folder must exist, since saving does not create it; a failed save fails the
            // case.
            QVERIFY(shot.save(QString::fromLocal8Bit(folder) + "/album-view.png"));
            QVERIFY(
                placeholder.save(QString::fromLocal8Bit(folder) + "/album-view-placeholder.png"));
        }
    }
};

// The class is declared in a .cpp file, so the moc include has to follow it for its Q_OBJECT code
// to be built in.
ONDAVOX_TEST_MAIN(AlbumViewTest)
#include "tst_albumview.moc"
