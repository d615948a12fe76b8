// The media controls on the harness's session bus, driven by a QtDBus client
// as a desktop drives them, with the real player into the null sink: the name,
// the identity, the metadata of the playing track, the transport, position and
// volume calls, their announcements, the handing over of files by a second
// start, and input from the bus that must change nothing; the URLs clients
// parse, Next and Previous that keep a paused or stopped player so, the ends
// of the queue, and one announcement for each change of track.

#include "mprisclient.h"
#include "playertestaccess.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QDBusObjectPath>
#include <QImage>
#include <QMediaPlayer>
#include <QProcess>
#include <QSettings>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using ondavox::test::runProgram;

// Has sox synthesise a stereo sine tone with no input file ("-n"). The file type follows the
// suffix of `path`, and the length in seconds goes to sox as text. False means that the program
// did not succeed.
bool makeTone(const QString& path, const char* seconds, const char* frequency) {
    return runProgram(QStringLiteral("sox"), {"-n", "-r", "44100", "-c", "2", path, "synth",
                                              seconds, "sine", frequency, "vol", "0.4"});
}

// What a client expects: every space, "%" and non-ASCII letter encoded.
QString urlOf(const QString& path) {
    // toEncoded() gives plain ASCII, so fromLatin1() loses nothing. QUrl::toString() would not do,
    // as it shows spaces decoded.
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
}

// Counts signals, not values: one signal that carries `name` along with five other properties
// counts once. The count runs from the last time the list was emptied.
int countChanges(const MprisClient& client, const QString& name) {
    return int(std::count_if(client.changes.cbegin(), client.changes.cend(),
                             [&](const QVariantMap& change) { return change.contains(name); }));
}

} // namespace

// The sound files, pictures and the bus client are made once for the whole run. Each test makes
// its own window on the stack, so the player's side of the bus starts afresh while the client
// stays connected.
class MprisTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void namesIdentityAndMetadata();
    void transportThroughTheBus();
    void badInputChangesNothing();
    void secondStartHandsFilesOver();
    void urlsAreFullyEncoded();
    void nextAndPreviousKeepPausedAndStopped();
    void canGoNextAndPreviousAtTheEnds();
    void oneAnnouncementPerTrackChange_data();
    void oneAnnouncementPerTrackChange();
    void unopenedFilesAreReported();

private:
    QString plain(const QString& name) const { return dir.filePath("plain/" + name); }
    // Plays the first of `tracks` and waits until the bus reports it playing.
    bool startPlaying(PlayerTestAccess& w, const QStringList& tracks);

    QTemporaryDir dir;
    QString tagged;
    QString cover;
    QString spaced; // a tagged track in "Cover Album/" beside "Front Cover.png"
    QString spacedCover;
    QString bare; // a tagged track in a folder without pictures
    // Made in initTestCase() and used by every test; init() empties its lists.
    MprisClient* client = nullptr;
};

void MprisTest::initTestCase() {
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("plain") && QDir(dir.path()).mkpath("tagged"));
    // Six seconds leave room for the jumps to 3 s and back by 2 s in transportThroughTheBus().
    // These files get no tags, so their titles can only come from their names.
    for (const char* name : {"one.wav", "two.wav", "three.wav"})
        QVERIFY(makeTone(plain(name), "6", "440"));
    const QString source = dir.filePath("source.wav");
    QVERIFY(makeTone(source, "3", "330"));
    tagged = dir.filePath("tagged/song.mp3");
    // Title, artist, album and track number given here are the values namesIdentityAndMetadata()
    // expects back over the bus.
    QVERIFY(runProgram("lame", {"--quiet", "--tt", "Tagged Title", "--ta", "Some Artist", "--tl",
                                "Some Album", "--tn", "3", source, tagged}));
    cover = dir.filePath("tagged/cover.png");
    // One picture, saved under two names: "cover.png" beside the first tagged track and "Front
    // Cover.png" beside the second.
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    QVERIFY(picture.save(cover));
    QVERIFY(QDir(dir.path()).mkpath("Cover Album") && QDir(dir.path()).mkpath("No Pictures"));
    // A name full of characters that a URL must encode. Left raw, "#" would start a fragment and
    // "%" an escape; the letter U+00C8 takes two bytes in UTF-8, C3 88.
    spaced = dir.filePath(QString::fromUtf8("Cover Album/01 First Light \u00c8#%.mp3"));
    QVERIFY(runProgram("lame",
                       {"--quiet", "--tt", "First Light", "--ta", "Some Artist", source, spaced}));
    spacedCover = dir.filePath("Cover Album/Front Cover.png");
    QVERIFY(picture.save(spacedCover));
    bare = dir.filePath("No Pictures/02 Second.mp3");
    QVERIFY(
        runProgram("lame", {"--quiet", "--tt", "Second", "--ta", "Other Artist", source, bare}));
    client = new MprisClient;
    // Without a bus connection every later test would fail after long waits, so the run ends here
    // with a clear reason.
    QVERIFY2(client->isConnected(), "the harness's session bus is not reachable");
}

