// The media controls on the harness's session bus, driven by a QtDBus client
// as a desktop drives them, with the real player into the null sink: the name,
// the identity, the metadata of the playing track, the transport, position and
// volume calls, their announcements, the handing over of files by a second
// start, and input from the bus that must change nothing.

#include "mprisclient.h"
#include "playertestaccess.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QDBusObjectPath>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QUrl>

#include <cmath>
#include <limits>

namespace {

using ondavox::test::runProgram;

// Writes a stereo sine tone, turned down to 0.4 of full level. The length in seconds and the
// frequency are passed to sox as text; false means the program did not succeed.
bool makeTone(const QString& path, const char* seconds, const char* frequency) {
    return runProgram(QStringLiteral("sox"), {"-n", "-r", "44100", "-c", "2", path, "synth", seconds,
                                       "sine", frequency, "vol", "0.4"});
}

QString urlOf(const QString& path) {
    return QUrl::fromLocalFile(path).toString();
}

} // namespace

// One client on the bus serves all tests, while each test makes a window of its own, which takes
// the service name for as long as it lives.
class MprisTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void namesIdentityAndMetadata();
    void transportThroughTheBus();
    void badInputChangesNothing();
    void secondStartHandsFilesOver();

private:
    QString plain(const QString& name) const { return dir.filePath("plain/" + name); }
    // Plays the first of `tracks` and waits until the bus reports it playing.
    bool startPlaying(PlayerTestAccess& w, const QStringList& tracks);

    // The untagged tones and the tagged song lie in separate folders, so that the cover picture is
    // not found for the plain tracks.
    QTemporaryDir dir;
    QString tagged;
    QString cover;
    MprisClient* client = nullptr;
};

void MprisTest::initTestCase() {
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("plain") && QDir(dir.path()).mkpath("tagged"));
    // Six seconds leave room to jump to 3 s and back again before the track ends by itself.
    for (const char* name : {"one.wav", "two.wav", "three.wav"})
        QVERIFY(makeTone(plain(name), "6", "440"));
    const QString source = dir.filePath("source.wav");
    // The three seconds come back as the length of 3000000 microseconds that the metadata test
    // expects.
    QVERIFY(makeTone(source, "3", "330"));
    tagged = dir.filePath("tagged/song.mp3");
    QVERIFY(runProgram("lame", {"--quiet", "--tt", "Tagged Title", "--ta", "Some Artist", "--tl",
                         "Some Album", "--tn", "3", source, tagged}));
    cover = dir.filePath("tagged/cover.png");
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    QVERIFY(picture.save(cover));
    // Made before any window, so that it hears the announcements of the first one from its start.
    client = new MprisClient;
    QVERIFY2(client->isConnected(), "the harness's session bus is not reachable");
}

void MprisTest::init() {
    QSettings().clear();
    QSettings().setValue("queue/restore", false);
    // The client outlives the tests. Left-over entries would make announced() true for something
    // an earlier test caused.
    client->changes.clear();
    client->seeks.clear();
}

// `tracks` must not be empty. They are queued first, because playTrack() ignores a path that is
// not in the queue.
bool MprisTest::startPlaying(PlayerTestAccess& w, const QStringList& tracks) {
    w.appendToQueue(tracks);
    w.playTrack(tracks.first());
    // Asks over the bus instead of looking at the window, so a true result also proves that the
    // service answers.
    return QTest::qWaitFor(
        [&] { return client->playerProperty("PlaybackStatus").toString() == "Playing"; }, 20000);
}

