// The playback controller without sound: settings, the failure path of files
// that cannot be played, moving through the queue, Stop, and the diagnostics
// dialog. Real playback is in tst_playbacke2e.

#include "playlist/core/queuesession.h"
#include "player/core/playbacklog.h"
#include "player/playbacklogdialog.h"
#include "playertestaccess.h"
#include "tests/support/testenvironment.h"

#include <QFile>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>

namespace {

// Log entries without their timestamps, which are checked once on their own.
QStringList messages(const QStringList& log) {
    // The pattern is anchored at the start and covers a 23-character stamp plus the two spaces
    // after it, so exactly 25 characters are cut off. A stamp-like text later in an entry stays.
    // Being static, it is compiled once.
    static const QRegularExpression stamp(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  "));
    QStringList out;
    for (const QString& entry : log) {
        const QRegularExpressionMatch match = stamp.match(entry);
        // An entry without a valid stamp gets a leading "?", so it cannot equal an expected
        // message and the comparison fails instead of passing unnoticed.
        out << (match.hasMatch() ? entry.mid(match.capturedLength()) : QStringLiteral("?") + entry);
    }
    return out;
}

// Only builds paths and creates nothing, so opening one of them fails. The number in the name
// equals the queue row: a count of 3 gives "0 missing.mp3" to "2 missing.mp3".
QStringList missingTracks(const QTemporaryDir& dir, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << dir.filePath(QStringLiteral("%1 missing.mp3").arg(i));
    return out;
}

// Runs `inspect` on the next modal widget, then closes it.
void onNextModal(std::function<void(QWidget*)> inspect) {
    // A modal dialog blocks the call that opens it, so this has to be called before that call. The
    // zero timer then fires inside the dialog's own event loop.
    QTimer::singleShot(0, [inspect] {
        QWidget* modal = QApplication::activeModalWidget();
        // No modal widget is up yet, so the check queues itself again for the next pass of the
        // event loop. The callers capture locals by reference, so the dialog has to appear before
        // the test function returns.
        if (!modal) {
            onNextModal(inspect);
            return;
        }
        // Inspection comes before closing because texts and scroll positions are read from the
        // dialog while it is shown. Closing it ends its event loop and lets the blocked caller go
        // on.
        inspect(modal);
        modal->close();
    });
}

} // namespace

class PlaybackControllerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void settingsAreClampedOnLoad_data();
    void settingsAreClampedOnLoad();
    void unplayableFileReachesErrorLine_data();
    void unplayableFileReachesErrorLine();
    void playsOnlyQueuedPaths();
    void stepsThroughQueue_data();
    void stepsThroughQueue();
    void stepOnEmptyQueueResets();
    void playButtonChoosesRow_data();
    void playButtonChoosesRow();
    void stopKeepsCurrentTrack();
    void muteButtonFollowsState();
    void dialogShowsHeaderAndNewestEntries();
    void dialogOpensAtTheNewestEntriesScrolledLeft();
    void copyAllOfEmptyLogCopiesHeaderLine();
    void failedSaveShowsSystemReason();
    void copyAndSaveKeepTheLogExactly();
};

// Qt Test calls this before each test function and again before each data row, so rows do not see
// each other's settings either.
void PlaybackControllerTest::init() {
    // The queue is saved while a window runs: no case restores another's.
    QSettings().clear();
    QFile::remove(queueSessionPath());
}

void PlaybackControllerTest::settingsAreClampedOnLoad_data() {
    QTest::addColumn<QVariant>("volume");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<int>("expectedVolume");
    QTest::addColumn<QString>("muteText");
    // An invalid QVariant means that the volume key is never written, so this row checks the
    // built-in default of 70.
    QTest::newRow("defaults") << QVariant() << false << 70 << "Mute";
    // Values outside 0 to 100 end at the nearer limit: 250 becomes 100, and -5 in the next row
    // becomes 0.
    QTest::newRow("250") << QVariant(250) << false << 100 << "Mute";
    QTest::newRow("-5") << QVariant(-5) << true << 0 << "Unmute";
    QTest::newRow("33") << QVariant(33) << true << 33 << "Unmute";
}