void MprisTest::init() {
    QSettings().clear();
    QSettings().setValue("queue/restore", false);
    // The client outlives the windows, so without this a test would also find what an earlier one
    // had announced.
    client->changes.clear();
    client->seeks.clear();
}

// `tracks` must not be empty, since its first entry is played. The state is read over the bus and
// not from the window, so success also means that the controls have followed the player. Gives up
// with false after 20 seconds.
bool MprisTest::startPlaying(PlayerTestAccess& w, const QStringList& tracks) {
    w.appendToQueue(tracks);
    w.playTrack(tracks.first());
    return QTest::qWaitFor(
        [&] { return client->playerProperty("PlaybackStatus").toString() == "Playing"; }, 20000);
}

void MprisTest::namesIdentityAndMetadata() {
    MainWindow window;
    PlayerTestAccess w(window);
    QVERIFY(client->seesService());
    QCOMPARE(client->property(mpris::RootInterface, "Identity").toString(), QString("Ondavox"));
    QCOMPARE(client->property(mpris::RootInterface, "DesktopEntry").toString(),
             QString("com.studioarvenna.Ondavox"));
    QCOMPARE(client->property(mpris::RootInterface, "SupportedUriSchemes").toStringList(),
             QStringList{"file"});
    // With no track the id is still there and holds a fixed path for "none", so clients need not
    // handle a missing key.
    QCOMPARE(client->metadata().value("mpris:trackid").value<QDBusObjectPath>().path(),
             QString(mpris::NoTrack));

    QVERIFY(startPlaying(w, {tagged, plain("one.wav")}));
    // The tags arrive from their reader and the length from the player.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Fetched once for each try, so that title and length are judged in the same answer.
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
    // Lengths are in microseconds: 3 s is 3000000. The tenth of a second allowed covers the
    // padding that MP3 encoding adds.
    QVERIFY(qAbs(metadata.value("mpris:length").toLongLong() - 3000000) < 100000);
    const QString firstId = metadata.value("mpris:trackid").value<QDBusObjectPath>().path();
    QVERIFY(firstId != QString(mpris::NoTrack));

    // A track without tags or pictures: its file name, no picture.
    client->player("Next");
    QVERIFY(QTest::qWaitFor(
        [&] { return client->metadata().value("xesam:url") == urlOf(plain("one.wav")); }, 20000));
    metadata = client->metadata();
    // The suffix is dropped: "one.wav" becomes "one".
    QCOMPARE(metadata.value("xesam:title").toString(), QString("one"));
    // The keys must be absent, not merely empty. A value left over from the tagged track before
    // would show up here.
    QVERIFY(!metadata.contains("mpris:artUrl"));
    QVERIFY(!metadata.contains("xesam:artist"));
    QVERIFY(metadata.value("mpris:trackid").value<QDBusObjectPath>().path() != firstId);

    QVERIFY(QTest::qWaitFor([&] { return client->announced("PlaybackStatus", "Playing"); }, 5000));
    const auto metadataAnnouncements =
        std::count_if(client->changes.cbegin(), client->changes.cend(),
                      [](const QVariantMap& change) { return change.contains("Metadata"); });
    // At least one for each of the two tracks; oneAnnouncementPerTrackChange() checks the exact
    // number.
    QVERIFY(metadataAnnouncements >= 2);
}