void MprisTest::namesIdentityAndMetadata() {
    MainWindow window;
    PlayerTestAccess w(window);
    // Making the window is enough to put the service on the bus; it need not be shown.
    QVERIFY(client->seesService());
    QCOMPARE(client->property(mpris::RootInterface, "Identity").toString(), QString("Ondavox"));
    QCOMPARE(client->property(mpris::RootInterface, "DesktopEntry").toString(),
             QString("com.studioarvenna.Ondavox"));
    QCOMPARE(client->property(mpris::RootInterface, "SupportedUriSchemes").toStringList(),
             QStringList{"file"});
    // With nothing chosen there is still a track id, the fixed one that stands for no track.
    QCOMPARE(client->metadata().value("mpris:trackid").value<QDBusObjectPath>().path(),
             QString(mpris::NoTrack));

    QVERIFY(startPlaying(w, {tagged, plain("one.wav")}));
    // The tags arrive from their reader and the length from the player.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Both values are taken from one reply. Two calls could mix the states before and
            // after an update.
            const QVariantMap m = client->metadata();
            return m.value("xesam:title") == "Tagged Title" && m.contains("mpris:length");
        },
        20000));
    QVariantMap metadata = client->metadata();
    QCOMPARE(metadata.value("xesam:url").toString(), urlOf(tagged));
    QCOMPARE(metadata.value("xesam:artist").toStringList(), QStringList{"Some Artist"});
    QCOMPARE(metadata.value("xesam:album").toString(), QString("Some Album"));
    QCOMPARE(metadata.value("xesam:trackNumber").toInt(), 3);
    QCOMPARE(metadata.value("mpris:artUrl").toString(), urlOf(cover));
    // The length is in microseconds: 3 s is 3000000, and 100000 allows 0.1 s either way, as an MP3
    // encoder pads the sound with silence.
    QVERIFY(qAbs(metadata.value("mpris:length").toLongLong() - 3000000) < 100000);
    // Kept to check further down that the next track gets an id of its own.
    const QString firstId = metadata.value("mpris:trackid").value<QDBusObjectPath>().path();
    QVERIFY(firstId != QString(mpris::NoTrack));

    // A track without tags or pictures: its file name, no picture.
    client->player("Next");
    // Waits for the URL to change before the rest is read, or the checks below could still see the
    // tagged track.
    QVERIFY(QTest::qWaitFor(
        [&] { return client->metadata().value("xesam:url") == urlOf(plain("one.wav")); }, 20000));
    metadata = client->metadata();
    // The title falls back to the file name without its suffix, "one" and not "one.wav".
    QCOMPARE(metadata.value("xesam:title").toString(), QString("one"));
    QVERIFY(!metadata.contains("mpris:artUrl"));
    QVERIFY(!metadata.contains("xesam:artist"));
    QVERIFY(metadata.value("mpris:trackid").value<QDBusObjectPath>().path() != firstId);

    QVERIFY(QTest::qWaitFor([&] { return client->announced("PlaybackStatus", "Playing"); }, 5000));
    const auto metadataAnnouncements =
        std::count_if(client->changes.cbegin(), client->changes.cend(),
                      [](const QVariantMap& change) { return change.contains("Metadata"); });
    // At least two, one for each track. Tags and length arrive later than the track itself and may
    // be announced on their own, so an exact number would not hold.
    QVERIFY(metadataAnnouncements >= 2);
}