void PlaybackControllerTest::settingsAreClampedOnLoad() {
    QFETCH(QVariant, volume);
    QFETCH(bool, muted);
    QFETCH(int, expectedVolume);
    QFETCH(QString, muteText);
    {
        // The values must be stored before the window is constructed, because the checks look at
        // its state straight after construction.
        QSettings settings;
        if (volume.isValid())
            settings.setValue(QStringLiteral("player/volume"), volume);
        // For unmuted rows the key stays absent, so they also check that a missing key means not
        // muted.
        if (muted)
            settings.setValue(QStringLiteral("player/muted"), true);
    }
    MainWindow window;
    PlayerTestAccess w(window);
    QCOMPARE(w.volumeSlider()->value(), expectedVolume);
    QCOMPARE(w.volumeLabel()->text(), QStringLiteral("%1%").arg(expectedVolume));
    // Muting is separate from the volume: in the row with 33 the slider and label stay at 33 while
    // the mute button is checked.
    QCOMPARE(w.muted(), muted);
    QCOMPARE(w.muteButton()->isChecked(), muted);
    QCOMPARE(w.muteButton()->text(), muteText);
    QCOMPARE(w.playerStatus(), QStringLiteral("Ready - choose a track or album"));
    QCOMPARE(w.timeDisplay()->text(), QStringLiteral("00:00 / 00:00"));
}

void PlaybackControllerTest::unplayableFileReachesErrorLine_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("never existed") << "missing";
    QTest::newRow("percent signs in the name") << "percent";
    QTest::newRow("deleted after queueing") << "deleted";
    QTest::newRow("a folder") << "folder";
}

void PlaybackControllerTest::unplayableFileReachesErrorLine() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    // The name holds "%2" and "%1", which QString::arg would take for place markers if the message
    // were built by chained calls.
    QString path = dir.filePath(kind == "percent" ? QStringLiteral("100%2 mix %1.mp3")
                                                  : QStringLiteral("gone.mp3"));
    if (kind == "deleted") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("ID3");
        file.close();
    } else if (kind == "folder") {
        path = dir.filePath(QStringLiteral("Album.mp3"));
        // The folder carries an .mp3 name, so the name alone does not tell it from a track.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Album.mp3")));
    }
    const QString next = dir.filePath(QStringLiteral("next.mp3"));
    MainWindow window;
    PlayerTestAccess w(window);
    w.appendToQueue({path, next});
    // The file is removed only after it was queued, so playback meets a queue entry whose file has
    // gone.
    if (kind == "deleted")
        QVERIFY(QFile::remove(path));

    w.playTrack(path);
    // The path as the user's system writes it.
    const QString message =
        QStringLiteral("File missing or unreadable: ") + QDir::toNativeSeparators(path);
    // Both values go into a single arg call, which replaces the markers in one pass. With chained
    // calls the second would replace the "%1" inside the file name.
    QCOMPARE(w.playerStatus(), QStringLiteral("Playback error: %1 - %2. Use Next to continue.")
                                   .arg(QFileInfo(path).fileName(), message));
    QStringList expected{
        QStringLiteral("--- OPEN %1 | size=0 bytes | isFile=0 | readable=%2")
            .arg(QDir::toNativeSeparators(path), QString::number(kind == "folder" ? 1 : 0))};
    // The reason is system text, so it is obtained for the same path and open mode instead of
    // being written out here.
    expected << QStringLiteral("QFile open error: ") +
                    ondavox::test::fileOpenError(path, QIODevice::ReadOnly);
    expected << QStringLiteral("FAIL: ") + message;
    // The size reported for a folder depends on the file system, so the first expected entry takes
    // it from QFileInfo instead of 0.
    if (kind == "folder")
        expected[0].replace(QStringLiteral("size=0"),
                            QStringLiteral("size=%1").arg(QFileInfo(path).size()));
    // The whole list is compared, which fixes the number and order of the entries: OPEN, the open
    // error, then FAIL.
    QCOMPARE(messages(w.log()), expected);

    // The track stays current and nothing moves on by itself.
    QTest::qWait(100);
    QVERIFY(!w.player());
    QCOMPARE(w.currentTrackPath(), path);
    // The failed track is row 0 of two, shown counting from one as "1 / 2". A row follows it, so
    // Next stays enabled.
    QCOMPARE(w.queueInfo()->text(), QStringLiteral("2 tracks  |  Current 1 / 2"));
    QVERIFY(!w.stopButton()->isEnabled());
    QVERIFY(!w.seekSlider()->isEnabled());
    QVERIFY(w.nextButton()->isEnabled());
}