void MprisTest::transportThroughTheBus() {
    MainWindow window;
    PlayerTestAccess w(window);
    QVERIFY(startPlaying(w, {plain("one.wav"), plain("two.wav"), plain("three.wav")}));

    client->player("PlayPause");
    // The reply to PlayPause does not promise that the player has paused already, so the label is
    // waited for.
    QTRY_COMPARE_WITH_TIMEOUT(w.playerStatus(), QString("Paused: one.wav"), 10000);
    QCOMPARE(client->playerProperty("PlaybackStatus").toString(), QString("Paused"));
    QTRY_VERIFY(client->announced("PlaybackStatus", "Paused"));
    // The button names what a press would do next, hence "Play" while paused.
    QCOMPARE(w.playPauseButton()->text(), QString("Play"));
    client->player("PlayPause");
    QTRY_COMPARE_WITH_TIMEOUT(w.playerStatus(), QString("Playing: one.wav"), 10000);

    client->player("Next");
    QTRY_COMPARE_WITH_TIMEOUT(w.playerStatus(), QString("Playing: two.wav"), 10000);
    QCOMPARE(w.currentTrackPath(), plain("two.wav"));
    client->player("Previous");
    QTRY_COMPARE_WITH_TIMEOUT(w.playerStatus(), QString("Playing: one.wav"), 10000);
    QVERIFY(w.log().join('\n').contains("one.wav"));

    // Previous has just loaded the track again. Until the player reports that it can seek, a
    // SetPosition could go unheeded, so both the slider and the bus property are awaited.
    QTRY_VERIFY_WITH_TIMEOUT(w.seekSlider()->isEnabled(), 10000);
    QTRY_VERIFY(client->playerProperty("CanSeek").toBool());
    const QVariant trackId = client->metadata().value("mpris:trackid");
    // The bus counts in microseconds and the player in milliseconds: 3000000 here is 3000 there,
    // and the check below accepts 2900 and more.
    client->player("SetPosition", {trackId, qlonglong(3000000)});
    QTRY_VERIFY_WITH_TIMEOUT(w.player()->position() >= 2900, 10000);
    // The signal names the position asked for, to the microsecond, and not the spot playback has
    // reached since.
    QTRY_COMPARE(client->seeks, QList<qlonglong>{3000000});
    client->player("Seek", {qlonglong(-2000000)});
    // From about 3 s back by 2 s gives about 1 s. The track is playing, so its position can fall
    // below 2500 ms only through the jump.
    QTRY_VERIFY_WITH_TIMEOUT(w.player()->position() < 2500, 10000);
    // Only the number is compared: the start of a relative jump moves on with playback, so the
    // exact target is not known.
    QTRY_COMPARE(client->seeks.size(), 2);
    QVERIFY(client->playerProperty("Position").toLongLong() < 2500000);

    QVERIFY(client->setPlayerProperty("Volume", 0.25));
    // The bus volume runs from 0.0 to 1.0 and the slider from 0 to 100, so 0.25 becomes 25.
    QCOMPARE(w.volumeSlider()->value(), 25);
    QCOMPARE(w.volumeLabel()->text(), QString("25%"));
    QCOMPARE(w.player()->volume(), 25);
    QTRY_VERIFY(client->announced("Volume", 0.25));

    QVERIFY(client->setPlayerProperty("LoopStatus", "Playlist"));
    QVERIFY(w.repeatBox()->isChecked());
    QTRY_VERIFY(client->announced("LoopStatus", "Playlist"));
    QCOMPARE(client->playerProperty("Shuffle").toBool(), false);

    client->player("Stop");
    // Compared without waiting: the stop is complete by the time the reply arrives.
    QCOMPARE(w.playerStatus(), QString("Stopped: one.wav"));
    QVERIFY(!w.stopButton()->isEnabled());
    QCOMPARE(client->playerProperty("PlaybackStatus").toString(), QString("Stopped"));
    QTRY_VERIFY(client->announced("CanPause", false));
    // Stop is disabled now: a second one changes nothing.
    client->player("Stop");
    QCOMPARE(w.playerStatus(), QString("Stopped: one.wav"));

    // Quit is judged by the window vanishing, which says nothing unless it was on screen before.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    client->call(mpris::RootInterface, "Quit");
    QTRY_VERIFY(!window.isVisible());
    QCOMPARE(QSettings().value("player/volume").toInt(), 25); // the close sequence ran
}

