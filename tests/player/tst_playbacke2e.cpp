// The controller with the real media player into the harness's null sink:
// tracks reach Playing, the queue advances at the end of each one, wraps with
// repeat and ends with "End of queue"; broken files stop at the error line;
// the watchdog; and what the sink's monitor received.

#include "playlist/core/queuesession.h"
#include "player/core/timeformat.h"
#include "playertestaccess.h"
#include "tests/support/testenvironment.h"

#include <QFile>
#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

namespace {

// Strips the timestamp by cutting each entry after its first double space, so that cases can
// compare whole messages. "2026-03-01T14:05:09.123  state=1 (Playing)" becomes "state=1
// (Playing)". Order and number of entries stay as they are, so an index into the result is also an
// index into the log.
QStringList messages(const QStringList& log) {
    QStringList out;
    for (const QString& entry : log)
        out << entry.mid(entry.indexOf(QStringLiteral("  ")) + 2);
    return out;
}

// Blocks until the program ends and accepts only a normal exit with code 0 within 30 s. A program
// that cannot be started makes waitForFinished() return false, so a missing tool shows up as a
// plain false here. The exit status is tested before the code because the code means nothing after
// a crash.
bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// The index of the first message at or after `from` that equals `text`, or -1.
int find(const QStringList& lines, const QString& text, int from = 0) {
    // The clamp lets a caller pass on the -1 of an earlier failed search. The line at `from` is
    // itself a candidate, so passing the previous hit back in finds events in log order.
    for (int i = qMax(0, from); i < lines.size(); ++i) {
        if (lines.at(i) == text)
            return i;
    }
    return -1;
}

// Works out the expected header line from the file on disk instead of calling the code under test.
// A file shorter than 16 bytes gives its real length, so a zero-byte file yields "first 0 bytes"
// and an empty dump. If the file cannot be opened the result is empty, which no header line
// equals.
QString headerLineOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray head = file.read(16);
    return QStringLiteral("File header (first %1 bytes, hex): %2")
        .arg(head.size())
        .arg(QString::fromLatin1(head.toHex(' ')));
}

// The leading newline puts the log on its own lines beneath the failure message of QVERIFY2.
QString dump(const QStringList& lines) {
    return QStringLiteral("\n") + lines.join(QLatin1Char('\n'));
}

} // namespace

// The audio files in `dir` are the only state the cases share: initTestCase() makes them once and
// the cases only read them. Qt Test calls init() before each case and each data row. Every case
// builds its own window as a local, so player, queue and log start afresh and are gone when the
// case returns.
class PlaybackEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void playsQueueToItsEnd();
    void repeatWrapsToFirstTrack();
    void playsMp3();
    void brokenFileStopsAtErrorLine_data();
    void brokenFileStopsAtErrorLine();
    void stopThenPlayRestartsAtZero();
    void seekSliderDragSeeksOnRelease();
    void grooveClickJumpsToTheClickedPosition();
    void volumeAndMuteApplyToEveryPlayer();
    void lateAdvanceOfReplacedPlayerIsIgnored();
    void watchdogReportsPlayerWithoutProgress();
    void watchdogIsSilentWhenPaused_data();
    void watchdogIsSilentWhenPaused();
    void soundReachesNullSink();

private:
    // Only joins the name to the directory and does not check that the file exists, so it serves
    // both to create files and to queue them.
    QString track(const QString& name) const { return dir.filePath(name); }
    // Removed with its contents when the test object is destroyed, by which time the windows,
    // being locals of the cases, are gone.
    QTemporaryDir dir;
};

