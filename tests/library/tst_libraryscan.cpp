/*
 * Runs a real MainWindow over small folder trees made in temporary directories and checks what a
 * library scan leaves behind: the item tree, the status texts, the controls and the saved root.
 * startScan() begins the walk and returns; the entries are then taken in steps, so a case can look
 * at the state in between before it calls waitForScan(). Settings and the saved queue are shared
 * between the cases, which is why init() wipes both before each one.
 */
#include "playlist/core/queuesession.h"
#include "tests/library/libraryfixture.h"
#include "tests/library/librarytestaccess.h"
#include "tests/support/testenvironment.h"

#include <QFile>
#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

// Accepts the next modal message box and remembers its title and text.
struct MessageBoxCatcher {
    QString title;
    QString text;
    // Must be called before the code that opens the box. A modal box holds its caller in a nested
    // event loop, and the timer queued here fires inside that loop, where poll() can find the box
    // and close it.
    void arm() {
        QTimer::singleShot(0, [this] { poll(); });
    }
    void poll() {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            box->accept();
        } else {
            // No message box is up yet, so look again in 5 ms. The lambda holds a plain this, so
            // the catcher has to outlive the wait.
            QTimer::singleShot(5, [this] { poll(); });
        }
    }
};

} // namespace

// Qt Test runs the private slots in the order of declaration, with init() before each test
// function and again before each data row. A slot ending in _data is no test itself: it fills the
// table that its namesake reads with QFETCH.
class TestLibraryScan : public QObject {
    Q_OBJECT
private slots:
    void init();
    void counts_data();
    void counts();
    void treeShapeAndItemData();
    void linksAndHiddenEntriesAreSkipped();
    void unreadableTracksAreSkipped();
    void onlyRegularFilesAreTracks();
    void finishedTreeIsSortedAndReady();
    void cancelKeepsAndSortsThePartialTree();
    void newScanAbandonsTheRunningOne();
    void rejectedFolderChangesNothing_data();
    void rejectedFolderChangesNothing();
    void savedRootIsScannedAtStartUp();
    void missingSavedRootIsReported();
    void rescanPicksUpNewFiles();
};

void TestLibraryScan::init() {
    // The queue is saved while a window runs: no case restores another's.
    QSettings().clear();
    QFile::remove(queueSessionPath());
}

void TestLibraryScan::counts_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("rootChildren");
    QTest::newRow("no supported files")
        << QStringList{"notes.txt", "cover.jpg", "sub/x.flac"} << "0 tracks | 0 music folders" << 0;
    QTest::newRow("tracks only in the root")
        << QStringList{"a.mp3", "b.wav", "c.txt"} << "2 tracks | 0 music folders" << 2;
    // The root is not counted as a music folder: A and B make 2. Its one direct child is A, since
    // B hangs below that.
    QTest::newRow("one deep track")
        << QStringList{"A/B/t.mp3"} << "1 tracks | 2 music folders" << 1;
    // The last suffix decides, in whatever case: X.MP3, y.Wav and d/e.Mp3 count, while w.mp3.tmp
    // ends in tmp and drops out. The root's 3 children are two tracks and the folder d.
    QTest::newRow("suffix rules") << QStringList{"X.MP3",     "y.Wav",    "z.flac",
                                                 "w.mp3.tmp", "noSuffix", "d/e.Mp3"}
                                  << "3 tracks | 1 music folders" << 3;
}

void TestLibraryScan::counts() {
    QFETCH(QStringList, files);
    QFETCH(QString, status);
    QFETCH(int, rootChildren);
    QTemporaryDir dir;
    QVERIFY(makeFiles(dir.path(), files));
    MainWindow window;
    LibraryTestAccess probe(window);
    probe.startScan(dir.path());
    QVERIFY(probe.scanning());
    QCOMPARE(probe.status(), QStringLiteral("Scanning..."));
    QVERIFY(probe.waitForScan());
    QCOMPARE(probe.status(), status);
    QCOMPARE(probe.statusBarText(),
             QStringLiteral("Scan complete. Ctrl/Shift to select tracks or albums."));
    QCOMPARE(probe.tree()->topLevelItemCount(), 1);
    QCOMPARE(probe.root()->childCount(), rootChildren);
}