void PlaybackControllerTest::playsOnlyQueuedPaths() {
    QTemporaryDir dir;
    MainWindow window;
    PlayerTestAccess w(window);
    // The path was never queued. The empty log shows that the call is refused before even the OPEN
    // entry is written.
    w.playTrack(dir.filePath(QStringLiteral("not queued.mp3")));
    QVERIFY(w.log().isEmpty());
    QVERIFY(w.currentTrackPath().isEmpty());
    QCOMPARE(w.playerStatus(), QStringLiteral("Ready - choose a track or album"));
}

void PlaybackControllerTest::stepsThroughQueue_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("delta");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<int>("expected"); // -1: no current track afterwards

    QTest::newRow("next from the middle") << 1 << 1 << false << false << 2;
    QTest::newRow("previous from the middle") << 1 << -1 << false << false << 0;
    QTest::newRow("next with no current plays the first") << -1 << 1 << false << false << 0;
    // Without a current track a step back starts from the end: with three tracks it lands on row
    // 2.
    QTest::newRow("previous with no current plays the last") << -1 << -1 << false << false << 2;
    QTest::newRow("next on the last is ignored") << 2 << 1 << false << false << 2;
    QTest::newRow("previous on the first is ignored") << 0 << -1 << false << false << 0;
    QTest::newRow("next on the last wraps with repeat") << 2 << 1 << true << false << 0;
    QTest::newRow("previous on the first wraps with repeat") << 0 << -1 << true << false << 2;
    QTest::newRow("end of the last wraps with repeat") << 2 << 1 << true << true << 0;
    // The automatic flag makes the difference on the last row without repeat. A manual step from
    // row 2 is ignored, while an automatic one clears the current track and ends the queue.
    QTest::newRow("end of the last ends the queue") << 2 << 1 << false << true << -1;
}

void PlaybackControllerTest::stepsThroughQueue() {
    QFETCH(int, current);
    QFETCH(int, delta);
    QFETCH(bool, repeat);
    QFETCH(bool, automatic);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QStringList tracks = missingTracks(dir, 3);
    MainWindow window;
    PlayerTestAccess w(window);
    w.appendToQueue(tracks);
    w.repeatBox()->setChecked(repeat);
    // Playing a missing file fails but leaves it current, which is all the setup needs. With -1
    // nothing is played and no track is current.
    if (current >= 0)
        w.playTrack(tracks[current]);
    const QString statusBefore = w.playerStatus();
    // The setup may already have logged entries. The size taken here is the index of the first
    // entry that the step itself writes.
    const int logBefore = w.log().size();

    w.stepQueue(delta, automatic);
    if (expected < 0) {
        QVERIFY(w.currentTrackPath().isEmpty());
        QCOMPARE(w.queueList()->currentRow(), -1);
        QCOMPARE(w.playerStatus(), QStringLiteral("End of queue"));
        QCOMPARE(w.queueInfo()->text(), QStringLiteral("3 tracks"));
        return;
    }
    QCOMPARE(w.currentTrackPath(), tracks[expected]);
    if (expected == current) {
        // Ignored: nothing was opened and the line is unchanged.
        QCOMPARE(w.log().size(), logBefore);
        QCOMPARE(w.playerStatus(), statusBefore);
    } else {
        // For a start at row 1 the failed setup wrote entries 0 to 2, so entry 3 must name the
        // track stepped to.
        QVERIFY(w.log().at(logBefore).contains(QDir::toNativeSeparators(tracks[expected])));
    }
}

void PlaybackControllerTest::stepOnEmptyQueueResets() {
    MainWindow window;
    PlayerTestAccess w(window);
    w.stepQueue(1, false);
    QCOMPARE(w.playerStatus(), QStringLiteral("Ready"));
    // Called directly because the button is disabled on an empty queue, and click() does nothing
    // on a disabled button.
    w.togglePlayPause();
    QVERIFY(w.log().isEmpty());
    QVERIFY(!w.playPauseButton()->isEnabled());
}