// Creates every input the cases use. A failed check here makes Qt Test skip all the cases, so a
// missing encoder is reported once rather than as many playback errors.
void PlaybackEndToEndTest::initTestCase() {
    QVERIFY(dir.isValid());
    // Tracks of 0.4 s reach their natural end quickly, which keeps the cases that wait for an
    // advance short. With -n, sox reads no input and synthesises the tone.
    for (const char* name : {"one.wav", "two.wav", "three.wav"})
        QVERIFY(run(QStringLiteral("sox"), {"-n", "-r", "44100", "-c", "2", track(name), "synth",
                                            "0.4", "sine", "440", "vol", "0.5"}));
    // Four seconds leave room to pause, seek and compare positions before the track ends. The
    // level of 0.8 gives a peak of about 26000 on the 16-bit scale, far above the 1000 that
    // soundReachesNullSink() asks for.
    QVERIFY(run(QStringLiteral("sox"), {"-n", "-r", "44100", "-c", "2", track("long.wav"), "synth",
                                        "4", "sine", "330", "vol", "0.8"}));
    // Serves only as input for the MP3 encoder and is never queued.
    QVERIFY(run(QStringLiteral("sox"), {"-n", "-r", "44100", "-c", "2", track("source.wav"),
                                        "synth", "0.6", "sine", "550"}));
    QVERIFY(run(QStringLiteral("lame"), {"--quiet", track("source.wav"), track("tone.mp3")}));

    QFile garbage(track("garbage.mp3"));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    // Makes 60,000 bytes of plain text (30 bytes, 2000 times), so this file fails for its content
    // and not for being short.
    for (int i = 0; i < 2000; ++i)
        garbage.write("this is no MPEG audio at all. ");
    garbage.close();
    QFile mp3(track("tone.mp3"));
    QVERIFY(mp3.open(QIODevice::ReadOnly));
    QFile truncated(track("truncated.mp3"));
    QVERIFY(truncated.open(QIODevice::WriteOnly));
    // Keeps the genuine first 300 bytes of the MP3: the file starts like a valid one but breaks
    // off almost at once.
    truncated.write(mp3.read(300));
    truncated.close();
    QFile empty(track("empty.wav"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
}

void PlaybackEndToEndTest::init() {
    // The queue is saved while a window runs: no case restores another's.
    QSettings().clear();
    QFile::remove(queueSessionPath());
}

// Starts the first of three tracks and lets the queue run by itself. The final state is checked
// first, then the log is walked with an index that only moves forward, so the events must appear
// in queue order and not merely exist.
void PlaybackEndToEndTest::playsQueueToItsEnd() {
    MainWindow window;
    PlayerTestAccess w(window);
    const QStringList tracks{track("one.wav"), track("two.wav"), track("three.wav")};
    w.appendToQueue(tracks);
    w.playTrack(tracks[0]);
    // There is no wait before this check: playTrack() must have created the player by the time it
    // returns.
    QVERIFY(w.player());
    QVERIFY(
        QTest::qWaitFor([&] { return w.playerStatus() == QLatin1String("End of queue"); }, 20000));
    // After the last natural end nothing is current any more: no player, no path, no selected row.
    // The entries themselves stay, so the header still counts 3 tracks but has no "Current" part.
    QVERIFY(!w.player());
    QVERIFY(w.currentTrackPath().isEmpty());
    QCOMPARE(w.queueList()->currentRow(), -1);
    QCOMPARE(w.queueInfo()->text(), QStringLiteral("3 tracks"));

    // Each track in turn: opened, its header, playing, its natural end.
    const QStringList lines = messages(w.log());
    int at = 0;
    for (const QString& path : tracks) {
        const QFileInfo info(path);
        // The search resumes at the previous track's end event, so an OPEN record logged before
        // that end is not found.
        at = find(lines,
                  QStringLiteral("--- OPEN %1 | size=%2 bytes | isFile=1 | readable=1")
                      .arg(QDir::toNativeSeparators(path))
                      .arg(info.size()),
                  at);
        QVERIFY2(at >= 0, qPrintable(dump(lines)));
        // The header dump must be the very next message after the OPEN record, with nothing logged
        // between them.
        QCOMPARE(lines.at(at + 1), headerLineOf(path));
        // The four bytes are the ASCII letters RIFF, with which a WAV file begins.
        QVERIFY(lines.at(at + 1).startsWith(
            QStringLiteral("File header (first 16 bytes, hex): 52 49 46 46 ")));
        at = find(lines, QStringLiteral("state=1 (Playing)"), at);
        QVERIFY2(at >= 0, qPrintable(dump(lines)));
        at = find(lines, QStringLiteral("mediaStatus=7 (EndOfMedia)"), at);
        QVERIFY2(at >= 0, qPrintable(dump(lines)));
    }
    QVERIFY(find(lines, QStringLiteral("--- OPEN"), at) < 0);
    QVERIFY2(!lines.join('\n').contains(QStringLiteral("FAIL")), qPrintable(dump(lines)));
}

// Playback starts on the last entry, so one natural end is enough to force the wrap: row 1 plus 1
// is past the end of two entries and becomes row 0.
void PlaybackEndToEndTest::repeatWrapsToFirstTrack() {
    MainWindow window;
    PlayerTestAccess w(window);
    const QStringList tracks{track("one.wav"), track("two.wav")};
    w.appendToQueue(tracks);
    w.repeatBox()->setChecked(true);
    w.playTrack(tracks[1]);
    QVERIFY(QTest::qWaitFor([&] { return w.currentTrackPath() == tracks[0]; }, 10000));
    // The current path alone would already change when the track is opened; the status line shows
    // that it really started.
    QVERIFY(QTest::qWaitFor([&] { return w.playerStatus() == QLatin1String("Playing: one.wav"); },
                            10000));
    // With repeat on, the two short tracks would go round without end, so playback is stopped
    // before the log is read.
    w.stopPlayback(true);
    const QStringList lines = messages(w.log());
    const int end = find(lines, QStringLiteral("mediaStatus=7 (EndOfMedia)"));
    QVERIFY2(end >= 0, qPrintable(dump(lines)));
    // A missing record gives -1, which fails the comparison with `end` as well, so one check
    // covers both absence and wrong order.
    QVERIFY(find(lines,
                 QStringLiteral("--- OPEN %1 | size=%2 bytes | isFile=1 | readable=1")
                     .arg(QDir::toNativeSeparators(tracks[0]))
                     .arg(QFileInfo(tracks[0]).size()),
                 end) > end);
}

void PlaybackEndToEndTest::playsMp3() {
    MainWindow window;
    PlayerTestAccess w(window);
    w.appendToQueue({track("tone.mp3")});
    w.playTrack(track("tone.mp3"));
    QVERIFY(QTest::qWaitFor([&] { return w.playerStatus() == QLatin1String("Playing: tone.mp3"); },
                            10000));
    // The button offers the opposite of the present state, so "Pause" goes with a playing track.
    QCOMPARE(w.playPauseButton()->text(), QStringLiteral("Pause"));
    QVERIFY(w.stopButton()->isEnabled());
    QVERIFY(
        QTest::qWaitFor([&] { return w.playerStatus() == QLatin1String("End of queue"); }, 10000));
    const QStringList lines = messages(w.log());
    // Message 0 is the OPEN record, so the dump is message 1. The bytes ff fb are an MPEG frame
    // sync: the encoded file starts directly with audio and not with a tag.
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("File header (first 16 bytes, hex): ff fb")),
             qPrintable(dump(lines)));
    QVERIFY(find(lines, QStringLiteral("mediaStatus=7 (EndOfMedia)")) > 0);
    // Only the form is checked, because encoder padding makes the MP3's length differ from the 0.6
    // s of its source.
    QVERIFY(lines.filter(QRegularExpression(QStringLiteral("^duration=\\d+ ms$"))).size() > 0);
}