void TestLibraryScan::treeShapeAndItemData() {
    QTemporaryDir dir;
    QVERIFY(makeFiles(dir.path(), {"A/B/t.mp3", "A/other.txt", "Empty/readme.txt"}));
    // A non-clean spelling of the root is cleaned before use.
    const QString spelled = dir.path() + "/A/../";
    MainWindow window;
    LibraryTestAccess probe(window);
    probe.startScan(spelled);
    QVERIFY(probe.waitForScan());

    const QString root = QDir::cleanPath(dir.path());
    // The cleaned form is used as library root, in the settings and in the edit field:
    // /tmp/x/A/../ comes down to /tmp/x.
    QCOMPARE(probe.libraryRoot(), root);
    QCOMPARE(QSettings().value("library/root").toString(), root);
    QCOMPARE(probe.rootEdit()->text(), QDir::toNativeSeparators(root));
    QCOMPARE(probe.rootEdit()->cursorPosition(), 0);

    QTreeWidgetItem* rootItem = probe.root();
    QCOMPARE(rootItem->text(0), QDir(root).dirName());
    QCOMPARE(rootItem->data(0, PathRole).toString(), root);
    QVERIFY(rootItem->data(0, IsFolderRole).toBool());
    // The root carries no relative path at all: an invalid QVariant, not an empty string.
    QVERIFY(!rootItem->data(0, RelativePathRole).isValid());
    QVERIFY(rootItem->isExpanded());
    // Folders without tracks below them get no item.
    QCOMPARE(probe.childNames(rootItem), QStringList{"A"});

    QTreeWidgetItem* a = probe.item("A");
    QTreeWidgetItem* b = probe.item("A/B");
    QTreeWidgetItem* t = probe.item("A/B/t.mp3");
    QVERIFY(a && b && t);
    QCOMPARE(b->parent(), a);
    QCOMPARE(t->parent(), b);
    QCOMPARE(b->text(0), QStringLiteral("B"));
    QCOMPARE(b->data(0, PathRole).toString(), root + "/A/B");
    QCOMPARE(b->toolTip(0), QDir::toNativeSeparators(root + "/A/B"));
    QVERIFY(!a->isExpanded());
    QCOMPARE(t->text(0), QStringLiteral("t.mp3"));
    QCOMPARE(t->data(0, PathRole).toString(), root + "/A/B/t.mp3");
    QCOMPARE(t->data(0, IsFolderRole).toBool(), false);
    QCOMPARE(t->toolTip(0), QDir::toNativeSeparators(root + "/A/B/t.mp3"));
    QVERIFY(!t->icon(0).isNull());
}

void TestLibraryScan::linksAndHiddenEntriesAreSkipped() {
#ifdef Q_OS_WIN
    QSKIP("QFile::link makes shell shortcuts (.lnk files) on Windows, not symbolic links");
#endif
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    QVERIFY(makeFiles(dir.path(), {"Album/song.mp3", ".hidden/secret.mp3", "Album/.ghost.mp3"}));
    QVERIFY(makeFiles(elsewhere.path(), {"Far/away.mp3"}));
    // The target lies outside the scanned folder. Followed, this link would bring in away.mp3 and
    // a second folder, and the link below would list the song twice. The expected 1 track and 1
    // folder rule out both.
    QVERIFY(QFile::link(elsewhere.path() + "/Far", dir.path() + "/LinkedFolder"));
    QVERIFY(QFile::link(dir.path() + "/Album/song.mp3", dir.path() + "/Album/linked.mp3"));
    MainWindow window;
    LibraryTestAccess probe(window);
    probe.startScan(dir.path());
    QVERIFY(probe.waitForScan());
    QCOMPARE(probe.status(), QStringLiteral("1 tracks | 1 music folders"));
    QCOMPARE(probe.visiblePaths(), QStringList({"Album", "Album/song.mp3"}));
}