void PlaybackControllerTest::playButtonChoosesRow_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("listRow");
    QTest::addColumn<int>("expected");
    // The order of choice is the current track, then the list's row, then row 0. Here track 2 wins
    // although row 1 is selected.
    QTest::newRow("the current track") << 2 << 1 << 2;
    QTest::newRow("the list's current row") << -1 << 1 << 1;
    QTest::newRow("the first row") << -1 << -1 << 0;
}

void PlaybackControllerTest::playButtonChoosesRow() {
    QFETCH(int, current);
    QFETCH(int, listRow);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QStringList tracks = missingTracks(dir, 3);
    MainWindow window;
    PlayerTestAccess w(window);
    w.appendToQueue(tracks);
    if (current >= 0)
        w.markCurrentTrack(tracks[current]);
    // Set last, so the list holds exactly the tested row when the button is clicked. A row of -1
    // clears the selection's current item.
    w.queueList()->setCurrentRow(listRow);
    w.playPauseButton()->click();
    QCOMPARE(w.currentTrackPath(), tracks[expected]);
    // The files do not exist, so the error line is the sign that playing was really attempted.
    QVERIFY(w.playerStatus().startsWith(QStringLiteral("Playback error: ")));
}

void PlaybackControllerTest::stopKeepsCurrentTrack() {
    QTemporaryDir dir;
    const QStringList tracks = missingTracks(dir, 2);
    MainWindow window;
    PlayerTestAccess w(window);
    w.appendToQueue(tracks);
    w.playTrack(tracks[1]);
    // With false the track stays current and is named in the status; with true, further down, the
    // current track is cleared as well.
    w.stopPlayback(false);
    QCOMPARE(w.playerStatus(), QStringLiteral("Stopped: 1 missing.mp3"));
    QCOMPARE(w.currentTrackPath(), tracks[1]);
    // On the Qt 5 weight scale 75 is bold and 50 is normal: the current row is bold until the
    // track is cleared.
    QCOMPARE(w.queueList()->item(1)->font().weight(), 75);
    w.stopPlayback(true);
    QCOMPARE(w.playerStatus(), QStringLiteral("Ready"));
    QVERIFY(w.currentTrackPath().isEmpty());
    QCOMPARE(w.queueList()->item(1)->font().weight(), 50);
    QCOMPARE(w.timeDisplay()->text(), QStringLiteral("00:00 / 00:00"));
}

void PlaybackControllerTest::muteButtonFollowsState() {
    MainWindow window;
    PlayerTestAccess w(window);
    // Volume 0 does not count as muted: the first click still turns muting on, and after the
    // second the slider is still at 0.
    w.volumeSlider()->setValue(0);
    QCOMPARE(w.volumeLabel()->text(), QStringLiteral("0%"));
    w.muteButton()->click();
    QVERIFY(w.muted());
    QCOMPARE(w.muteButton()->text(), QStringLiteral("Unmute"));
    w.muteButton()->click();
    QVERIFY(!w.muted());
    QCOMPARE(w.muteButton()->text(), QStringLiteral("Mute"));
    QCOMPARE(w.volumeSlider()->value(), 0);
}

void PlaybackControllerTest::dialogShowsHeaderAndNewestEntries() {
    MainWindow window;
    PlayerTestAccess w(window);
    // One entry more than the dialog shows: the expected 1001 lines are the header and 1000
    // entries, so "event 1" is dropped and "event 2" comes first.
    for (int i = 1; i <= 1001; ++i)
        w.appendLog(QStringLiteral("event %1").arg(i));
    QStringList lines;
    QString title;
    // Armed before the click, which returns only once the dialog is closed. The locals are
    // therefore filled by the time they are checked.
    onNextModal([&](QWidget* modal) {
        title = modal->windowTitle();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            lines = static_cast<PlaybackLogDialog*>(dialog)->text().split(QLatin1Char('\n'));
    });
    w.playbackLogButton()->click();
    QCOMPARE(title, QStringLiteral("Playback diagnostics"));
    QCOMPARE(lines.size(), 1001);
    QCOMPARE(lines.first(), QStringLiteral("Ondavox 1.0.0 | Qt %1").arg(qVersion()));
    // Entries begin with a timestamp, so only their ends are compared.
    QVERIFY(lines.at(1).endsWith(QStringLiteral("  event 2")));
    QVERIFY(lines.last().endsWith(QStringLiteral("  event 1001")));
}