void PlaybackEndToEndTest::brokenFileStopsAtErrorLine_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("garbage mp3") << "garbage.mp3";
    QTest::newRow("truncated mp3") << "truncated.mp3";
    QTest::newRow("zero-byte wav") << "empty.wav";
}

// Runs once for each broken file. A playable track is queued behind it: if the controller skipped
// ahead on an error, one.wav would become current and a second OPEN record would appear.
void PlaybackEndToEndTest::brokenFileStopsAtErrorLine() {
    QFETCH(QString, name);
    MainWindow window;
    PlayerTestAccess w(window);
    const QString broken = track(name);
    w.appendToQueue({broken, track("one.wav")});
    w.playTrack(broken);
    QVERIFY(QTest::qWaitFor(
        [&] { return w.playerStatus().startsWith(QLatin1String("Playback error: ")); }, 10000));
    // Give a wrongly posted advance the chance to happen.
    QTest::qWait(500);
    const QStringList lines = messages(w.log());
    // The player is gone but the broken track remains current at 1 / 2. That gives Next a position
    // to continue from, as the error line suggests.
    QVERIFY(!w.player());
    QCOMPARE(w.currentTrackPath(), broken);
    QCOMPARE(w.queueInfo()->text(), QStringLiteral("2 tracks  |  Current 1 / 2"));
    QCOMPARE(lines.filter(QStringLiteral("--- OPEN")).size(), 1);

    QCOMPARE(lines.at(0), QStringLiteral("--- OPEN %1 | size=%2 bytes | isFile=1 | readable=1")
                              .arg(QDir::toNativeSeparators(broken))
                              .arg(QFileInfo(broken).size()));
    QCOMPARE(lines.at(1), headerLineOf(broken));
    // Pins the literal text for the zero-byte file. The comparison above uses a string built in
    // this test, which could share a mistake about empty input.
    if (name == QLatin1String("empty.wav"))
        QCOMPARE(lines.at(1), QStringLiteral("File header (first 0 bytes, hex): "));

    // One failure, after the event that caused it, with the message of the error line.
    const QStringList failures = lines.filter(QRegularExpression(QStringLiteral("^FAIL: ")));
    // The back end may report the same problem both as an error and as a media status, yet only
    // one FAIL entry may result.
    QVERIFY2(failures.size() == 1, qPrintable(dump(lines)));
    // Drops the six characters of "FAIL: ".
    const QString message = failures.first().mid(6);
    const int failAt = lines.indexOf(failures.first());
    if (message.startsWith(QLatin1String("InvalidMedia; ")))
        QVERIFY(find(lines, QStringLiteral("mediaStatus=8 (InvalidMedia)")) < failAt);
    else
        QVERIFY(find(lines, message) < failAt);
    // The message needs a nonzero error number, its name and some text after the colon, so a
    // failure without a description does not pass.
    QVERIFY2(
        QRegularExpression(QStringLiteral("^(InvalidMedia; )?Qt error=[1-9]\\d* \\(\\w+\\): .+$"))
            .match(message)
            .hasMatch(),
        qPrintable(dump(lines)));
    // The line ends in its own period: one that ends the back end's text is
    // dropped there, and only there; the log keeps the text as it came.
    const QString shown = message.endsWith(QLatin1Char('.')) ? message.chopped(1) : message;
    // For a text such as "Not found." the line must read "Not found. Use Next to continue." with a
    // single period.
    QCOMPARE(w.playerStatus(),
             QStringLiteral("Playback error: %1 - %2. Use Next to continue.").arg(name, shown));
    QVERIFY2(!w.playerStatus().contains(QStringLiteral("..")), qPrintable(w.playerStatus()));
}

