// What reaches the queue from the desktop: drops of library items and of
// files, folders and playlists from a file manager, and the keyboard: Space,
// Ctrl+Q, Delete and Enter, with the filter field focused and elsewhere.

#include "playertestaccess.h"
#include "tests/library/libraryfixture.h"
#include "tests/library/librarytestaccess.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Sorted as plain text, the tracks directly in "Album" come as 02, 1, 10; by number they come as
// 1, 02, 10. The expected lists below can therefore tell the two orders apart. "notes.txt" is the
// file that must never be queued.
const QStringList collection = {"Album/02 Second.mp3", "Album/10 Tenth.wav", "Album/1 First.mp3",
                                "Album/Disc 2/01 Bonus.mp3", "Album/notes.txt", "Other/solo.wav"};

// The caller owns the result. The drag and drop events only borrow it, so it has to live until
// both are handled.
QMimeData* uriList(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}

// A drag that enters and drops, as a file manager or the library tree
// delivers it; the drop goes where the entering drag was accepted.
void drop(QWidget* target, const QMimeData* mime) {
    const QPoint point(5, 5);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(point, actions, mime, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() returns after the event is handled, so events on the stack will do and the tests
    // can read the queue straight after the drop.
    QApplication::sendEvent(target, &enter);
    QDropEvent event(point, actions, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

// The folder and the playlist are made once and shared by the tests, while init() and cleanup()
// give each test, and each data row, a new window with the library already scanned.
class DesktopInputTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void libraryItemsDropAsTheirTracks();
    void filesDropOnQueue_data();
    void filesDropOnQueue();
    void filesDropOnWindow();
    void queueRowsWithoutUrlsAddNothing();
    void spaceTogglesPlaybackUnlessTyping();
    void ctrlQClosesUnlessTyping();
    void deleteAndEnterActOnQueueEntries();
    void runsWithoutSessionBus();

private:
    QString path(const QString& relative) const { return root + "/" + relative; }
    void focus(QWidget* widget);

    QTemporaryDir dir;
    QString root;
    QString playlist;
    MainWindow* window = nullptr;
    LibraryTestAccess* library = nullptr;
    PlayerTestAccess* queue = nullptr;
};

void DesktopInputTest::initTestCase() {
    QVERIFY(makeFiles(dir.path(), collection));
    // Expected paths are built from this and compared as strings, so a doubled slash left in it
    // would make the same file look like another.
    root = QDir::cleanPath(dir.path());
    playlist = path("list.m3u8");
    QFile file(playlist);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The entries are relative to the playlist's folder and not in tree order. The text reaches
    // the disk when `file` closes at the end of this function, before the first test reads it.
    file.write("#EXTM3U\nOther/solo.wav\nAlbum/1 First.mp3\nAlbum/notes.txt\n");
}

void DesktopInputTest::init() {
    // Must come before the window is made: the volume of 33 that the Ctrl+Q test saves would
    // otherwise still be stored for the next window.
    QSettings().clear();
    QSettings().setValue("queue/restore", false);
    window = new MainWindow;
    library = new LibraryTestAccess(*window);
    queue = new PlayerTestAccess(*window);
    library->startScan(root);
    // The tests look up tree items by path, and these exist only after the scan.
    QVERIFY(library->waitForScan());
}

void DesktopInputTest::cleanup() {
    // The two helpers refer to the window, so they go before it.
    delete queue;
    delete library;
    delete window;
}

// A failed check in here returns from this helper only; the calling test is marked as failed but
// goes on.
void DesktopInputTest::focus(QWidget* widget) {
    window->show();
    // Qt gives a widget the keyboard focus only while its window is active, so setFocus() has to
    // follow this wait.
    QVERIFY(QTest::qWaitForWindowActive(window));
    widget->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), widget);
}

