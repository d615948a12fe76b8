// Visualization full screen: F11, the button and Esc; the chrome it hides and
// the panes it brings back; the geometry, maximized state and splitter it
// restores; and the close sequence while in full screen.
//
// The test runs twice: offscreen, whose platform applies window states to the
// geometry as a window manager would, and on the harness's Xvfb display, where
// no window manager runs. There the window still reports the states it asked
// for, but nothing resizes it, so the checks of the full-screen geometry are
// skipped.

#include "headertestaccess.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>

namespace {

bool windowManagerResizes() {
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

bool showActive(MainWindow& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Lets the platform deliver geometry and state changes.
void settle() {
    for (int i = 0; i < 5; ++i)
        QTest::qWait(20);
}

// QWidget::restoreGeometry keeps a window's top at least 20 pixels below the
// screen's top, assuming a title bar above it. Without a window manager there is
// none, and a window at the very top would come back 20 pixels lower, so the
// cases start from a window that a title bar would fit above.
void placeClearOfTheTop(MainWindow& window) {
    window.setGeometry(QRect(QPoint(40, 60), window.minimumSize() + QSize(20, 30)));
    settle();
}

QPushButton* artworkFullScreenButton(AlbumView* view) {
    for (QPushButton* button : view->findChildren<QPushButton*>()) {
        if (button->accessibleName() == QLatin1String("Full screen"))
            return button;
    }
    return nullptr;
}

// Side panes wider than their initial ones, so a restore that forgets the
// splitter shows.
QList<int> widenSidePanes(HeaderTestAccess& w) {
    const QList<int> sizes = w.splitter()->sizes();
    w.splitter()->setSizes({sizes[0] + 40, sizes[1] - 70, sizes[2] + 30});
    return w.splitter()->sizes();
}

// What a different screen size does to the panes while they are hidden.
void disturbSplitter(HeaderTestAccess& w) {
    w.splitter()->setSizes({200, 1400, 210});
}

} // namespace

class FullScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void f11AndEscEnterAndLeave();
    void escOutsideFullScreenDoesNothing();
    void fullScreenHidesTheChromeOnly();
    void hiddenPanesStayHidden_data();
    void hiddenPanesStayHidden();
    void normalWindowReturnsToItsGeometry();
    void maximizedWindowReturnsMaximized();
    void repeatedRequestsChangeNothing();
    void fullScreenCoversTheScreen();
    void artworkWindowClosesAndItsButtonHides();
    void closingInFullScreenStoresTheNormalLayout();
};

void FullScreenTest::init() {
    QSettings settings;
    settings.clear();
    settings.setValue("queue/restore", false);
}

void FullScreenTest::f11AndEscEnterAndLeave() {
    MainWindow window;
    HeaderTestAccess w(window);
    QVERIFY(showActive(window));
    QCOMPARE(w.fullScreenButton()->text(), QStringLiteral("F11"));
    QCOMPARE(w.fullScreenButton()->accessibleName(), QStringLiteral("Full screen (F11)"));

    QTest::keyClick(&window, Qt::Key_F11);
    QVERIFY(w.fullScreen());
    QVERIFY(window.windowState() & Qt::WindowFullScreen);
    QCOMPARE(w.fullScreenButton()->text(), QStringLiteral("Esc"));
    QCOMPARE(w.fullScreenButton()->accessibleName(), QStringLiteral("Exit full screen (Esc)"));
    QVERIFY(w.escShortcut()->isEnabled());

    QTest::keyClick(&window, Qt::Key_F11);
    QVERIFY(!w.fullScreen());
    QVERIFY(!(window.windowState() & Qt::WindowFullScreen));
    QCOMPARE(w.fullScreenButton()->text(), QStringLiteral("F11"));
    QCOMPARE(w.fullScreenButton()->accessibleName(), QStringLiteral("Full screen (F11)"));
    QVERIFY(!w.escShortcut()->isEnabled());

    w.fullScreenButton()->click();
    QVERIFY(w.fullScreen());
    settle();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!w.fullScreen());
    QVERIFY(!(window.windowState() & Qt::WindowFullScreen));
    QVERIFY(!w.escShortcut()->isEnabled());
}