// Plays past 1500 ms before stopping so that a restart can be told from a resume: the new position
// must be above 0 but below 1000.
void PlaybackEndToEndTest::stopThenPlayRestartsAtZero() {
    MainWindow window;
    PlayerTestAccess w(window);
    w.appendToQueue({track("long.wav")});
    w.playTrack(track("long.wav"));
    QVERIFY(QTest::qWaitFor([&] { return w.player() && w.player()->position() > 1500; }, 8000));
    w.stopButton()->click();
    // Stop discards the player at once but keeps the current track, which is what the Play button
    // then starts again. The time display falls back to zero for both position and length.
    QVERIFY(!w.player());
    QCOMPARE(w.playerStatus(), QStringLiteral("Stopped: long.wav"));
    QCOMPARE(w.currentTrackPath(), track("long.wav"));
    QCOMPARE(w.timeDisplay()->text(), QStringLiteral("00:00 / 00:00"));
    QVERIFY(!w.stopButton()->isEnabled());

    w.playPauseButton()->click();
    QVERIFY(w.player());
    QVERIFY(w.timeDisplay()->text().startsWith(QStringLiteral("00:00 / ")));
    // `w.player()` is read afresh on each poll, since Stop removed the earlier player and Play
    // created a new one.
    QVERIFY(QTest::qWaitFor([&] { return w.player() && w.player()->position() > 0; }, 8000));
    QVERIFY(w.player()->position() < 1000);
    w.stopPlayback(true);
}