void MprisTest::transportThroughTheBus() {
    MainWindow window;
    PlayerTestAccess w(window);
    QVERIFY(startPlaying(w, {plain("one.wav"), plain("two.wav"), plain("three.wav")}));

    client->player("PlayPause");
    QTRY_COMPARE_WITH_TIMEOUT(w.playerStatus(), QString("Paused: one.wav"), 10000);
    QCOMPARE(client->playerProperty("PlaybackStatus").toString(), QString("Paused"));
    // The property already reads "Paused", but its signal travels separately and may come in
    // later.
    QTRY_VERIFY(client->announced("PlaybackStatus", "Paused"));
    QCOMPARE(w.playPauseButton()->text(), QString("Play"));
    client->player("PlayPause");
    QTRY_COMPARE_WITH_TIMEOUT(w.playerStatus(), QString("Playing: one.wav"), 10000);

    client->player("Next");
    QTRY_COMPARE_WITH_TIMEOUT(w.playerStatus(), QString("Playing: two.wav"), 10000);
    QCOMPARE(w.currentTrackPath(), plain("two.wav"));
    client->player("Previous");
    QTRY_COMPARE_WITH_TIMEOUT(w.playerStatus(), QString("Playing: one.wav"), 10000);
    QVERIFY(w.log().join('\n').contains("one.wav"));

    // A position sent before seeking is possible would be lost, and the checks below would wait in
    // vain.
    QTRY_VERIFY_WITH_TIMEOUT(w.seekSlider()->isEnabled(), 10000);
    QTRY_VERIFY(client->playerProperty("CanSeek").toBool());
    // Read after the return to one.wav: SetPosition counts only with the id of the current track.
    const QVariant trackId = client->metadata().value("mpris:trackid");
    client->player("SetPosition", {trackId, qlonglong(3000000)});
    // The bus counts in microseconds and the player in milliseconds, so 3000000 becomes 3000.
    // Asking for 2900 leaves 100 ms for an inexact jump.
    QTRY_VERIFY_WITH_TIMEOUT(w.player()->position() >= 2900, 10000);
    // The signal carries the position that was asked for, and it comes just once. Playing on does
    // not add to the list.
    QTRY_COMPARE(client->seeks, QList<qlonglong>{3000000});
    // Relative to where playback is now: from a little over 3 s back to a little over 1 s, well
    // under the limit of 2.5 s.
    client->player("Seek", {qlonglong(-2000000)});
    QTRY_VERIFY_WITH_TIMEOUT(w.player()->position() < 2500, 10000);
    // Only the number is checked, since the second position depends on how far the track had
    // played.
    QTRY_COMPARE(client->seeks.size(), 2);
    QVERIFY(client->playerProperty("Position").toLongLong() < 2500000);

    QVERIFY(client->setPlayerProperty("Volume", 0.25));
    // Needs no waiting: the reply to Set comes after the value has been taken over. The slider
    // counts in percent, so 0.25 is 25.
    QCOMPARE(w.volumeSlider()->value(), 25);
    QCOMPARE(w.volumeLabel()->text(), QString("25%"));
    QCOMPARE(w.player()->volume(), 25);
    QTRY_VERIFY(client->announced("Volume", 0.25));

    QVERIFY(client->setPlayerProperty("LoopStatus", "Playlist"));
    // The playlist loop of the bus and the window's repeat box are one and the same setting.
    QVERIFY(w.repeatBox()->isChecked());
    QTRY_VERIFY(client->announced("LoopStatus", "Playlist"));
    QCOMPARE(client->playerProperty("Shuffle").toBool(), false);

    client->player("Stop");
    QCOMPARE(w.playerStatus(), QString("Stopped: one.wav"));
    QVERIFY(!w.stopButton()->isEnabled());
    QCOMPARE(client->playerProperty("PlaybackStatus").toString(), QString("Stopped"));
    QTRY_VERIFY(client->announced("CanPause", false));
    // Stop is disabled now: a second one changes nothing.
    client->player("Stop");
    QCOMPARE(w.playerStatus(), QString("Stopped: one.wav"));

    // Shown first, as a window that was never visible could not prove that Quit closed it.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    client->call(mpris::RootInterface, "Quit");
    QTRY_VERIFY(!window.isVisible());
    // The volume set over the bus is saved like one set with the slider.
    QCOMPARE(QSettings().value("player/volume").toInt(), 25); // the close sequence ran
}