void MprisTest::badInputChangesNothing() {
    MainWindow window;
    PlayerTestAccess w(window);
    const QStringList queue{plain("one.wav"), plain("two.wav")};
    QVERIFY(startPlaying(w, queue));
    QTRY_VERIFY_WITH_TIMEOUT(client->playerProperty("CanSeek").toBool(), 10000);
    // While paused the position stands still, so the comparisons of position and status below
    // cannot drift.
    client->player("Pause");
    QTRY_COMPARE_WITH_TIMEOUT(client->playerProperty("PlaybackStatus").toString(),
                              QString("Paused"), 10000);
    const QVariant trackId = client->metadata().value("mpris:trackid");
    const qlonglong durationUs = client->metadata().value("mpris:length").toLongLong();
    QVERIFY(durationUs > 0);

    // A well-formed object path that is not the id of the current track.
    const QDBusObjectPath otherTrack("/com/studioarvenna/Ondavox/track/t0");
    // Three calls that must be ignored: another track's id, a point one second past the end, and
    // one before the start.
    client->player("SetPosition", {QVariant::fromValue(otherTrack), qlonglong(1000000)});
    client->player("SetPosition", {trackId, durationUs + 1000000});
    client->player("SetPosition", {trackId, qlonglong(-1)});
    QCOMPARE(client->seeks, QList<qlonglong>{});

    client->player("SetPosition", {trackId, qlonglong(2000000)});
    QTRY_VERIFY_WITH_TIMEOUT(w.player()->position() >= 1900, 10000);
    // The lowest possible offset: 2000000 plus it is still in range but far below zero, and the
    // jump ends at 0. Code that negated the offset first would overflow.
    client->player("Seek", {std::numeric_limits<qlonglong>::min()});
    QTRY_VERIFY_WITH_TIMEOUT(w.player()->position() < 100, 10000);
    // The full list also catches a late signal from the three ignored calls, which would stand
    // here as an extra entry.
    QTRY_COMPARE(client->seeks, (QList<qlonglong>{2000000, 0}));

    QVERIFY(client->setPlayerProperty("Volume", std::nan("")));
    // NaN gets a normal reply but changes nothing; 70 is the volume a window has with empty
    // settings.
    QCOMPARE(w.volumeSlider()->value(), 70);
    QVERIFY(client->setPlayerProperty("Volume", 7.5));
    // Numbers outside the range are not refused but moved to its nearer end: 7.5 to 100 and -3.0
    // to 0.
    QCOMPARE(w.volumeSlider()->value(), 100);
    QCOMPARE(client->playerProperty("Volume").toDouble(), 1.0);
    QVERIFY(client->setPlayerProperty("Volume", -3.0));
    QCOMPARE(w.volumeSlider()->value(), 0);

    // Two schemes other than file, a file URL without an absolute path, and text that is no URL.
    // Each must be answered with an error, not with silence.
    for (const QString& uri : {QString("http://example.com/a.mp3"), QString("ftp:/a.wav"),
                               QString("file:relative.wav"), QString("not a uri")}) {
        const QDBusMessage reply = client->player("OpenUri", {uri});
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    }
    // Taken after all the calls above, these three comparisons show that the queue, the track and
    // the pause survived them.
    QCOMPARE(w.queuePaths(), queue);
    QCOMPARE(w.currentTrackPath(), queue[0]);
    QCOMPARE(w.playerStatus(), QString("Paused: one.wav"));

    // A local file is opened: queued and played.
    QCOMPARE(client->player("OpenUri", {urlOf(plain("three.wav"))}).type(),
             QDBusMessage::ReplyMessage);
    // The new file goes to the end of the queue, and the pause does not hold it back from playing.
    QCOMPARE(w.queuePaths(), queue + QStringList{plain("three.wav")});
    QTRY_COMPARE_WITH_TIMEOUT(w.playerStatus(), QString("Playing: three.wav"), 10000);
}