// Drives the slider through its own API, without mouse events. The slider's full scale is 10000,
// so 7500 stands for three quarters of the track, about 3000 of 4000 ms.
void PlaybackEndToEndTest::seekSliderDragSeeksOnRelease() {
    MainWindow window;
    PlayerTestAccess w(window);
    w.appendToQueue({track("long.wav")});
    w.playTrack(track("long.wav"));
    // The slider becomes enabled only some time after playTrack(); the duration is read after
    // that.
    QVERIFY(QTest::qWaitFor([&] { return w.seekSlider()->isEnabled(); }, 8000));
    QMediaPlayer* player = w.player();
    QVERIFY(player->duration() > 3900);
    // Pausing holds the position still. Otherwise playback alone would move it by about 300 ms
    // during the wait below and break the 100 ms tolerance.
    player->pause();
    QVERIFY(QTest::qWaitFor([&] { return player->state() == QMediaPlayer::PausedState; }, 3000));
    const qint64 before = player->position();

    // Dragging shows the target and does not seek.
    QSlider* slider = w.seekSlider();
    slider->setSliderDown(true);
    slider->setValue(7500);
    QCOMPARE(w.timeDisplay()->text(), formatTime(player->duration() * 3 / 4) +
                                          QStringLiteral(" / ") + formatTime(player->duration()));
    // Runs the event loop so that a seek issued by mistake, or a position update that moves the
    // handle, has time to show.
    QTest::qWait(300);
    QVERIFY(qAbs(player->position() - before) < 100);
    QCOMPARE(slider->value(), 7500);

    // Releasing seeks once, to the released position.
    slider->setSliderDown(false);
    QVERIFY(QTest::qWaitFor(
        [&] { return qAbs(player->position() - player->duration() * 3 / 4) < 150; }, 3000));

    // A click on the groove seeks at once.
    slider->setValue(2500);
    // The same setValue() call as before, but now the handle is not held down, so it counts as a
    // jump. The target is a quarter, about 1000 ms.
    QVERIFY(QTest::qWaitFor([&] { return qAbs(player->position() - player->duration() / 4) < 150; },
                            3000));
    // Seeking must work on the existing player and not replace it.
    QCOMPARE(w.player(), player);

    // Positions outside the track pin the slider to its ends, however far out.
    player->pause();
    QVERIFY(QTest::qWaitFor([&] { return player->state() == QMediaPlayer::PausedState; }, 3000));
    // 2^40 does not fit into an int. Its low 32 bits are zero, so narrowing before clamping would
    // put the handle at the start instead of the end.
    w.updatePosition(qint64(1) << 40);
    QCOMPARE(slider->value(), slider->maximum());
    w.updatePosition(-(qint64(1) << 40));
    QCOMPARE(slider->value(), 0);
    w.stopPlayback(true);
}

void PlaybackEndToEndTest::grooveClickJumpsToTheClickedPosition() {
    MainWindow window;
    // The window must be shown and exposed so that the slider has its real size; the click
    // position is computed from it.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PlayerTestAccess w(window);
    w.appendToQueue({track("long.wav")});
    w.playTrack(track("long.wav"));
    QSlider* slider = w.seekSlider();
    QVERIFY(QTest::qWaitFor([&] { return slider->isEnabled(); }, 8000));
    QMediaPlayer* player = w.player();
    player->pause();
    QVERIFY(QTest::qWaitFor([&] { return player->state() == QMediaPlayer::PausedState; }, 3000));
    const qint64 duration = player->duration();
    // The tolerance of a twentieth is 200 ms for a track of 4000 ms. The ranges around 0.9 (3600
    // ms) and 0.8 (3200 ms) therefore do not overlap, and the page step cannot pass on the
    // position left by the click.
    const auto near = [&](double fraction) {
        return qAbs(player->position() - qint64(duration * fraction)) < duration / 20;
    };

    // A click at 90 % of the groove's width seeks to about 90 % of the track.
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier,
                      QPoint(slider->width() * 9 / 10, slider->height() / 2));
    QVERIFY2(QTest::qWaitFor([&] { return near(0.9); }, 3000),
             qPrintable(QString::number(player->position())));
    QVERIFY(qAbs(slider->value() - 9000) < 200);

    // A page key steps a tenth of the track, an arrow key a hundredth.
    QTest::keyClick(slider, Qt::Key_PageDown);
    // The page step takes 1000 off the slider's 10000, from about 9000 to about 8000.
    QVERIFY(QTest::qWaitFor([&] { return near(0.8); }, 3000));
    // The click need not land on exactly 9000, so the arrow step is measured from the value
    // actually reached.
    const int value = slider->value();
    QTest::keyClick(slider, Qt::Key_Left);
    QCOMPARE(slider->value(), value - 100);
    QCOMPARE(w.player(), player);
    w.stopPlayback(true);
}