void FullScreenTest::escOutsideFullScreenDoesNothing() {
    MainWindow window;
    HeaderTestAccess w(window);
    QVERIFY(showActive(window));
    settle();
    const QRect before = window.geometry();
    const QList<int> sizes = w.splitter()->sizes();
    QVERIFY(!w.escShortcut()->isEnabled());
    QTest::keyClick(&window, Qt::Key_Escape);
    settle();
    QVERIFY(!w.fullScreen());
    QCOMPARE(window.windowState(), Qt::WindowNoState);
    QCOMPARE(window.geometry(), before);
    QCOMPARE(w.splitter()->sizes(), sizes);
    QVERIFY(w.masthead()->isVisible());
    QVERIFY(window.menuBar()->isVisible());
    QCOMPARE(w.fullScreenButton()->text(), QStringLiteral("F11"));
}

void FullScreenTest::fullScreenHidesTheChromeOnly() {
    MainWindow window;
    HeaderTestAccess w(window);
    QVERIFY(showActive(window));
    w.toggleFullScreen();
    for (QWidget* hidden :
         {w.libraryPanel(), w.queuePanel(), w.masthead(), w.previewDetails(),
          static_cast<QWidget*>(window.statusBar()), static_cast<QWidget*>(window.menuBar())})
        QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
    for (QWidget* shown :
         {w.previewTitle(), w.playerPanel(), static_cast<QWidget*>(w.tabs()),
          static_cast<QWidget*>(w.autoCheck()), static_cast<QWidget*>(w.nextViewButton()),
          static_cast<QWidget*>(w.fullScreenButton())})
        QVERIFY2(shown->isVisible(), qPrintable(shown->objectName()));
    // The toggle buttons keep the user's choice.
    QVERIFY(w.toggleLibrary()->isChecked());
    QVERIFY(w.toggleQueue()->isChecked());

    w.toggleFullScreen();
    for (QWidget* back :
         {w.libraryPanel(), w.queuePanel(), w.masthead(), w.previewDetails(),
          static_cast<QWidget*>(window.statusBar()), static_cast<QWidget*>(window.menuBar())})
        QVERIFY2(back->isVisible(), qPrintable(back->objectName()));
}

void FullScreenTest::hiddenPanesStayHidden_data() {
    QTest::addColumn<bool>("library");
    QTest::addColumn<bool>("queue");
    QTest::newRow("library hidden") << false << true;
    QTest::newRow("queue hidden") << true << false;
    QTest::newRow("both hidden") << false << false;
}

void FullScreenTest::hiddenPanesStayHidden() {
    QFETCH(bool, library);
    QFETCH(bool, queue);
    MainWindow window;
    HeaderTestAccess w(window);
    QVERIFY(showActive(window));
    w.toggleLibrary()->setChecked(library);
    w.toggleQueue()->setChecked(queue);
    w.toggleFullScreen();
    QVERIFY(!w.libraryPanel()->isVisible());
    QVERIFY(!w.queuePanel()->isVisible());
    w.toggleFullScreen();
    QCOMPARE(w.libraryPanel()->isVisible(), library);
    QCOMPARE(w.queuePanel()->isVisible(), queue);
    QCOMPARE(w.toggleLibrary()->isChecked(), library);
    QCOMPARE(w.toggleQueue()->isChecked(), queue);
    QVERIFY(w.masthead()->isVisible());
}

void FullScreenTest::normalWindowReturnsToItsGeometry() {
    MainWindow window;
    HeaderTestAccess w(window);
    QVERIFY(showActive(window));
    placeClearOfTheTop(window);
    const QRect before = window.geometry();
    const QList<int> sizes = widenSidePanes(w);

    w.toggleFullScreen();
    settle();
    disturbSplitter(w);
    w.toggleFullScreen();
    settle();
    QCOMPARE(window.windowState(), Qt::WindowNoState);
    QCOMPARE(window.geometry(), before);
    QCOMPARE(w.splitter()->sizes(), sizes);
}

void FullScreenTest::maximizedWindowReturnsMaximized() {
    MainWindow window;
    HeaderTestAccess w(window);
    QVERIFY(showActive(window));
    placeClearOfTheTop(window);
    const QRect normal = window.geometry();
    window.showMaximized();
    settle();
    QVERIFY(window.isMaximized());
    const QRect maximized = window.geometry();
    const QList<int> sizes = widenSidePanes(w);

    w.toggleFullScreen();
    settle();
    QVERIFY(window.windowState() & Qt::WindowFullScreen);
    disturbSplitter(w);
    w.toggleFullScreen();
    settle();
    QCOMPARE(window.windowState(), Qt::WindowMaximized);
    QCOMPARE(window.geometry(), maximized);
    QCOMPARE(w.splitter()->sizes(), sizes);

    // The normal geometry underneath the maximized state survived too.
    window.showNormal();
    settle();
    QCOMPARE(window.geometry(), normal);
}

