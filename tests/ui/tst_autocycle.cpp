// AUTO cycling with the real media player into the harness's null sink: the
// period each view gets, pausing and resuming, "Next view" with AUTO off, the
// artwork's full-screen window freezing the cycle, the jump to the
// oscilloscope when playback starts on an Album tab without a picture, and the
// timer stopping with the player. Timer timeouts are fired directly; nothing
// waits for a period to pass.

#include "headertestaccess.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSettings>

namespace {

constexpr int album = -1; // HeaderTestAccess::shownView() of the Album tab

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool isPlaying(const HeaderTestAccess& w) {
    return w.player() && w.player()->state() == QMediaPlayer::PlayingState;
}

// Queues and plays `track` and waits until the player reports playing.
bool startPlaying(HeaderTestAccess& w, const QString& track) {
    w.appendToQueue({track});
    w.playTrack(track);
    return QTest::qWaitFor([&] { return isPlaying(w); }, 10000);
}

QPushButton* artworkFullScreenButton(AlbumView* view) {
    for (QPushButton* button : view->findChildren<QPushButton*>()) {
        if (button->accessibleName() == QLatin1String("Full screen"))
            return button;
    }
    return nullptr;
}

} // namespace

class AutoCycleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void everyViewGetsItsPeriod_data();
    void everyViewGetsItsPeriod();
    void longerSecondsOverrideTheMinimumDwell_data();
    void longerSecondsOverrideTheMinimumDwell();
    void cycleWithoutPictureSkipsAlbum();
    void pauseSuspendsAndPlayRestartsFullPeriod();
    void nextViewWithAutoOffAdvancesOnce();
    void artworkFullScreenFreezesTheCycle_data();
    void artworkFullScreenFreezesTheCycle();
    void playbackStartOnAlbumTab_data();
    void playbackStartOnAlbumTab();
    void switchingAutoOnLeavesPicturelessAlbum();
    void releasingThePlayerStopsAuto();

private:
    // A long tone in a folder with a cover, and one in a folder without.
    QString withCover() const { return dir.filePath(QStringLiteral("covered/tone.wav")); }
    QString withoutCover() const { return dir.filePath(QStringLiteral("bare/tone.wav")); }
    QTemporaryDir dir;
};

void AutoCycleTest::initTestCase() {
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("covered")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("bare")));
    for (const QString& track : {withCover(), withoutCover()})
        QVERIFY(run(QStringLiteral("sox"), {"-n", "-r", "8000", "-c", "2", track, "synth", "180",
                                            "sine", "440", "vol", "0.2"}));
    QImage cover(64, 64, QImage::Format_RGB32);
    cover.fill(QColor(200, 90, 60));
    QVERIFY(cover.save(dir.filePath(QStringLiteral("covered/cover.jpg"))));
    // Text only, named like a picture: the folder still has nothing to show.
    QFile fake(dir.filePath(QStringLiteral("bare/cover.jpg")));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write("not a picture");
}

void AutoCycleTest::init() {
    QSettings settings;
    settings.clear();
    settings.setValue("queue/restore", false);
    settings.setValue("frg/window", 10);
}

void AutoCycleTest::everyViewGetsItsPeriod_data() {
    QTest::addColumn<int>("seconds");
    QTest::newRow("5 s") << 5;
    QTest::newRow("7 s") << 7;
}

// With a picture the cycle runs Album, the seven views and back to Album; the
// timer is armed for each one's period as it appears.
void AutoCycleTest::everyViewGetsItsPeriod() {
    QFETCH(int, seconds);
    MainWindow window;
    HeaderTestAccess w(window);
    w.autoSeconds()->setValue(seconds);
    w.autoCheck()->setChecked(true);
    QVERIFY(startPlaying(w, withCover()));
    QVERIFY(w.albumView()->hasImage());
    QCOMPARE(w.shownView(), album);
    QVERIFY(w.autoTimer()->isActive());
    QCOMPARE(w.autoTimer()->interval(), seconds * 1000);

    const int base = seconds * 1000;
    const QList<QPair<int, int>> cycle{{0, base},
                                       {1, base},
                                       {2, base},
                                       {3, base},
                                       {4, base},
                                       {5, qMax(base, 8000)},
                                       {6, qMax(base, 15000)},
                                       {album, base},
                                       {0, base}};
    for (const auto& [view, interval] : cycle) {
        w.fireAutoTimer();
        QCOMPARE(w.shownView(), view);
        QVERIFY(w.autoTimer()->isActive());
        QCOMPARE(w.autoTimer()->interval(), interval);
    }
    QVERIFY(isPlaying(w));
}