void PlaybackControllerTest::dialogOpensAtTheNewestEntriesScrolledLeft() {
    MainWindow window;
    PlayerTestAccess w(window);
    // Long lines, the longest last: the view has to scroll both ways.
    for (int i = 1; i <= 200; ++i)
        w.appendLog(QStringLiteral("--- OPEN /music/%1/track.mp3").arg(QString(i * 2, 'x')));
    // No scroll position here is -1, so the checks fail if the inspection never ran.
    int horizontal = -1;
    int horizontalMinimum = 0;
    int horizontalMaximum = 0;
    int vertical = -1;
    int verticalMaximum = 0;
    onNextModal([&](QWidget* modal) {
        auto* view = modal->findChild<QPlainTextEdit*>();
        horizontal = view->horizontalScrollBar()->value();
        horizontalMinimum = view->horizontalScrollBar()->minimum();
        horizontalMaximum = view->horizontalScrollBar()->maximum();
        vertical = view->verticalScrollBar()->value();
        verticalMaximum = view->verticalScrollBar()->maximum();
    });
    w.playbackLogButton()->click();
    // Without a real scroll range the minimum and maximum would be equal, and the position checks
    // would pass without proving anything.
    QVERIFY(horizontalMaximum > horizontalMinimum);
    QCOMPARE(horizontal, horizontalMinimum);
    QVERIFY(verticalMaximum > 0);
    QCOMPARE(vertical, verticalMaximum);
}

void PlaybackControllerTest::copyAllOfEmptyLogCopiesHeaderLine() {
    PlaybackLogDialog dialog([] { return playbackLogText({}); }, nullptr);
    // Different text is put on the clipboard first, so a copy that does nothing cannot pass.
    QApplication::clipboard()->setText(QStringLiteral("something else"));
    dialog.copyAll();
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("Ondavox 1.0.0 | Qt %1\n").arg(qVersion()));
}

void PlaybackControllerTest::failedSaveShowsSystemReason() {
    QTemporaryDir dir;
    QStringList log{QStringLiteral("one")};
    // The dialog gets a function that reads the log by reference, so the list is declared first
    // and outlives it.
    PlaybackLogDialog dialog([&log] { return playbackLogText(log); }, nullptr);
    QString title;
    QString text;
    // A failed save reports in a message box that blocks saveTo, so the inspection is armed before
    // the call.
    onNextModal([&](QWidget* modal) {
        title = modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            text = box->text();
    });
    // The parent folder does not exist, so opening the file for writing fails.
    const QString missing = dir.filePath(QStringLiteral("no folder/Ondavox_playback.log"));
    QVERIFY(!dialog.saveTo(missing));
    QCOMPARE(title, QStringLiteral("Save failed"));
    QCOMPARE(text, ondavox::test::fileOpenError(missing, QIODevice::WriteOnly));

    const QString good = dir.filePath(QStringLiteral("Ondavox_playback.log"));
    // No inspection is armed for this call: a successful save has to return without a modal dialog
    // waiting to be closed.
    QVERIFY(dialog.saveTo(good));
    QFile saved(good);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(saved.readAll()), playbackLogText(log));
}

void PlaybackControllerTest::copyAndSaveKeepTheLogExactly() {
    // File names may hold characters a text view rewrites (no-break space,
    // line separator); the copied and the saved log still hold them.
    QTemporaryDir dir;
    const QStringList log{QString::fromUtf8("--- OPEN /music/Track\u00a01\u2028b.mp3 | size=0")};
    PlaybackLogDialog dialog([&log] { return playbackLogText(log); }, nullptr);
    dialog.copyAll();
    // The expected text is built from the log list itself, not read back from the view, so any
    // character changed on the way shows up.
    QCOMPARE(QApplication::clipboard()->text(), playbackLogText(log));
    const QString file = dir.filePath(QStringLiteral("Ondavox_playback.log"));
    QVERIFY(dialog.saveTo(file));
    QFile saved(file);
    // Opened without text mode, so the bytes are compared as they were written, line ends
    // included.
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(saved.readAll()), playbackLogText(log));
}

ONDAVOX_TEST_MAIN(PlaybackControllerTest)
#include "tst_playbackcontroller.moc"
