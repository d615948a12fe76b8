// Long additions to the queue through the real window: an opened folder of
// many tracks and a long list are taken in slices (the call returns before the
// work is done, the status bar shows the running count and "Cancel" is up),
// end in the same queue as at once, and can be cancelled, keeping what was
// added; a drop of the file system's root can be cancelled at once.

#include "playertestaccess.h"
#include "tests/playlist/dialogscript.h"
#include "tests/playlist/playlisttestaccess.h"
#include "playlist/core/queuesession.h"
#include "tests/support/absolutetestpath.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

namespace {

constexpr int FolderTracks = 20000;

QString trackName(int i) {
    return QStringLiteral("Album %1/t%2.mp3").arg(i / 1000, 2, 10, QLatin1Char('0')).arg(i, 5, 10,
                                                                                     QLatin1Char('0'));
}

} // namespace

class QueueAddingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void folderIsAddedInSlices();
    void addingCanBeCancelled();
    void rootDropCanBeCancelled();
    void longListIsAppendedInSlices();
    void longPlaylistIsReadOnAWorker();

private:
    QTemporaryDir dir;
    QStringList expected;
};

void QueueAddingTest::initTestCase() {
    QVERIFY(dir.isValid());
    const QDir root(dir.path());
    for (int i = 0; i < FolderTracks; ++i) {
        const QString name = trackName(i);
        if (i % 1000 == 0)
            QVERIFY(root.mkpath(QFileInfo(root.filePath(name)).path()));
        QFile file(root.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        expected << root.filePath(name);
    }
}

void QueueAddingTest::init() {
    QSettings().setValue(QStringLiteral("queue/restore"), false);
}

void QueueAddingTest::folderIsAddedInSlices() {
    MainWindow window;
    PlayerTestAccess w(window);
    window.openPaths({dir.path()});
    QVERIFY(w.isAddingToQueue());
    QVERIFY(!w.cancelAddingButton()->isHidden());
    QVERIFY2(w.statusMessage().startsWith(QLatin1String("Looking for tracks: ")) ||
                 w.statusMessage().startsWith(QLatin1String("Adding to the queue: ")),
             qPrintable(w.statusMessage()));
    QVERIFY(QTest::qWaitFor([&] { return !w.isAddingToQueue(); }, 60000));
    QCOMPARE(w.queuePaths(), expected);
    QCOMPARE(w.statusMessage(),
             QStringLiteral("%1 tracks added to the queue (0 already present).").arg(FolderTracks));
    QVERIFY(w.cancelAddingButton()->isHidden());
    // The first track was played, as when the folder is taken in at once.
    QCOMPARE(w.currentTrackPath(), expected.first());
}

void QueueAddingTest::addingCanBeCancelled() {
    MainWindow window;
    PlayerTestAccess w(window);
    // Each entry takes at least a few microseconds, as on a slow machine: a
    // fast one takes the 20,000 tracks in within one slice, and there would be
    // nothing left to cancel.
    QObject::connect(w.queueList()->model(), &QAbstractItemModel::rowsInserted, &window, [] {
        QElapsedTimer spent;
        spent.start();
        while (spent.nsecsElapsed() < 3000) {
        }
    });
    w.dropUrls({QUrl::fromLocalFile(dir.path())});
    QVERIFY(w.isAddingToQueue());
    // Cancelled once some entries are in.
    QVERIFY(QTest::qWaitFor([&] { return w.queuePaths().size() > 0 || !w.isAddingToQueue(); },
                            60000));
    QVERIFY(w.isAddingToQueue());
    w.cancelAddingButton()->click();
    QVERIFY(!w.isAddingToQueue());
    const int added = w.queuePaths().size();
    QVERIFY(added > 0 && added < FolderTracks);
    QCOMPARE(w.queuePaths(), expected.mid(0, added));
    QCOMPARE(w.statusMessage(),
             QStringLiteral("Adding cancelled: %1 tracks added to the queue.").arg(added));
    QTest::qWait(50);
    QCOMPARE(w.queuePaths().size(), added);
}

void QueueAddingTest::rootDropCanBeCancelled() {
    MainWindow window;
    PlayerTestAccess w(window);
    w.dropUrls({QUrl(QStringLiteral("file:///"))});
    QVERIFY(w.isAddingToQueue());
    w.cancelAddingButton()->click();
    QVERIFY(!w.isAddingToQueue());
}

void QueueAddingTest::longListIsAppendedInSlices() {
    MainWindow window;
    PlayerTestAccess w(window);
    QStringList paths;
    for (int i = 0; i < 60000; ++i)
        paths << ondavox::test::absoluteTestPath(QStringLiteral("/music/%1.mp3").arg(i));
    w.appendToQueue(paths.mid(0, 10));
    w.appendToQueue(paths);
    // The first slice is in at once: a caller may play the first track.
    QVERIFY(w.queueIndexOf(paths.at(10)) == 10);
    QVERIFY(w.isAddingToQueue());
    QVERIFY(QTest::qWaitFor([&] { return !w.isAddingToQueue(); }, 60000));
    QCOMPARE(w.queuePaths(), paths);
    QCOMPARE(w.statusMessage(),
             QStringLiteral("59990 tracks added to the queue (10 already present)."));
}

// "Load playlist..." reads a long playlist on a worker, then appends it in
// slices, and tells the count at the end.
void QueueAddingTest::longPlaylistIsReadOnAWorker() {
    QStringList paths;
    QByteArray content;
    for (int i = 0; i < 60000; ++i) {
        paths << ondavox::test::absoluteTestPath(QStringLiteral("/music/%1.mp3").arg(i));
        content += paths.last().toUtf8() + '\n';
    }
    const QString playlist = QDir(dir.path()).filePath(QStringLiteral("long.m3u8"));
    QFile file(playlist);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
    file.close();

    MainWindow window;
    PlaylistTestAccess w(window);
    DialogScript script;
    script.chooseFile(playlist);
    w.loadPlaylist(false);
    QVERIFY(w.isAddingToQueue());
    QCOMPARE(w.statusMessage(),
             QStringLiteral("Reading the playlist %1...").arg(QDir::toNativeSeparators(playlist)));
    QVERIFY(QTest::qWaitFor([&] { return !w.isAddingToQueue(); }, 60000));
    QCOMPARE(w.queuePaths(), paths);
    QCOMPARE(w.statusMessage(),
             QStringLiteral("Playlist: 60000 tracks added, 0 ignored or already queued."));
    QVERIFY(script.allStepsTaken());
}

ONDAVOX_TEST_MAIN(QueueAddingTest)
#include "tst_queueadding.moc"
