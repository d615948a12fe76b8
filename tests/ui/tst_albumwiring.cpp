// What the main window tells the album view: the track being loaded by
// playTrack, the single selected library track while no track is current, and
// the current track of a restored queue session. The tracks need not play:
// the album view gets the track before the file is even opened. (Real
// playback with a cover is in tst_autocycle.)

#include "headertestaccess.h"
#include "library/core/itemroles.h"
#include "playlist/core/queuesession.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>

namespace {

bool touch(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

QTreeWidgetItem* itemFor(QTreeWidget* tree, const QString& path) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->data(0, PathRole).toString() == path)
            return *it;
    }
    return nullptr;
}

// Selects exactly these tracks, as a user's clicks would.
void select(QTreeWidget* tree, const QStringList& paths) {
    tree->clearSelection();
    for (const QString& path : paths)
        itemFor(tree, path)->setSelected(true);
}

} // namespace

class AlbumWiringTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void playTrackGivesTheAlbumItsTrack();
    void selectionPreviewsWhileNothingIsCurrent();
    void restoredCurrentTrackSetsTheAlbum_data();
    void restoredCurrentTrackSetsTheAlbum();

private:
    // Library root with "Covered" (a cover.jpg) and "Bare" (no picture).
    QString covered(const QString& name = QStringLiteral("01 One.wav")) const {
        return dir.filePath(QStringLiteral("Covered/") + name);
    }
    QString bare(const QString& name = QStringLiteral("01 Two.wav")) const {
        return dir.filePath(QStringLiteral("Bare/") + name);
    }
    QTemporaryDir dir;
};

void AlbumWiringTest::initTestCase() {
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Covered")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Bare")));
    QImage cover(80, 60, QImage::Format_RGB32);
    cover.fill(QColor(40, 120, 200));
    QVERIFY(cover.save(covered(QStringLiteral("cover.jpg"))));
    for (const QString& track : {covered(), covered(QStringLiteral("02 Three.wav")), bare()})
        QVERIFY(touch(track));
}

void AlbumWiringTest::init() {
    QSettings().clear();
    QFile::remove(queueSessionPath());
}

void AlbumWiringTest::playTrackGivesTheAlbumItsTrack() {
    QSettings().setValue("queue/restore", false);
    MainWindow window;
    HeaderTestAccess w(window);
    // Missing files: playTrack stops at the error line, after the album view
    // has its track, and no sound is made.
    const QString coveredTrack = covered(QStringLiteral("09 Missing.wav"));
    const QString bareTrack = bare(QStringLiteral("09 Missing.wav"));
    w.appendToQueue({coveredTrack, bareTrack});
    QVERIFY(!w.albumView()->hasImage());
    w.playTrack(coveredTrack);
    QCOMPARE(w.currentTrackPath(), coveredTrack);
    QVERIFY(!w.player());
    QVERIFY(w.albumView()->hasImage());
    w.playTrack(bareTrack);
    QCOMPARE(w.currentTrackPath(), bareTrack);
    QVERIFY(!w.albumView()->hasImage());
    // A track that is not queued is not played and changes nothing.
    w.playTrack(covered(QStringLiteral("08 Unqueued.wav")));
    QCOMPARE(w.currentTrackPath(), bareTrack);
    QVERIFY(!w.albumView()->hasImage());
}

void AlbumWiringTest::selectionPreviewsWhileNothingIsCurrent() {
    QSettings().setValue("queue/restore", false);
    MainWindow window;
    HeaderTestAccess w(window);
    w.startLibraryScan(dir.path());
    QVERIFY(QTest::qWaitFor([&] { return !w.scanning(); }, 20000));
    QTreeWidget* tree = w.libraryTree();

    select(tree, {covered()});
    QVERIFY(QTest::qWaitFor([&] { return w.albumView()->hasImage(); }, 2000));
    select(tree, {bare()});
    QVERIFY(QTest::qWaitFor([&] { return !w.albumView()->hasImage(); }, 2000));
    QCOMPARE(w.previewTitleText(), QStringLiteral("01 Two"));
    // Several tracks, even from one folder, preview no pictures.
    select(tree, {covered()});
    QVERIFY(QTest::qWaitFor([&] { return w.albumView()->hasImage(); }, 2000));
    select(tree, {covered(), covered(QStringLiteral("02 Three.wav"))});
    QVERIFY(QTest::qWaitFor([&] { return !w.albumView()->hasImage(); }, 2000));
    QCOMPARE(w.previewTitleText(), QStringLiteral("2 tracks selected"));
    select(tree, {covered()});
    QVERIFY(QTest::qWaitFor([&] { return w.albumView()->hasImage(); }, 2000));
    tree->clearSelection();
    QVERIFY(QTest::qWaitFor([&] { return !w.albumView()->hasImage(); }, 2000));
    QCOMPARE(w.previewTitleText(), QStringLiteral("No track selected"));

    // With a current track the album keeps showing that track's folder.
    select(tree, {covered()});
    QVERIFY(QTest::qWaitFor([&] { return w.albumView()->hasImage(); }, 2000));
    w.appendToQueue({covered()});
    w.markCurrentTrack(covered());
    select(tree, {bare()});
    QVERIFY(QTest::qWaitFor([&] { return tree->selectedItems().size() == 1; }, 2000));
    QCoreApplication::processEvents();
    QVERIFY(w.albumView()->hasImage());
    tree->clearSelection();
    QCoreApplication::processEvents();
    QVERIFY(w.albumView()->hasImage());
}

void AlbumWiringTest::restoredCurrentTrackSetsTheAlbum_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("picture");
    QTest::newRow("covered") << covered() << true;
    QTest::newRow("bare") << bare() << false;
    QTest::newRow("no current track") << QString() << false;
}

void AlbumWiringTest::restoredCurrentTrackSetsTheAlbum() {
    QFETCH(QString, current);
    QFETCH(bool, picture);
    const QueueSessionSave saved =
        saveQueueSessionFile(queueSessionPath(), {bare(), covered()}, current);
    QCOMPARE(int(saved.status), int(QueueSessionSave::Status::Saved));
    MainWindow window;
    HeaderTestAccess w(window);
    QCOMPARE(w.queueList()->count(), 2);
    QCOMPARE(w.currentTrackPath(), current);
    QVERIFY(!w.player());
    QCOMPARE(w.albumView()->hasImage(), picture);
}

ONDAVOX_TEST_MAIN(AlbumWiringTest)
#include "tst_albumwiring.moc"