void MprisTest::badInputChangesNothing() {
    MainWindow window;
    PlayerTestAccess w(window);
    const QStringList queue{plain("one.wav"), plain("two.wav")};
    QVERIFY(startPlaying(w, queue));
    // The positions below must be refused for their values, not because seeking is not possible
    // yet.
    QTRY_VERIFY_WITH_TIMEOUT(client->playerProperty("CanSeek").toBool(), 10000);
    // While paused the position stands still, so it can be compared without allowing for playback.
    client->player("Pause");
    QTRY_COMPARE_WITH_TIMEOUT(client->playerProperty("PlaybackStatus").toString(),
                              QString("Paused"), 10000);
    const QVariant trackId = client->metadata().value("mpris:trackid");
    const qlonglong durationUs = client->metadata().value("mpris:length").toLongLong();
    QVERIFY(durationUs > 0);

    // A well-formed id that is not the current track's, as a client might send just after a track
    // change.
    const QDBusObjectPath otherTrack("/com/studioarvenna/Ondavox/track/t0");
    client->player("SetPosition", {QVariant::fromValue(otherTrack), qlonglong(1000000)});
    // One second past the end: for the six-second tone that is about 7000000.
    client->player("SetPosition", {trackId, durationUs + 1000000});
    client->player("SetPosition", {trackId, qlonglong(-1)});
    // Read without waiting, but a late signal would not slip through: the full list is compared
    // again below.
    QCOMPARE(client->seeks, QList<qlonglong>{});

    client->player("SetPosition", {trackId, qlonglong(2000000)});
    QTRY_VERIFY_WITH_TIMEOUT(w.player()->position() >= 1900, 10000);
    // The lowest 64-bit number has no positive counterpart, so turning its sign around would
    // overflow. It has to end at the start of the track like any jump too far back.
    client->player("Seek", {std::numeric_limits<qlonglong>::min()});
    QTRY_VERIFY_WITH_TIMEOUT(w.player()->position() < 100, 10000);
    // The announced position is the one after limiting, 0, and not the huge offset. Nothing from
    // the three refused calls is in the list.
    QTRY_COMPARE(client->seeks, (QList<qlonglong>{2000000, 0}));

    QVERIFY(client->setPlayerProperty("Volume", std::nan("")));
    // NaN is neither above nor below a limit, so clamping alone would not catch it. The slider
    // keeps its default of 70.
    QCOMPARE(w.volumeSlider()->value(), 70);
    QVERIFY(client->setPlayerProperty("Volume", 7.5));
    // Numbers out of range are limited instead of ignored: 7.5 becomes 1.0, which is 100 percent,
    // and -3.0 becomes 0.
    QCOMPARE(w.volumeSlider()->value(), 100);
    QCOMPARE(client->playerProperty("Volume").toDouble(), 1.0);
    QVERIFY(client->setPlayerProperty("Volume", -3.0));
    QCOMPARE(w.volumeSlider()->value(), 0);

    // Two other schemes, a file URI with a relative path and plain text. Each must be answered
    // with an error instead of being dropped silently.
    for (const QString& uri : {QString("http://example.com/a.mp3"), QString("ftp:/a.wav"),
                               QString("file:relative.wav"), QString("not a uri")}) {
        const QDBusMessage reply = client->player("OpenUri", {uri});
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    }
    QCOMPARE(w.queuePaths(), queue);
    QCOMPARE(w.currentTrackPath(), queue[0]);
    QCOMPARE(w.playerStatus(), QString("Paused: one.wav"));

    // A local file is opened: queued and played.
    QCOMPARE(client->player("OpenUri", {urlOf(plain("three.wav"))}).type(),
             QDBusMessage::ReplyMessage);
    // The new file goes to the end and is played at once, although the queue was paused on another
    // track.
    QCOMPARE(w.queuePaths(), queue + QStringList{plain("three.wav")});
    QTRY_COMPARE_WITH_TIMEOUT(w.playerStatus(), QString("Playing: three.wav"), 10000);
}

void MprisTest::secondStartHandsFilesOver() {
    MainWindow window;
    PlayerTestAccess w(window);
    w.appendToQueue({plain("one.wav")});
    QVERIFY(client->seesService());

    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.setWorkingDirectory(dir.filePath("plain"));
    // A relative path: the running program gets it absolute.
    second.start(QStringLiteral(ONDAVOX_EXECUTABLE), {"three.wav"});
    // The second program talks to this one over the bus and needs an answer from this thread.
    // QProcess::waitForFinished() would not run the event loop, and the two would wait for each
    // other.
    QVERIFY(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // The files are taken over before the second program ends, so the queue can be compared at
    // once.
    QCOMPARE(w.queuePaths(), (QStringList{plain("one.wav"), plain("three.wav")}));
    // A file handed over is played right away, not only added behind the waiting one.
    QCOMPARE(w.currentTrackPath(), plain("three.wav"));
    QTRY_COMPARE_WITH_TIMEOUT(w.playerStatus(), QString("Playing: three.wav"), 20000);

    // Without files a second start only brings the window forward.
    second.start(QStringLiteral(ONDAVOX_EXECUTABLE), QStringList());
    QVERIFY(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 30000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(w.queuePaths(), (QStringList{plain("one.wav"), plain("three.wav")}));
    // This test never shows the window itself, so a start of the second program must have done it.
    QVERIFY(window.isVisible());
}

ONDAVOX_TEST_MAIN(MprisTest)
#include "tst_mpris.moc"