// Volume and mute are set while no player exists, so the first player has to take them over from
// the controls when it is created.
void PlaybackEndToEndTest::volumeAndMuteApplyToEveryPlayer() {
    MainWindow window;
    PlayerTestAccess w(window);
    w.appendToQueue({track("long.wav"), track("one.wav")});
    w.volumeSlider()->setValue(30);
    w.muteButton()->click();
    w.playTrack(track("long.wav"));
    QCOMPARE(w.player()->volume(), 30);
    QVERIFY(w.player()->isMuted());

    // Volume and mute are independent: moving the slider to 0 and back must not change the mute
    // state, and unmuting at 0 must not raise the volume.
    w.volumeSlider()->setValue(0);
    QCOMPARE(w.player()->volume(), 0);
    w.muteButton()->click();
    QVERIFY(!w.player()->isMuted());
    QCOMPARE(w.player()->volume(), 0);
    w.volumeSlider()->setValue(55);
    QCOMPARE(w.player()->volume(), 55);
    QVERIFY(!w.player()->isMuted());

    // Next replaces the player. The new one must get the latest values, 55 and muted, not those
    // the first player was created with.
    w.muteButton()->click();
    w.nextButton()->click();
    QCOMPARE(w.currentTrackPath(), track("one.wav"));
    QCOMPARE(w.player()->volume(), 55);
    QVERIFY(w.player()->isMuted());
    w.stopPlayback(true);
}

// Replaces the player from inside its own end-of-media signal. The queue has an entry after the
// finished track and one after the chosen track, so a late advance would be visible whichever of
// the two it started from.
void PlaybackEndToEndTest::lateAdvanceOfReplacedPlayerIsIgnored() {
    MainWindow window;
    PlayerTestAccess w(window);
    const QStringList tracks{track("one.wav"), track("two.wav"), track("long.wav"),
                             track("three.wav")};
    w.appendToQueue(tracks);
    w.playTrack(tracks[0]);
    // Right at the end of the short track, before the posted advance runs, the
    // user picks another track.
    bool picked = false;
    // Connected after playTrack() has returned. Qt calls slots in connection order, so handlers
    // connected to this signal during playTrack() have already run when the user's choice arrives.
    QObject::connect(w.player(), &QMediaPlayer::mediaStatusChanged, &window,
                     [&](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::EndOfMedia && !picked) {
                             picked = true;
                             w.playTrack(tracks[2]);
                         }
                     });
    QVERIFY(QTest::qWaitFor([&] { return picked; }, 8000));
    // Gives the posted advance time to run; long.wav lasts 4 s and cannot end by itself meanwhile.
    QTest::qWait(500);
    QCOMPARE(w.currentTrackPath(), tracks[2]);
    // Exactly two tracks were opened: one.wav and the one picked.
    QCOMPARE(messages(w.log()).filter(QStringLiteral("--- OPEN")).size(), 2);
    w.stopPlayback(true);
}

void PlaybackEndToEndTest::watchdogReportsPlayerWithoutProgress() {
    MainWindow window;
    PlayerTestAccess w(window);
    // A zero delay lets the watchdog fire before the player has had time to move.
    w.setWatchdogMs(0);
    w.appendToQueue({track("long.wav")});
    w.playTrack(track("long.wav"));
    QMediaPlayer* player = w.player();
    QVERIFY(QTest::qWaitFor(
        [&] { return !messages(w.log()).filter(QStringLiteral("No playback progress")).isEmpty(); },
        3000));
    const QStringList found = messages(w.log()).filter(QStringLiteral("No playback progress"));
    // The watchdog reports once for a player and does not repeat itself.
    QCOMPARE(found.size(), 1);
    // State, status and duration depend on how far loading had come, so they are left open. The
    // error is fixed at 0 with no text after the colon. The line says 15 s whatever delay was set
    // here.
    QVERIFY2(
        QRegularExpression(
            QStringLiteral("^No playback progress after 15 s: state=[0-2] status=\\d \\(\\w+\\) "
                           "duration=-?\\d+ ms error=0 \\(NoError\\): $"))
            .match(found.first())
            .hasMatch(),
        qPrintable(found.first()));
    QCOMPARE(w.statusMessage(),
             QStringLiteral("No playback progress; see Playback log. The decoder has not been "
                            "stopped."));
    // The player is left alone and may still start.
    QCOMPARE(w.player(), player);
    QVERIFY(QTest::qWaitFor([&] { return w.player() && w.player()->position() > 0; }, 8000));
    w.stopPlayback(true);
}