void AutoCycleTest::longerSecondsOverrideTheMinimumDwell_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("interval");
    QTest::newRow("loudness, 5 s") << 5 << 5 << 8000;
    QTest::newRow("loudness, 20 s") << 5 << 20 << 20000;
    QTest::newRow("recurrence, 5 s") << 6 << 5 << 15000;
    QTest::newRow("recurrence, 14 s") << 6 << 14 << 15000;
    QTest::newRow("recurrence, 16 s") << 6 << 16 << 16000;
    QTest::newRow("lissajous, 120 s") << 4 << 120 << 120000;
}

// Choosing a view by hand or changing the seconds re-arms the timer at once.
void AutoCycleTest::longerSecondsOverrideTheMinimumDwell() {
    QFETCH(int, view);
    QFETCH(int, seconds);
    QFETCH(int, interval);
    MainWindow window;
    HeaderTestAccess w(window);
    w.autoCheck()->setChecked(true);
    w.tabs()->setCurrentIndex(1);
    QVERIFY(startPlaying(w, withCover()));
    w.scopeView()->setCurrentView(view);
    w.autoSeconds()->setValue(seconds);
    QVERIFY(w.autoTimer()->isActive());
    QCOMPARE(w.autoTimer()->interval(), interval);
}

void AutoCycleTest::cycleWithoutPictureSkipsAlbum() {
    MainWindow window;
    HeaderTestAccess w(window);
    w.autoSeconds()->setValue(5);
    w.autoCheck()->setChecked(true);
    w.tabs()->setCurrentIndex(1);
    w.scopeView()->setCurrentView(4);
    QVERIFY(startPlaying(w, withoutCover()));
    QVERIFY(!w.albumView()->hasImage());
    for (int view : {5, 6, 0, 1}) {
        w.fireAutoTimer();
        QCOMPARE(w.shownView(), view);
        QVERIFY(w.autoTimer()->isActive());
    }
}

void AutoCycleTest::pauseSuspendsAndPlayRestartsFullPeriod() {
    MainWindow window;
    HeaderTestAccess w(window);
    w.autoSeconds()->setValue(5);
    w.autoCheck()->setChecked(true);
    w.tabs()->setCurrentIndex(1);
    QVERIFY(startPlaying(w, withCover()));
    w.scopeView()->setCurrentView(2);
    QVERIFY(w.autoTimer()->isActive());

    w.togglePlayPause();
    QVERIFY(QTest::qWaitFor(
        [&] { return w.player() && w.player()->state() == QMediaPlayer::PausedState; }, 5000));
    QVERIFY(!w.autoTimer()->isActive());
    // Neither the seconds, nor a tab change, nor a view chosen by hand arm it.
    w.autoSeconds()->setValue(6);
    w.tabs()->setCurrentIndex(0);
    w.tabs()->setCurrentIndex(1);
    w.scopeView()->setCurrentView(3);
    QVERIFY(!w.autoTimer()->isActive());
    QCOMPARE(w.shownView(), 3);

    w.togglePlayPause();
    QVERIFY(QTest::qWaitFor([&] { return isPlaying(w); }, 5000));
    QVERIFY(w.autoTimer()->isActive());
    QCOMPARE(w.autoTimer()->interval(), 6000);
    // Armed afresh by the state change, not left over from before the pause.
    QVERIFY(w.autoTimer()->remainingTime() > 3000);
    QCOMPARE(w.shownView(), 3);
}

void AutoCycleTest::nextViewWithAutoOffAdvancesOnce() {
    MainWindow window;
    HeaderTestAccess w(window);
    w.tabs()->setCurrentIndex(1);
    QVERIFY(startPlaying(w, withCover()));
    QVERIFY(!w.autoTimer()->isActive());
    QTest::mouseClick(w.nextViewButton(), Qt::LeftButton);
    QCOMPARE(w.shownView(), 1);
    QVERIFY(!w.autoTimer()->isActive());
    w.scopeView()->setCurrentView(6);
    QTest::mouseClick(w.nextViewButton(), Qt::LeftButton);
    QCOMPARE(w.shownView(), album);
    QTest::mouseClick(w.nextViewButton(), Qt::LeftButton);
    QCOMPARE(w.shownView(), 0);
    QVERIFY(!w.autoTimer()->isActive());
}

