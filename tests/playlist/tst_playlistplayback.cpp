// Playlist loads while a track really plays into the harness's null sink: an
// append leaves the player alone, a confirmed replacement stops it, a declined
// one does not.

#include "dialogscript.h"
#include "playlisttestaccess.h"
#include "playlist/core/queuesession.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QFile>
#include <QProcess>

namespace {

// Needs the sox program on the search path. Gives false when sox cannot start, runs for more than
// 30 seconds, crashes or returns a non-zero code.
bool makeTone(const QString& path, int seconds) {
    QProcess sox;
    sox.start(QStringLiteral("sox"), {"-n", "-r", "44100", "-c", "2", path, "synth",
                                      QString::number(seconds), "sine", "440", "vol", "0.1"});
    return sox.waitForFinished(30000) && sox.exitStatus() == QProcess::NormalExit &&
           sox.exitCode() == 0;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class PlaylistPlaybackTest : public QObject {
    Q_OBJECT

private slots:
    // The queue is saved while a window runs: no case restores another's.
    void init() { QFile::remove(queueSessionPath()); }
    void initTestCase();
    void loadDuringPlayback_data();
    void loadDuringPlayback();

private:
    QTemporaryDir dir;
};

void PlaylistPlaybackTest::initTestCase() {
    QVERIFY(dir.isValid());
    // Half a minute of sound keeps the track running while the dialogs are answered and the
    // position is checked.
    QVERIFY(makeTone(dir.filePath("long.wav"), 30));
    QVERIFY(makeTone(dir.filePath("one.wav"), 1));
    // two.mp3 is listed but never created. The expected queues still contain it, so a listed track
    // does not have to exist to be queued.
    QVERIFY(writeFile(dir.filePath("list.m3u8"), "#EXTM3U\none.wav\nlong.wav\ntwo.mp3\n"));
}

void PlaylistPlaybackTest::loadDuringPlayback_data() {
    QTest::addColumn<bool>("append");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("keepsPlaying");
    QTest::addColumn<QStringList>("queue");

    // long.wav is in the queue before the load, so it keeps its first place and its line in the
    // playlist adds nothing. Only one.wav and two.mp3 follow it.
    const QStringList appended{"long.wav", "one.wav", "two.mp3"};
    // NoButton means that no message box is expected, so the script below gets no button to press.
    QTest::newRow("append") << true << int(QMessageBox::NoButton) << true << appended;
    QTest::newRow("replace, Yes") << false << int(QMessageBox::Yes) << false
                                  << QStringList{"one.wav", "long.wav", "two.mp3"};
    QTest::newRow("replace, No") << false << int(QMessageBox::No) << true
                                 << QStringList{"long.wav"};
}

void PlaylistPlaybackTest::loadDuringPlayback() {
    QFETCH(bool, append);
    QFETCH(int, answer);
    QFETCH(bool, keepsPlaying);
    QFETCH(QStringList, queue);

    MainWindow window;
    window.show();
    PlaylistTestAccess w(window);
    const QString track = dir.filePath("long.wav");
    w.appendToQueue({track});
    w.playTrack(track);
    // Playback starts asynchronously. The status text has to name the track before the load, or
    // the case would not test a load during playback.
    QTRY_COMPARE_WITH_TIMEOUT(w.playerStatus(), QString("Playing: long.wav"), 15000);
    // Kept so that the append and "No" rows can prove that the same player object lives on, not a
    // new one playing the same track.
    QMediaPlayer* player = w.player();
    QVERIFY(player);

    DialogScript script;
    // The answers are lined up before loadPlaylist() is called, since the dialogs appear while
    // that call runs.
    script.chooseFile(dir.filePath("list.m3u8"));
    if (answer != QMessageBox::NoButton)
        script.press(QMessageBox::StandardButton(answer));
    w.loadPlaylist(append);
    QVERIFY(script.allStepsTaken());

    QStringList expected;
    for (const QString& name : queue)
        expected << dir.filePath(name);
    QCOMPARE(w.queuePaths(), expected);
    if (keepsPlaying) {
        QCOMPARE(w.player(), player);
        QCOMPARE(player->state(), QMediaPlayer::PlayingState);
        QCOMPARE(w.currentTrackPath(), track);
        QCOMPARE(w.playerStatus(), QString("Playing: long.wav"));
        // The state alone could say "playing" while nothing moves, so the position must also grow
        // within five seconds.
        const qint64 position = player->position();
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > position, 5000);
    } else {
        // After a confirmed replacement the old pointer is not used again; the window must report
        // no player, no current track and the idle text.
        QVERIFY(w.player() == nullptr);
        QCOMPARE(w.currentTrackPath(), QString());
        QCOMPARE(w.playerStatus(), QString("Ready"));
        // Loading never starts playback.
        QTest::qWait(500);
        QVERIFY(w.player() == nullptr);
    }
}

ONDAVOX_TEST_MAIN(PlaylistPlaybackTest)
#include "tst_playlistplayback.moc"