void MprisTest::secondStartHandsFilesOver() {
    MainWindow window;
    PlayerTestAccess w(window);
    // An entry already queued shows that files handed over are added and do not replace the queue.
    w.appendToQueue({plain("one.wav")});
    QVERIFY(client->seesService());

    QProcess second;
    // What the child process prints appears in the test's own output, which helps when it fails.
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    // "three.wav" means a file in this folder for the second process only; passed on as typed, the
    // name would be looked up in this process's folder.
    second.setWorkingDirectory(dir.filePath("plain"));
    // A relative path: the running program gets it absolute.
    second.start(QStringLiteral(ONDAVOX_EXECUTABLE), {"three.wav"});
    // waitForFinished() would block this thread and its event loop, and the second process would
    // get no answer over the bus. qWaitFor() keeps the loop running.
    QVERIFY(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 30000));
    // An exit code means something only after a normal exit, so this check comes first.
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // Needs no waiting: the second process ends only after its file has been taken over.
    QCOMPARE(w.queuePaths(), (QStringList{plain("one.wav"), plain("three.wav")}));
    QCOMPARE(w.currentTrackPath(), plain("three.wav"));
    QTRY_COMPARE_WITH_TIMEOUT(w.playerStatus(), QString("Playing: three.wav"), 20000);

    // Without files a second start only brings the window forward.
    second.start(QStringLiteral(ONDAVOX_EXECUTABLE), QStringList());
    QVERIFY(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 30000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(w.queuePaths(), (QStringList{plain("one.wav"), plain("three.wav")}));
    // The test never calls show(), so it was a second start that brought the window up.
    QVERIFY(window.isVisible());
}

void MprisTest::urlsAreFullyEncoded() {
    MainWindow window;
    PlayerTestAccess w(window);
    QVERIFY(startPlaying(w, {spaced}));
    QTRY_COMPARE_WITH_TIMEOUT(client->metadata().value("xesam:title").toString(),
                              QString("First Light"), 20000);
    const QVariantMap metadata = client->metadata();
    for (const char* key : {"xesam:url", "mpris:artUrl"}) {
        const QString url = metadata.value(key).toString();
        // "%" is not looked for, since the escapes themselves contain it. The message names the
        // key that failed.
        QVERIFY2(!url.contains(' ') && !url.contains('#') && url.startsWith("file:///"), key);
        // Leaves the codes 33 to 126: printable ASCII without the space.
        for (const QChar c : url)
            QVERIFY2(c.unicode() > 32 && c.unicode() < 127, qPrintable(url));
        // Strict mode rejects a malformed URL, where the tolerant default would quietly repair it.
        QVERIFY(QUrl(url, QUrl::StrictMode).isValid());
    }
    QCOMPARE(metadata.value("xesam:url").toString(), urlOf(spaced));
    // urlOf() uses QUrl too, so the result is also held against a text written by hand: each space
    // is %20, U+00C8 is %C3%88, "#" is %23 and "%" is %25.
    QVERIFY(
        metadata.value("xesam:url").toString().endsWith("/01%20First%20Light%20%C3%88%23%25.mp3"));
    // The way back: a client that decodes the URL gets exactly the file's path.
    QCOMPARE(QUrl(metadata.value("xesam:url").toString()).toLocalFile(), spaced);
    QCOMPARE(metadata.value("mpris:artUrl").toString(), urlOf(spacedCover));
    QVERIFY(metadata.value("mpris:artUrl").toString().contains("/Cover%20Album/Front%20Cover.png"));
}