void AutoCycleTest::artworkFullScreenFreezesTheCycle_data() {
    QTest::addColumn<int>("start");
    QTest::newRow("album tab") << album;
    QTest::newRow("last view") << 6;
}

void AutoCycleTest::artworkFullScreenFreezesTheCycle() {
    QFETCH(int, start);
    MainWindow window;
    HeaderTestAccess w(window);
    w.autoSeconds()->setValue(5);
    w.autoCheck()->setChecked(true);
    if (start != album) {
        w.tabs()->setCurrentIndex(1);
        w.scopeView()->setCurrentView(start);
    }
    QVERIFY(startPlaying(w, withCover()));
    QPushButton* artworkButton = artworkFullScreenButton(w.albumView());
    QVERIFY(artworkButton);
    artworkButton->click();
    QVERIFY(w.albumView()->isFullScreenOpen());

    for (int i = 0; i < 3; ++i) {
        w.fireAutoTimer();
        QCOMPARE(w.shownView(), start);
        QVERIFY(w.autoTimer()->isActive());
    }
    w.nextViewButton()->click();
    QCOMPARE(w.shownView(), start);
    QVERIFY(w.autoTimer()->isActive());

    w.albumView()->closeFullScreen();
    QVERIFY(QTest::qWaitFor([&] { return !w.albumView()->isFullScreenOpen(); }, 2000));
    w.fireAutoTimer();
    QCOMPARE(w.shownView(), start == album ? 0 : album);
}

void AutoCycleTest::playbackStartOnAlbumTab_data() {
    QTest::addColumn<bool>("autoOn");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<int>("shown");
    QTest::newRow("AUTO, no picture") << true << false << 0;
    QTest::newRow("AUTO, picture") << true << true << album;
    QTest::newRow("no AUTO, no picture") << false << false << album;
}

// The album view gets the track as it loads, so by the time the player plays
// the window knows whether there is a picture to stay on.
void AutoCycleTest::playbackStartOnAlbumTab() {
    QFETCH(bool, autoOn);
    QFETCH(bool, picture);
    QFETCH(int, shown);
    MainWindow window;
    HeaderTestAccess w(window);
    w.autoCheck()->setChecked(autoOn);
    w.scopeView()->setCurrentView(3);
    QCOMPARE(w.shownView(), album);
    QVERIFY(startPlaying(w, picture ? withCover() : withoutCover()));
    QCOMPARE(w.albumView()->hasImage(), picture);
    QCOMPARE(w.shownView(), shown);
    QCOMPARE(w.autoTimer()->isActive(), autoOn);
}

void AutoCycleTest::switchingAutoOnLeavesPicturelessAlbum() {
    MainWindow window;
    HeaderTestAccess w(window);
    w.scopeView()->setCurrentView(5);
    QVERIFY(startPlaying(w, withoutCover()));
    QCOMPARE(w.shownView(), album);
    w.autoCheck()->setChecked(true);
    QCOMPARE(w.shownView(), 0);
    QVERIFY(w.autoTimer()->isActive());
    w.autoCheck()->setChecked(false);
    QVERIFY(!w.autoTimer()->isActive());
    QCOMPARE(w.shownView(), 0);
}

void AutoCycleTest::releasingThePlayerStopsAuto() {
    MainWindow window;
    HeaderTestAccess w(window);
    w.autoCheck()->setChecked(true);
    w.tabs()->setCurrentIndex(1);
    QVERIFY(startPlaying(w, withCover()));
    QVERIFY(w.autoTimer()->isActive());
    w.stopPlayback(false);
    QVERIFY(!w.autoTimer()->isActive());
    w.fireAutoTimer();
    QCOMPARE(w.shownView(), 1); // "Next view" still works, but arms nothing
    QVERIFY(!w.autoTimer()->isActive());

    QVERIFY(startPlaying(w, withCover()));
    QVERIFY(w.autoTimer()->isActive());
    window.close();
    QVERIFY(!w.player());
    QVERIFY(!w.autoTimer()->isActive());
    // After the close sequence nothing re-arms it.
    w.scopeView()->setCurrentView(4);
    w.autoSeconds()->setValue(9);
    QVERIFY(!w.autoTimer()->isActive());
}

ONDAVOX_TEST_MAIN(AutoCycleTest)
#include "tst_autocycle.moc"