void DesktopInputTest::libraryItemsDropAsTheirTracks() {
    // Selected before the folder, yet expected last in the queue: the order in the tree counts,
    // not the order of selection.
    library->item("Other/solo.wav")->setSelected(true);
    library->item("Album")->setSelected(true);
    QTreeWidget* tree = library->tree();
    // The tree's own model makes the data, as in a real drag, and leaves it to the caller to
    // delete.
    const std::unique_ptr<QMimeData> mime(
        tree->model()->mimeData(tree->selectionModel()->selectedIndexes()));
    QVERIFY(mime);
    // An item view receives its drops on the viewport, so the flag is checked there and the events
    // are sent there.
    QVERIFY(queue->queueList()->viewport()->acceptDrops());
    drop(queue->queueList()->viewport(), mime.get());
    // The folder's tracks in tree order: sub-folders first, numbers in order.
    QCOMPARE(queue->queuePaths(),
             (QStringList{path("Album/Disc 2/01 Bonus.mp3"), path("Album/1 First.mp3"),
                          path("Album/02 Second.mp3"), path("Album/10 Tenth.wav"),
                          path("Other/solo.wav")}));
    QVERIFY(queue->player() == nullptr); // queued, not played
}

void DesktopInputTest::filesDropOnQueue_data() {
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QStringList>("queued");
    QTest::newRow("tracks") << QStringList{"Other/solo.wav", "Album/02 Second.mp3"}
                            << QStringList{"Other/solo.wav", "Album/02 Second.mp3"};
    // "01 Bonus.mp3" is reached twice, first through "Album/Disc 2" and then through "Album"; it
    // is queued once, at its first place.
    QTest::newRow("folder walked in tree order")
        << QStringList{"Album/Disc 2", "Album"}
        << QStringList{"Album/Disc 2/01 Bonus.mp3", "Album/1 First.mp3", "Album/02 Second.mp3",
                       "Album/10 Tenth.wav"};
    // The playlist stands for its entries, in the order it lists them, and its "notes.txt" line is
    // left out.
    QTest::newRow("playlist") << QStringList{"list.m3u8"}
                              << QStringList{"Other/solo.wav", "Album/1 First.mp3"};
    QTest::newRow("unsupported and vanished")
        << QStringList{"Album/notes.txt", "Album/gone.mp3", "Gone", "Other/solo.wav"}
        << QStringList{"Other/solo.wav"};
    QTest::newRow("nothing usable") << QStringList{"Album/notes.txt", "Album/gone.mp3"}
                                    << QStringList{};
}

void DesktopInputTest::filesDropOnQueue() {
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, queued);
    queue->appendToQueue({path("Other/solo.wav")}); // already there: kept once, in place
    QStringList absolute;
    for (const QString& relative : dropped)
        absolute << path(relative);
    const std::unique_ptr<QMimeData> mime(uriList(absolute));
    drop(queue->queueList()->viewport(), mime.get());
    // Builds the list by the same rule of no duplicates. For the row "tracks" it starts as
    // solo.wav, skips the dropped solo.wav and ends as solo.wav, 02 Second.mp3.
    QStringList expected{path("Other/solo.wav")};
    for (const QString& relative : queued) {
        if (!expected.contains(path(relative)))
            expected << path(relative);
    }
    QCOMPARE(queue->queuePaths(), expected);
}

void DesktopInputTest::filesDropOnWindow() {
    const std::unique_ptr<QMimeData> mime(uriList({path("Album/10 Tenth.wav")}));
    // Sent to the window itself and not to the list, with the same result for the queue.
    drop(window, mime.get());
    QCOMPARE(queue->queuePaths(), QStringList{path("Album/10 Tenth.wav")});
    QVERIFY(queue->statusMessage().startsWith("1 tracks added to the queue"));
}

void DesktopInputTest::queueRowsWithoutUrlsAddNothing() {
    queue->appendToQueue({path("Other/solo.wav"), path("Album/1 First.mp3")});
    QListWidget* list = queue->queueList();
    // The list's own drag format, as a move inside it carries it.
    const std::unique_ptr<QMimeData> mime(
        list->model()->mimeData({list->model()->index(0, 0)}));
    drop(list->viewport(), mime.get());
    // The row is neither doubled nor moved nor lost.
    QCOMPARE(queue->queuePaths(), (QStringList{path("Other/solo.wav"), path("Album/1 First.mp3")}));
}