void TestLibraryScan::unreadableTracksAreSkipped() {
    // A process that reads files whatever their permission bits say, as root does on Unix, would
    // find 4 tracks here, so the case makes sense only where the bits are enforced.
    ONDAVOX_SKIP_UNLESS_PERMISSIONS_BIND();
    QTemporaryDir dir;
    QVERIFY(makeFiles(dir.path(), {"Album/song.mp3", "Album/locked.mp3", "Only/locked.wav",
                                   "Album/Sub/deep.mp3"}));
    // WriteOwner alone takes the read permission away from the owner too. That leaves song.mp3 in
    // Album and deep.mp3 in Album/Sub: 2 tracks, 2 folders.
    for (const QString& locked : QStringList{"/Album/locked.mp3", "/Only/locked.wav"})
        QVERIFY(QFile::setPermissions(dir.path() + locked, QFileDevice::WriteOwner));
    MainWindow window;
    LibraryTestAccess probe(window);
    probe.startScan(dir.path());
    QVERIFY(probe.waitForScan());
    // A folder whose only track cannot be read gets no item either.
    QCOMPARE(probe.status(), QStringLiteral("2 tracks | 2 music folders"));
    QCOMPARE(probe.visiblePaths(),
             QStringList({"Album", "Album/Sub", "Album/Sub/deep.mp3", "Album/song.mp3"}));
}

