/*
 * Tests the way from a selection or double click in the library tree to the queue and the current
 * track. One folder of empty files serves the whole run, while each test gets its own main window
 * with that folder already scanned. Tests select items, press a button or emit a double click,
 * then compare queue paths, current track and status text. Several tests act while a typed filter
 * is still waiting for its timer, so they must not run the event loop between typing and clicking.
 */
#include "tests/library/libraryfixture.h"
#include "tests/library/librarytestaccess.h"
#include "tests/support/testenvironment.h"

#include <QSettings>
#include <QTemporaryDir>

namespace {

const QStringList collection = {"Album/01 First.mp3", "Album/02 Second.mp3", "Album/03 Third.wav",
                                "Other/solo.mp3"};

} // namespace

// How the library hands tracks to the queue and the player.
class TestLibraryHandOff : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void addSelectionQueuesWithoutPlaying();
    void addRightAfterTypingAddsNothing();
    void doubleClickQueuesAndPlaysATrack();
    void doubleClickIsIgnoredForFoldersAndPendingFilters();
    void playSelectionReplacesTheQueue();
    void playSelectionWaitsForAPendingFilter();

private:
    QString path(const QString& relative) const { return root + "/" + relative; }

    // Deletes the folder when the test object goes away, so it has to live as long as the tests
    // use it.
    QTemporaryDir dir;
    QString root;
    MainWindow* window = nullptr;
    LibraryTestAccess* probe = nullptr;
};

void TestLibraryHandOff::initTestCase() {
    QVERIFY(makeFiles(dir.path(), collection));
    root = QDir::cleanPath(dir.path());
}

void TestLibraryHandOff::init() {
    // Settings outlast a window, so they are cleared to keep one test from affecting the next.
    // Both calls come before the window is created, so that it starts with queue restoring already
    // off.
    QSettings().clear();
    QSettings().setValue("queue/restore", false);
    window = new MainWindow;
    probe = new LibraryTestAccess(*window);
    probe->startScan(root);
    QVERIFY(probe->waitForScan());
}

void TestLibraryHandOff::cleanup() {
    // The probe refers to the window and goes first.
    delete probe;
    delete window;
}

void TestLibraryHandOff::addSelectionQueuesWithoutPlaying() {
    // The second track is selected twice over, by itself and through its folder. It must be queued
    // once, and the result follows tree order, not the order of selecting.
    probe->item("Album/02 Second.mp3")->setSelected(true);
    probe->item("Album")->setSelected(true);
    // The button is enabled only after the event loop has run, so the test waits for it.
    QTRY_VERIFY(probe->addSelection()->isEnabled());
    probe->addSelection()->click();
    QCOMPARE(probe->queuePaths(),
             QStringList({path("Album/01 First.mp3"), path("Album/02 Second.mp3"),
                          path("Album/03 Third.wav")}));
    QCOMPARE(probe->statusBarText(),
             QStringLiteral("3 tracks added to the queue (0 already present)."));
    QVERIFY(probe->currentTrackPath().isEmpty());

    probe->tree()->clearSelection();
    // The root stands for the whole collection: of its 4 tracks 3 are already queued, so 1 is
    // added at the end.
    probe->item("")->setSelected(true);
    probe->addSelection()->click();
    QCOMPARE(probe->queuePaths().size(), 4);
    QCOMPARE(probe->queuePaths().last(), path("Other/solo.mp3"));
    QCOMPARE(probe->statusBarText(),
             QStringLiteral("1 tracks added to the queue (3 already present)."));
}

void TestLibraryHandOff::addRightAfterTypingAddsNothing() {
    probe->item("Album")->setSelected(true);
    QTRY_VERIFY(probe->addSelection()->isEnabled());
    // The click comes before the filter timer fires. It must apply the pending filter first, which
    // leaves nothing selected, so tracks the user can no longer see are not queued.
    probe->filter()->setText("first");
    probe->addSelection()->click();
    QVERIFY(probe->queuePaths().isEmpty());
    QVERIFY(!probe->filterTimer()->isActive());
    QCOMPARE(probe->visiblePaths(), QStringList({"Album", "Album/01 First.mp3"}));
    QCOMPARE(probe->selectionText(), QStringLiteral("0 tracks selected"));
}

void TestLibraryHandOff::doubleClickQueuesAndPlaysATrack() {
    // Starts with one queued track to show that a double click appends and keeps what is there.
    probe->appendToQueue({path("Other/solo.mp3")});
    probe->doubleClick(probe->item("Album/02 Second.mp3"));
    QCOMPARE(probe->queuePaths(),
             QStringList({path("Other/solo.mp3"), path("Album/02 Second.mp3")}));
    QCOMPARE(probe->currentTrackPath(), path("Album/02 Second.mp3"));
    QCOMPARE(probe->previewTitle(), QStringLiteral("02 Second"));

    // An already queued track is played where it is, not queued again.
    probe->doubleClick(probe->item("Other/solo.mp3"));
    QCOMPARE(probe->queuePaths().size(), 2);
    QCOMPARE(probe->currentTrackPath(), path("Other/solo.mp3"));
}

void TestLibraryHandOff::doubleClickIsIgnoredForFoldersAndPendingFilters() {
    probe->doubleClick(probe->item("Album"));
    QVERIFY(probe->queuePaths().isEmpty());
    // The filter is still pending here, so the tree shows items that may be about to vanish; a
    // double click on one must do nothing.
    probe->filter()->setText("solo");
    probe->doubleClick(probe->item("Album/01 First.mp3"));
    QVERIFY(probe->queuePaths().isEmpty());
    QVERIFY(probe->currentTrackPath().isEmpty());
}

void TestLibraryHandOff::playSelectionReplacesTheQueue() {
    // One entry lies outside the library, and the replaced queue must drop it as well.
    probe->appendToQueue({path("Other/solo.mp3"), "/elsewhere/x.mp3"});
    probe->doubleClick(probe->item("Other/solo.mp3"));
    QCOMPARE(probe->currentTrackPath(), path("Other/solo.mp3"));

    // Selected in reverse: the queue still follows tree order, and playback starts with its first
    // entry.
    probe->item("Album/03 Third.wav")->setSelected(true);
    probe->item("Album/01 First.mp3")->setSelected(true);
    QTRY_VERIFY(probe->playSelection()->isEnabled());
    probe->playSelection()->click();
    QCOMPARE(probe->queuePaths(),
             QStringList({path("Album/01 First.mp3"), path("Album/03 Third.wav")}));
    QCOMPARE(probe->currentTrackPath(), path("Album/01 First.mp3"));
    QCOMPARE(probe->statusBarText(),
             QStringLiteral("2 tracks added to the queue (0 already present)."));
}

void TestLibraryHandOff::playSelectionWaitsForAPendingFilter() {
    probe->appendToQueue({path("Other/solo.mp3")});
    probe->item("Album")->setSelected(true);
    QTRY_VERIFY(probe->playSelection()->isEnabled());
    // Playing with a filter still pending must neither replace the queue nor start a track.
    probe->filter()->setText("third");
    probe->playSelection()->click();
    QCOMPARE(probe->queuePaths(), QStringList({path("Other/solo.mp3")}));
    QVERIFY(probe->currentTrackPath().isEmpty());
}

ONDAVOX_TEST_MAIN(TestLibraryHandOff)
#include "tst_libraryhandoff.moc"