void FullScreenTest::repeatedRequestsChangeNothing() {
    MainWindow window;
    HeaderTestAccess w(window);
    QVERIFY(showActive(window));
    placeClearOfTheTop(window);
    window.showMaximized();
    settle();
    const QRect maximized = window.geometry();
    // Leaving when not in full screen must not drop the maximized state.
    w.leaveFullScreen();
    settle();
    QCOMPARE(window.windowState(), Qt::WindowMaximized);
    QCOMPARE(window.geometry(), maximized);

    const QList<int> sizes = widenSidePanes(w);
    w.enterFullScreen();
    settle();
    // A second request must not take the full-screen layout as the one to restore.
    w.enterFullScreen();
    settle();
    w.leaveFullScreen();
    settle();
    QCOMPARE(window.windowState(), Qt::WindowMaximized);
    QCOMPARE(window.geometry(), maximized);
    QCOMPARE(w.splitter()->sizes(), sizes);
    QVERIFY(w.libraryPanel()->isVisible());
}

void FullScreenTest::fullScreenCoversTheScreen() {
    if (!windowManagerResizes())
        QSKIP("No window manager on this display: the window reports the full-screen state, "
              "but nothing resizes it.");
    MainWindow window;
    HeaderTestAccess w(window);
    QVERIFY(showActive(window));
    w.toggleFullScreen();
    settle();
    QCOMPARE(window.geometry(), window.screen()->geometry());
    w.toggleFullScreen();
    settle();
    QVERIFY(window.geometry() != window.screen()->geometry());
}

void FullScreenTest::artworkWindowClosesAndItsButtonHides() {
    QTemporaryDir dir;
    QImage cover(48, 48, QImage::Format_RGB32);
    cover.fill(Qt::darkCyan);
    QVERIFY(cover.save(dir.filePath("cover.png")));
    MainWindow window;
    HeaderTestAccess w(window);
    QVERIFY(showActive(window));
    w.albumView()->setTrack(dir.filePath("track.mp3"));
    QVERIFY(w.albumView()->hasImage());
    QPushButton* artworkButton = artworkFullScreenButton(w.albumView());
    QVERIFY(artworkButton);
    artworkButton->click();
    QVERIFY(w.albumView()->isFullScreenOpen());

    w.toggleFullScreen();
    QVERIFY(QTest::qWaitFor([&] { return !w.albumView()->isFullScreenOpen(); }, 2000));
    QVERIFY(!artworkButton->isVisible());
    w.toggleFullScreen();
    QVERIFY(artworkButton->isVisible());
    // Under the offscreen platform, destroying the window in the same event-loop
    // pass that closed the artwork window and toggled full screen twice leaves
    // a stale pointer that crashes the next window's activation. Let the pass end.
    settle();
}

void FullScreenTest::closingInFullScreenStoresTheNormalLayout() {
    QByteArray geometry;
    QByteArray splitterState;
    QList<int> sizes;
    QRect normal;
    {
        MainWindow window;
        HeaderTestAccess w(window);
        QVERIFY(showActive(window));
        placeClearOfTheTop(window);
        normal = window.geometry();
        sizes = widenSidePanes(w);
        geometry = window.saveGeometry();
        splitterState = w.splitter()->saveState();
        w.toggleFullScreen();
        settle();
        window.close();
        QSettings settings;
        QCOMPARE(settings.value("window/geometry").toByteArray(), geometry);
        QCOMPARE(settings.value("window/listeningSplitter").toByteArray(), splitterState);
        QCOMPARE(settings.value("window/libraryVisible").toBool(), true);
        QCOMPARE(settings.value("window/queueVisible").toBool(), true);
    }
    MainWindow window;
    HeaderTestAccess w(window);
    QVERIFY(showActive(window));
    settle();
    QVERIFY(!w.fullScreen());
    QCOMPARE(window.windowState(), Qt::WindowNoState);
    QCOMPARE(window.geometry(), normal);
    QVERIFY(w.libraryPanel()->isVisible());
    QCOMPARE(w.splitter()->sizes(), sizes);
}

ONDAVOX_TEST_MAIN(FullScreenTest)
#include "tst_fullscreen.moc"