void DesktopInputTest::spaceTogglesPlaybackUnlessTyping() {
    // A queued file that is gone: playing it ends at once in the error line.
    const QString gone = path("Album/gone.mp3");
    queue->appendToQueue({gone});
    // Kept to show later that the status did not change, whatever its wording is.
    const QString ready = queue->playerStatus();

    focus(library->filter());
    QTest::keyClick(library->filter(), Qt::Key_Space);
    // The space in the text proves that the key did arrive, so the unchanged player below means
    // something.
    QCOMPARE(library->filter()->text(), QStringLiteral(" "));
    QCOMPARE(queue->playerStatus(), ready);
    QCOMPARE(queue->currentTrackPath(), QString());

    focus(queue->queueList());
    QTest::keyClick(queue->queueList(), Qt::Key_Space);
    // No track was current, so Space starts the only entry, which becomes current although it
    // cannot be played.
    QCOMPARE(queue->currentTrackPath(), gone);
    QVERIFY(queue->playerStatus().startsWith("Playback error: gone.mp3"));
}

void DesktopInputTest::ctrlQClosesUnlessTyping() {
    // init() emptied the settings, so this value turns up in them only if the close sequence has
    // run.
    queue->volumeSlider()->setValue(33);
    focus(library->filter());
    QTest::keyClick(library->filter(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(window->isVisible());
    QVERIFY(!QSettings().contains("player/volume"));

    focus(library->tree());
    QTest::keyClick(library->tree(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!window->isVisible());
    // The normal close sequence saved the settings.
    QCOMPARE(QSettings().value("player/volume").toInt(), 33);
}

void DesktopInputTest::deleteAndEnterActOnQueueEntries() {
    // The missing file stands first: Enter on it ends in the error line and needs no working
    // playback.
    const QStringList tracks{path("Album/gone.mp3"), path("Other/solo.wav"),
                             path("Album/1 First.mp3")};
    queue->appendToQueue(tracks);
    QListWidget* list = queue->queueList();

    focus(library->filter());
    // With a row selected, Delete would have something to remove, so an unchanged queue shows that
    // the filter kept the key.
    list->item(1)->setSelected(true);
    QTest::keyClick(library->filter(), Qt::Key_Delete);
    QTest::keyClick(library->filter(), Qt::Key_Return);
    QCOMPARE(queue->queuePaths(), tracks);
    QCOMPARE(queue->currentTrackPath(), QString());

    focus(list);
    // The row selected above is still selected, and this time Delete takes it out; the third track
    // moves up to row 1.
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(queue->queuePaths(), (QStringList{tracks[0], tracks[2]}));
    // Enter works on the current row, which is set here so as not to depend on where the removal
    // left it.
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(queue->currentTrackPath(), tracks[0]);
    QVERIFY(queue->playerStatus().startsWith("Playback error: gone.mp3"));
}

void DesktopInputTest::runsWithoutSessionBus() {
#ifndef ONDAVOX_DESKTOP_INTEGRATION
    // QSKIP returns from the function, so nothing below runs in such a build.
    QSKIP("no media controls on the session bus in this build (Linux desktops only)");
#endif
    // init() made the window, which said once that there is no session bus
    // (the test fails on a message it does not expect, or one that never came).
    queue->appendToQueue({path("Other/solo.wav")});
    // Queue and buttons work as usual when there are no media controls to register.
    QVERIFY(queue->playPauseButton()->isEnabled());
    QCOMPARE(queue->queueInfo()->text(), QStringLiteral("1 tracks"));
}

ONDAVOX_TEST_MAIN(DesktopInputTest)
#include "tst_desktopinput.moc"