// A FIFO or a socket named like a track is not one: opening a FIFO to play it
// would wait for a writer. A link to a track stays unlisted, as a link.
void TestLibraryScan::onlyRegularFilesAreTracks() {
#ifndef Q_OS_UNIX
    QSKIP("FIFOs and local sockets in the file system are Unix things");
#else
    QTemporaryDir dir;
    QVERIFY(makeFiles(dir.path(), {"Album/song.mp3", "Pipes/readme.txt"}));
    // Mode 0644 includes read permission for the owner, so it is the kind of file that keeps the
    // FIFO out of the tree, not a missing permission.
    QVERIFY(::mkfifo(QFile::encodeName(dir.path() + "/Album/fifo.mp3").constData(), 0644) == 0);
    QVERIFY(::mkfifo(QFile::encodeName(dir.path() + "/Pipes/only.wav").constData(), 0644) == 0);
    const QByteArray socketPath = QFile::encodeName(dir.path() + "/Album/socket.wav");
    const int socketHandle = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(socketHandle >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array. A temporary directory with a long name fails the case here
    // instead of overrunning the array in memcpy, and the strict comparison keeps the terminating
    // zero that address{} has put there.
    QVERIFY(size_t(socketPath.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    // bind() is what creates the socket's entry in the file system. The descriptor stays open
    // until the scan is over, so the walk meets a live socket.
    QVERIFY(::bind(socketHandle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    QVERIFY(QFile::link(dir.path() + "/Album/song.mp3", dir.path() + "/Album/linked.mp3"));

    MainWindow window;
    LibraryTestAccess probe(window);
    probe.startScan(dir.path());
    QVERIFY(probe.waitForScan());
    ::close(socketHandle);
    // A folder whose only "track" is a FIFO gets no item.
    QCOMPARE(probe.status(), QStringLiteral("1 tracks | 1 music folders"));
    QCOMPARE(probe.visiblePaths(), QStringList({"Album", "Album/song.mp3"}));
#endif
}

void TestLibraryScan::finishedTreeIsSortedAndReady() {
    QTemporaryDir dir;
    QVERIFY(makeFiles(dir.path(), {"10 Outro.mp3", "2 Intro.mp3", "alpha.mp3", "zeta/x.mp3",
                                   "Beta/y.wav", "disc 10/a.mp3", "Disc 9/a.mp3"}));
    MainWindow window;
    LibraryTestAccess probe(window);
    probe.startScan(dir.path());
    // While the scan runs the tree and the filter are locked. The rescan button has to stay
    // enabled, because it is the way to cancel.
    QVERIFY(!probe.tree()->isEnabled());
    QVERIFY(!probe.filter()->isEnabled());
    QCOMPARE(probe.rescan()->text(), QStringLiteral("Cancel"));
    QVERIFY(probe.rescan()->isEnabled());
    QVERIFY(probe.waitForScan());
    // Folders come before tracks, and each group is ordered by number and without regard to case:
    // Disc 9 before disc 10, 2 Intro before 10 Outro, alpha after the digits.
    QCOMPARE(probe.childNames(probe.root()),
             QStringList({"Beta", "Disc 9", "disc 10", "zeta", "2 Intro.mp3", "10 Outro.mp3",
                          "alpha.mp3"}));
    QVERIFY(probe.tree()->isEnabled());
    QVERIFY(probe.filter()->isEnabled());
    QVERIFY(probe.filter()->text().isEmpty());
    QCOMPARE(probe.rescan()->text(), QStringLiteral("Rescan"));
    QVERIFY(probe.rescan()->isEnabled());
}

void TestLibraryScan::cancelKeepsAndSortsThePartialTree() {
    QTemporaryDir dir;
    QStringList files;
    // 1200 tracks spread over F0 to F6. With the 7 folders that makes 1207 entries against the 350
    // one step may take, so a single step cannot finish the scan.
    for (int i = 0; i < 1200; ++i)
        files << QStringLiteral("F%1/%2 track.mp3").arg(i % 7).arg(i);
    QVERIFY(makeFiles(dir.path(), files));
    MainWindow window;
    LibraryTestAccess probe(window);
    probe.startScan(dir.path());
    probe.step(); // at most 350 entries: the walk cannot be through
    QVERIFY(probe.scanning());
    const int found = probe.trackCount();
    QVERIFY(found > 0 && found < files.size());
    QCOMPARE(probe.status(), QStringLiteral("Scanning... %1 tracks found").arg(found));

    probe.rescan()->click(); // shows "Cancel" while scanning
    QVERIFY(!probe.scanning());
    // The status does not count the root as a music folder, hence one off the number the probe
    // gives.
    QCOMPARE(probe.status(), QStringLiteral("%1 tracks | %2 music folders (partial scan)")
                                 .arg(found)
                                 .arg(probe.folderCount() - 1));
    QCOMPARE(probe.statusBarText(), QStringLiteral("Scan cancelled; partial library retained."));
    QCOMPARE(probe.rescan()->text(), QStringLiteral("Rescan"));
    QVERIFY(probe.filter()->isEnabled());
    QVERIFY(probe.tree()->isEnabled());
    QTreeWidgetItem* folder = probe.root()->child(0);
    QVERIFY(folder->data(0, IsFolderRole).toBool());
    // The numbers within a folder differ, for example 0, 7 and 14 in F0, so no two neighbours tie.
    // The loop follows the click without going back to the event loop, so the cancel itself must
    // have sorted the items.
    for (int i = 1; i < folder->childCount(); ++i)
        QVERIFY(*folder->child(i - 1) < *folder->child(i));

    // No further steps run after the cancel.
    QTest::qWait(30);
    // A step still queued at the time of the cancel would have run during the wait and raised this
    // count.
    QCOMPARE(probe.trackCount(), found);

    // Rescan starts over and finds everything.
    probe.rescan()->click();
    QVERIFY(probe.waitForScan());
    QCOMPARE(probe.trackCount(), files.size());
    QCOMPARE(probe.status(), QStringLiteral("1200 tracks | 7 music folders"));
}

void TestLibraryScan::newScanAbandonsTheRunningOne() {
    QTemporaryDir first;
    QTemporaryDir second;
    QStringList files;
    for (int i = 0; i < 800; ++i)
        files << QStringLiteral("Big/%1.mp3").arg(i);
    QVERIFY(makeFiles(first.path(), files));
    QVERIFY(makeFiles(second.path(), {"Small/only.mp3"}));
    MainWindow window;
    LibraryTestAccess probe(window);
    // A marker text: an end message from the first scan would replace it, and the check after the
    // second startScan() would show that.
    window.statusBar()->showMessage("before");
    probe.startScan(first.path());
    probe.step();
    QVERIFY(probe.scanning());
    probe.startScan(second.path());
    // The first scan ended without its completion message.
    QCOMPARE(probe.statusBarText(), QStringLiteral("before"));
    // The items of the first scan are gone as soon as the second begins, so the two folders never
    // mix in the tree.
    QCOMPARE(probe.trackCount(), 0);
    QCOMPARE(probe.status(), QStringLiteral("Scanning..."));
    QVERIFY(probe.waitForScan());
    QCOMPARE(probe.status(), QStringLiteral("1 tracks | 1 music folders"));
    QCOMPARE(probe.visiblePaths(), QStringList({"Small", "Small/only.mp3"}));
    QCOMPARE(QSettings().value("library/root").toString(), QDir::cleanPath(second.path()));
}

void TestLibraryScan::rejectedFolderChangesNothing_data() {
    // The rows carry a keyword and not a path, because the temporary directories exist only once
    // the test function runs.
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("a file") << "file";
    QTest::newRow("unreadable") << "unreadable";
}

void TestLibraryScan::rejectedFolderChangesNothing() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QTemporaryDir other;
    QVERIFY(makeFiles(dir.path(), {"A/kept.mp3"}));
    QString rejected = other.path() + "/does-not-exist";
    if (kind == "file") {
        QVERIFY(makeFiles(other.path(), {"plain.mp3"}));
        rejected = other.path() + "/plain.mp3";
    } else if (kind == "unreadable") {
        ONDAVOX_SKIP_UNLESS_PERMISSIONS_BIND();
        rejected = other.path() + "/locked";
        QVERIFY(QDir().mkpath(rejected));
        // Without the read bit the folder can be entered but not listed: it exists and is a
        // folder, yet a scan could not walk it.
        QVERIFY(QFile::setPermissions(rejected, QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    MainWindow window;
    LibraryTestAccess probe(window);
    probe.startScan(dir.path());
    QVERIFY(probe.waitForScan());
    const QString status = probe.status();
    const QString root = probe.libraryRoot();

    MessageBoxCatcher catcher;
    // startScan() does not return until the box is closed, so the catcher has to be armed first.
    // Its title and text are filled in by the time the call is back.
    catcher.arm();
    probe.startScan(rejected);
    QCOMPARE(catcher.title, QStringLiteral("Music library"));
    QCOMPARE(catcher.text, QStringLiteral("The selected folder is not readable."));
    QCOMPARE(probe.libraryRoot(), root);
    QCOMPARE(QSettings().value("library/root").toString(), root);
    QCOMPARE(probe.status(), status);
    QVERIFY(probe.item("A/kept.mp3"));
    QVERIFY(probe.tree()->isEnabled());
    // Gives the locked folder its permissions back before its temporary directory is removed. In
    // the missing row there is nothing to change, and the result is ignored.
    QFile::setPermissions(rejected,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestLibraryScan::savedRootIsScannedAtStartUp() {
    QTemporaryDir dir;
    QVERIFY(makeFiles(dir.path(), {"a.mp3"}));
    // Has to be stored before the window is built: the constructor reads it and begins the scan by
    // itself, as the first check shows.
    QSettings().setValue("library/root", dir.path());
    MainWindow window;
    LibraryTestAccess probe(window);
    QVERIFY(probe.scanning());
    QVERIFY(probe.waitForScan());
    QCOMPARE(probe.status(), QStringLiteral("1 tracks | 0 music folders"));
}

void TestLibraryScan::missingSavedRootIsReported() {
    const QString missing = QDir::tempPath() + "/ondavox-no-such-folder-4711";
    QSettings().setValue("library/root", missing);
    MainWindow window;
    LibraryTestAccess probe(window);
    QVERIFY(!probe.scanning());
    QCOMPARE(probe.statusBarText(),
             QStringLiteral("Saved music folder is not available. Choose a folder."));
    QCOMPARE(probe.status(), QStringLiteral("No music folder selected."));
    QVERIFY(!probe.rescan()->isEnabled());
    QVERIFY(!probe.filter()->isEnabled());
    QCOMPARE(probe.tree()->topLevelItemCount(), 0);
    // The saved path is kept although it cannot be used now, so a later start can find the folder
    // if it is back by then.
    QCOMPARE(QSettings().value("library/root").toString(), missing);
}

void TestLibraryScan::rescanPicksUpNewFiles() {
    QTemporaryDir dir;
    QVERIFY(makeFiles(dir.path(), {"a.mp3"}));
    MainWindow window;
    LibraryTestAccess probe(window);
    probe.startScan(dir.path());
    QVERIFY(probe.waitForScan());
    probe.filter()->setText("a");
    QVERIFY(makeFiles(dir.path(), {"New/b.mp3"}));
    probe.rescan()->click();
    QVERIFY(probe.filter()->text().isEmpty());
    // The rescan has to stop the timer that setText() started, besides clearing the text. Left
    // running, it would go off while the tree is being filled.
    QVERIFY(!probe.filterTimer()->isActive());
    QVERIFY(probe.waitForScan());
    QCOMPARE(probe.status(), QStringLiteral("2 tracks | 1 music folders"));
}

// The class is defined in a .cpp file, so its moc output is included below, after the definition
// it refers to.
ONDAVOX_TEST_MAIN(TestLibraryScan)
#include "tst_libraryscan.moc"