void MprisTest::nextAndPreviousKeepPausedAndStopped() {
    MainWindow window;
    PlayerTestAccess w(window);
    QVERIFY(startPlaying(w, {plain("one.wav"), plain("two.wav"), plain("three.wav")}));

    client->player("Pause");
    QTRY_COMPARE_WITH_TIMEOUT(client->playerProperty("PlaybackStatus").toString(),
                              QString("Paused"), 10000);
    // Drops the "Playing" that starting the queue announced, which would break the check for that
    // value below.
    client->changes.clear();
    client->player("Next");
    QTRY_COMPARE_WITH_TIMEOUT(w.playerStatus(), QString("Paused: two.wav"), 10000);
    QCOMPARE(w.currentTrackPath(), plain("two.wav"));
    // The new track is loaded in a player that is really paused; the label alone would not prove
    // that.
    QCOMPARE(w.player()->state(), QMediaPlayer::PausedState);
    QTRY_COMPARE_WITH_TIMEOUT(client->metadata().value("xesam:url").toString(),
                              urlOf(plain("two.wav")), 10000);
    QCOMPARE(client->playerProperty("PlaybackStatus").toString(), QString("Paused"));
    // The history would also hold a short "Playing" between the two tracks, which polling the
    // property could miss.
    QVERIFY(!client->announced("PlaybackStatus", "Playing"));
    client->player("Previous");
    QTRY_COMPARE_WITH_TIMEOUT(w.playerStatus(), QString("Paused: one.wav"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(client->metadata().value("xesam:url").toString(),
                              urlOf(plain("one.wav")), 10000);
    QCOMPARE(client->playerProperty("PlaybackStatus").toString(), QString("Paused"));

    client->player("Stop");
    QCOMPARE(client->playerProperty("PlaybackStatus").toString(), QString("Stopped"));
    // Emptied once the stop is visible, so that the count of status announcements at the end
    // covers only the two steps that follow.
    client->changes.clear();
    client->player("Next");
    QCOMPARE(w.currentTrackPath(), plain("two.wav"));
    QCOMPARE(w.playerStatus(), QString("Stopped: two.wav"));
    // While stopped, a step only chooses the current track; no player is made for it.
    QVERIFY(!w.player());
    // Announced once the new track's tags are read.
    QTRY_COMPARE_WITH_TIMEOUT(client->metadata().value("xesam:url").toString(),
                              urlOf(plain("two.wav")), 10000);
    QCOMPARE(client->playerProperty("PlaybackStatus").toString(), QString("Stopped"));
    client->player("Previous");
    QCOMPARE(w.currentTrackPath(), plain("one.wav"));
    QVERIFY(!w.player());
    // Reaching the first entry makes this false. Waiting for the signal also lets the steps'
    // announcements arrive before the next line counts none for the status.
    QTRY_VERIFY(client->announced("CanGoPrevious", false));
    QCOMPARE(countChanges(*client, "PlaybackStatus"), 0);

    // Play starts the track the steps made current.
    client->player("Play");
    QTRY_COMPARE_WITH_TIMEOUT(w.playerStatus(), QString("Playing: one.wav"), 10000);
}

void MprisTest::canGoNextAndPreviousAtTheEnds() {
    MainWindow window;
    PlayerTestAccess w(window);
    // With an empty queue there is nowhere to go in either direction.
    QCOMPARE(client->playerProperty("CanGoNext").toBool(), false);
    QCOMPARE(client->playerProperty("CanGoPrevious").toBool(), false);
    QVERIFY(startPlaying(w, {plain("one.wav"), plain("two.wav")}));
    // On the first of two tracks only Next leads on; on the second, below, it is the other way
    // round.
    QCOMPARE(client->playerProperty("CanGoNext").toBool(), true);
    QCOMPARE(client->playerProperty("CanGoPrevious").toBool(), false);
    // Offered nowhere, and nothing happens when called anyway.
    client->player("Previous");
    QCOMPARE(w.currentTrackPath(), plain("one.wav"));

    client->player("Next");
    QTRY_COMPARE_WITH_TIMEOUT(client->metadata().value("xesam:url").toString(),
                              urlOf(plain("two.wav")), 10000);
    QCOMPARE(client->playerProperty("CanGoNext").toBool(), false);
    QCOMPARE(client->playerProperty("CanGoPrevious").toBool(), true);
    QVERIFY(client->announced("CanGoNext", false));
    // Kept to compare the pointer: a Next that loaded the last track again would have made another
    // player.
    const QMediaPlayer* playing = w.player();
    client->player("Next");
    QCOMPARE(w.currentTrackPath(), plain("two.wav"));
    QCOMPARE(w.player(), playing);
    QCOMPARE(w.playerStatus(), QString("Playing: two.wav"));

    // With the queue repeating, both ends lead on.
    QVERIFY(client->setPlayerProperty("LoopStatus", "Playlist"));
    QTRY_VERIFY(client->announced("CanGoNext", true));
    QCOMPARE(client->playerProperty("CanGoNext").toBool(), true);
    // From the last entry Next wraps round to the first, where Previous is now offered as well.
    client->player("Next");
    QTRY_COMPARE_WITH_TIMEOUT(w.playerStatus(), QString("Playing: one.wav"), 10000);
    QCOMPARE(client->playerProperty("CanGoPrevious").toBool(), true);
}

void MprisTest::oneAnnouncementPerTrackChange_data() {
    QTest::addColumn<bool>("automatic");
    // The first row changes track by a call on the bus, the second lets the track play to its end.
    QTest::newRow("Next") << false;
    QTest::newRow("end of the track") << true;
}

void MprisTest::oneAnnouncementPerTrackChange() {
    QFETCH(bool, automatic);
    MainWindow window;
    PlayerTestAccess w(window);
    // From nothing to a playing track: its status and its whole metadata at once.
    w.appendToQueue({spaced, bare});
    w.playTrack(spaced);
    QTRY_VERIFY_WITH_TIMEOUT(client->announced("PlaybackStatus", "Playing"), 20000);
    // Half a second of playback gives a surplus announcement time to arrive before the exact
    // counts are taken.
    QTRY_VERIFY_WITH_TIMEOUT(w.player() && w.player()->position() >= 500, 20000);
    QCOMPARE(countChanges(*client, "Metadata"), 1);
    QCOMPARE(countChanges(*client, "PlaybackStatus"), 1);
    // The list has a first entry, since the counts above would have ended the test otherwise. The
    // loop then picks the one signal that carries the status.
    QVariantMap together = client->changes.first();
    for (const QVariantMap& change : client->changes) {
        if (change.contains("PlaybackStatus"))
            together = change;
    }
    QVERIFY(together.contains("Metadata"));
    QVariantMap metadata = qdbus_cast<QVariantMap>(together.value("Metadata"));
    QCOMPARE(metadata.value("xesam:title").toString(), QString("First Light"));
    QCOMPARE(metadata.value("mpris:artUrl").toString(), urlOf(spacedCover));
    // Title, picture and length all stand in the first announcement, so it cannot have gone out
    // before each of them was known.
    QVERIFY(metadata.contains("mpris:length"));

    client->changes.clear();
    // In the other row nothing is called: the three-second track runs out and the queue moves on
    // by itself.
    if (!automatic)
        client->player("Next");
    // The next track is well under way: anything it had to announce is out.
    QTRY_VERIFY_WITH_TIMEOUT(
        w.currentTrackPath() == bare && w.player() && w.player()->position() >= 500, 20000);
    QTRY_COMPARE(client->metadata().value("xesam:url").toString(), urlOf(bare));
    QCOMPARE(countChanges(*client, "Metadata"), 1);
    // The gap between two tracks must not look like a stop to a client.
    QVERIFY(!client->announced("PlaybackStatus", "Stopped"));
    for (const QVariantMap& change : client->changes) {
        if (!change.contains("Metadata"))
            continue;
        // Each announcement is read as it was sent, so a mix of the new URL with the old title or
        // artist would be caught even if corrected later.
        metadata = qdbus_cast<QVariantMap>(change.value("Metadata"));
        QCOMPARE(metadata.value("xesam:url").toString(), urlOf(bare));
        QCOMPARE(metadata.value("xesam:title").toString(), QString("Second"));
        QCOMPARE(metadata.value("xesam:artist").toStringList(), QStringList{"Other Artist"});
        QVERIFY(metadata.contains("mpris:length"));
        // No picture of the folder before.
        QVERIFY(!metadata.contains("mpris:artUrl"));
    }
}

void MprisTest::unopenedFilesAreReported() {
    // This file exists but is not a track, while "missing.mp3" is never made: one example for each
    // half of the message.
    QFile notes(dir.filePath("plain/notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("not music\n") > 0);
    // Closing writes the text out before the window and the child processes look at the file.
    notes.close();
    const QString two = "2 files not opened: missing, or not MP3/WAV";
    const QString one = "1 file not opened: missing, or not MP3/WAV";

    // The window, opening them itself: the status bar and the log.
    {
        MainWindow window;
        PlayerTestAccess w(window);
        // Both bad paths are counted in one message, and they do not keep the good one out of the
        // queue.
        window.openPaths({plain("missing.mp3"), plain("notes.txt"), plain("one.wav")});
        QCOMPARE(w.queuePaths(), QStringList{plain("one.wav")});
        QCOMPARE(w.statusMessage(), two);
        QVERIFY(w.log().join('\n').contains(two));
        window.openPaths({plain("missing.mp3")});
        QCOMPARE(w.statusMessage(), one);
    }

    // A first start (no bus, so no running instance to hand over to) says it
    // on its standard error; its progress lines come only when asked for.
    QProcess first;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points to a socket that does not exist, so the child finds no bus even though the test
    // itself has one.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus"));
    // Turns on the progress lines, one of which is the sign awaited below that the start has got
    // past its report.
    environment.insert("QT_LOGGING_RULES", "ondavox.mediacontrols.info=true");
    first.setProcessEnvironment(environment);
    first.setWorkingDirectory(dir.filePath("plain"));
    first.start(QStringLiteral(ONDAVOX_EXECUTABLE), {"missing.mp3", "notes.txt"});
    QVERIFY(first.waitForStarted(10000));
    QByteArray errors;
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Output may come in pieces, and each read takes away what has arrived, so the pieces
            // are collected. A child that ends early also ends the wait.
            errors += first.readAllStandardError();
            return errors.contains("No D-Bus session bus") ||
                   first.state() == QProcess::NotRunning;
        },
        30000));
    // A first start opens the program and stays, unlike a second one, so it has to be ended by
    // force below.
    QCOMPARE(first.state(), QProcess::Running);
    // The report must be the very first line, ahead of the progress lines.
    QVERIFY2(errors.startsWith((two + "\n").toUtf8()), errors.constData());
    first.kill();
    // Blocking is all right here: this child has no bus and needs no answer from this thread.
    QVERIFY(first.waitForFinished(10000));

    // A second start hands the rest over and says it too; the running
    // window says it as well.
    MainWindow window;
    PlayerTestAccess w(window);
    // The name must be taken before the next process starts, which would otherwise stay open as a
    // first instance and never end by itself.
    QVERIFY(client->seesService());
    QProcess second;
    second.setWorkingDirectory(dir.filePath("plain"));
    second.start(QStringLiteral(ONDAVOX_EXECUTABLE), {"missing.mp3", "notes.txt", "two.wav"});
    QVERIFY(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 30000));
    QCOMPARE(second.exitCode(), 0);
    // The whole of the error output is this one line; trimmed() takes off the line end.
    QCOMPARE(QString::fromLocal8Bit(second.readAllStandardError()).trimmed(), two);
    // Standard output stays empty, so the report cannot have gone there as well.
    QCOMPARE(QString::fromLocal8Bit(second.readAllStandardOutput()), QString());
    QCOMPARE(w.queuePaths(), QStringList{plain("two.wav")});
    QCOMPARE(w.statusMessage(), two);
    QVERIFY(w.log().join('\n').contains(two));
}

ONDAVOX_TEST_MAIN(MprisTest)
#include "tst_mpris.moc"