// The second row replaces the player while the first one's watchdog is pending. That earlier timer
// must not produce a report either.
void PlaybackEndToEndTest::watchdogIsSilentWhenPaused_data() {
    QTest::addColumn<bool>("replaced");
    QTest::newRow("paused at once") << false;
    QTest::newRow("replaced, then paused") << true;
}

void PlaybackEndToEndTest::watchdogIsSilentWhenPaused() {
    QFETCH(bool, replaced);
    MainWindow window;
    PlayerTestAccess w(window);
    // The wait of 900 ms below spans this delay three times.
    w.setWatchdogMs(300);
    w.appendToQueue({track("long.wav"), track("one.wav")});
    w.playTrack(track("long.wav"));
    if (replaced)
        w.playTrack(track("one.wav"));
    // Follows playTrack() without returning to the event loop, so the pause arrives before the
    // player can progress.
    w.togglePlayPause();
    QTest::qWait(900);
    QVERIFY(w.player());
    QCOMPARE(w.player()->state(), QMediaPlayer::PausedState);
    // It never progressed, so only the pause keeps the watchdog quiet.
    QCOMPARE(w.player()->position(), qint64(0));
    const QStringList lines = messages(w.log());
    QVERIFY2(lines.filter(QStringLiteral("No playback progress")).isEmpty(),
             qPrintable(dump(lines)));
    QVERIFY(w.playerStatus().startsWith(QStringLiteral("Paused: ")));
    w.stopPlayback(true);
}

// Records the monitor of the harness's sink while a track plays and waits for a peak that silence
// cannot produce.
void PlaybackEndToEndTest::soundReachesNullSink() {
    // The harness passes the sink's name through the environment; outside it the case fails with a
    // clear message.
    const QByteArray sink = qgetenv("ONDAVOX_TEST_SINK");
    QVERIFY2(!sink.isEmpty(), "run inside the test harness");
    QProcess recorder;
    // The recorder is running before playback begins, so the start of the sound is not missed.
    recorder.start(QStringLiteral("parec"),
                   {QStringLiteral("-d"), QString::fromLocal8Bit(sink) + QStringLiteral(".monitor"),
                    QStringLiteral("--format=s16le"), QStringLiteral("--rate=48000"),
                    QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=20")});
    QVERIFY(recorder.waitForStarted(5000));

    MainWindow window;
    PlayerTestAccess w(window);
    // At full volume the recorded peak depends only on the track's level.
    w.volumeSlider()->setValue(100);
    w.appendToQueue({track("long.wav")});
    w.playTrack(track("long.wav"));

    // The sink can take about 2 s to deliver its first data after a cold start.
    int peak = 0;
    QByteArray pending;
    QVERIFY(QTest::qWaitFor(
        [&] {
            pending += recorder.readAllStandardOutput();
            // A read can end in the middle of a 16-bit sample. From 4801 bytes, 2400 samples are
            // examined and 4800 bytes removed; the odd byte waits for the next read, which keeps
            // later samples aligned.
            const int samples = pending.size() / 2;
            const auto* data = reinterpret_cast<const qint16*>(pending.constData());
            // Each sample is widened to int before taking its absolute value, because -32768 has
            // no positive counterpart in 16 bits.
            for (int i = 0; i < samples; ++i)
                peak = qMax(peak, qAbs(int(data[i])));
            pending.remove(0, samples * 2);
            return peak > 1000;
        },
        6000));
    // The recorder would run on by itself, so it is killed and then waited for before its QProcess
    // is destroyed.
    recorder.kill();
    recorder.waitForFinished(3000);
    w.stopPlayback(true);
}

ONDAVOX_TEST_MAIN(PlaybackEndToEndTest)
#include "tst_playbacke2e.moc"
