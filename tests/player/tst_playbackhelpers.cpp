// The controller's pure helpers: the time display, the player names, the
// queue steps of Previous and Next, and the playback log's entries, bound,
// line formats and saving.

#include "player/core/playbacklog.h"
#include "player/core/playernames.h"
#include "player/core/queuestep.h"
#include "player/core/timeformat.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QRegularExpression>

// The cases call free functions and need no window or player. Each _data slot supplies the rows
// for the slot of the same name, and the cases share no state.
class PlaybackHelpersTest : public QObject {
    Q_OBJECT

private slots:
    void formatsTime_data();
    void formatsTime();
    void namesPlayerNumbers_data();
    void namesPlayerNumbers();
    void stepsThroughQueue_data();
    void stepsThroughQueue();
    void entryHasLocalTimestampAndTwoSpaces();
    void logKeepsNewestThousand();
    void dialogTextStartsWithVersionLine();
    void openRecordKeepsPercentInPath();
    void headerLineDumpsLowerCaseHex_data();
    void headerLineDumpsLowerCaseHex();
    void noProgressLineNamesEverything();
    void writesUtf8AndReportsFailure();
};

// The rows sit on the borders. Parts of a second are dropped, so 999 ms is still 00:00 and 3599999
// ms is 59:59. One millisecond more switches to the form with hours, which are not padded:
// 1:00:00. Negative times show as zero.
void PlaybackHelpersTest::formatsTime_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00";
    QTest::newRow("negative") << qint64(-5000) << "00:00";
    QTest::newRow("below a second") << qint64(999) << "00:00";
    QTest::newRow("61 s") << qint64(61000) << "01:01";
    QTest::newRow("59:59") << qint64(3599999) << "59:59";
    QTest::newRow("one hour") << qint64(3600000) << "1:00:00";
    // The sum is 7384 s; minutes and seconds keep two digits once hours are shown.
    QTest::newRow("2 h 3 min 4 s") << qint64((2 * 3600 + 3 * 60 + 4) * 1000) << "2:03:04";
    QTest::newRow("ten hours") << qint64(36000000) << "10:00:00";
}

void PlaybackHelpersTest::formatsTime() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(formatTime(ms), text);
}

// Besides known numbers, each kind has a row outside its range, because the back end delivers
// plain ints. An unknown state reads as Stopped, while unknown statuses and errors have names of
// their own, also for -1.
void PlaybackHelpersTest::namesPlayerNumbers_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    QTest::newRow("state 0") << "state" << 0 << "Stopped";
    QTest::newRow("state 1") << "state" << 1 << "Playing";
    QTest::newRow("state 2") << "state" << 2 << "Paused";
    QTest::newRow("state 7") << "state" << 7 << "Stopped";
    QTest::newRow("status 0") << "status" << 0 << "UnknownMediaStatus";
    QTest::newRow("status 3") << "status" << 3 << "LoadedMedia";
    QTest::newRow("status 6") << "status" << 6 << "BufferedMedia";
    QTest::newRow("status 7") << "status" << 7 << "EndOfMedia";
    QTest::newRow("status 8") << "status" << 8 << "InvalidMedia";
    QTest::newRow("status 9") << "status" << 9 << "OtherStatus";
    QTest::newRow("status -1") << "status" << -1 << "OtherStatus";
    QTest::newRow("error 0") << "error" << 0 << "NoError";
    QTest::newRow("error 2") << "error" << 2 << "FormatError";
    QTest::newRow("error 5") << "error" << 5 << "ServiceMissingError";
    QTest::newRow("error 6") << "error" << 6 << "OtherError";
}

void PlaybackHelpersTest::namesPlayerNumbers() {
    QFETCH(QString, kind);
    QFETCH(int, number);
    QFETCH(QString, name);
    // Any kind other than "state" and "status" is looked up as an error, so a new row must spell
    // its kind exactly.
    const QString actual = kind == "state"    ? playerStateName(number)
                           : kind == "status" ? mediaStatusName(number)
                                              : playerErrorName(number);
    QCOMPARE(actual, name);
}

// A target of -1 means there is nowhere to go. `changes` is true only if there is a target and it
// differs from the current row.
void PlaybackHelpersTest::stepsThroughQueue_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("delta");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("changes");
    QTest::newRow("empty queue") << 0 << -1 << 1 << true << -1 << false;
    QTest::newRow("next in the middle") << 3 << 1 << 1 << false << 2 << true;
    QTest::newRow("previous in the middle") << 3 << 1 << -1 << false << 0 << true;
    // Row 2 plus 1 is past the end of 3 entries: without repeat the target is -1, with repeat it
    // wraps to 0.
    QTest::newRow("next on the last") << 3 << 2 << 1 << false << -1 << false;
    QTest::newRow("previous on the first") << 3 << 0 << -1 << false << -1 << false;
    QTest::newRow("next on the last, repeat") << 3 << 2 << 1 << true << 0 << true;
    QTest::newRow("previous on the first, repeat") << 3 << 0 << -1 << true << 2 << true;
    // With no current row, Next enters at the first entry and Previous at the last, even without
    // repeat.
    QTest::newRow("next, none current") << 3 << -1 << 1 << false << 0 << true;
    QTest::newRow("previous, none current") << 3 << -1 << -1 << false << 2 << true;
    // The step wraps back to row 0, which is a valid target but no change of track. With none
    // current, the same target does count as a change.
    QTest::newRow("one entry, repeat: itself") << 1 << 0 << 1 << true << 0 << false;
    QTest::newRow("one entry, none current") << 1 << -1 << -1 << false << 0 << true;
}

void PlaybackHelpersTest::stepsThroughQueue() {
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(int, delta);
    QFETCH(bool, repeat);
    QFETCH(int, target);
    QFETCH(bool, changes);
    QCOMPARE(queueStepTarget(count, current, delta, repeat), target);
    QCOMPARE(queueStepChangesTrack(count, current, delta, repeat), changes);
}

void PlaybackHelpersTest::entryHasLocalTimestampAndTwoSpaces() {
    // Single-digit month, day, hour parts and seconds show the zero padding. The two spaces after
    // the milliseconds are what readers of the log cut at, so the timestamp must contain none.
    const QDateTime when(QDate(2026, 3, 1), QTime(14, 5, 9, 123), Qt::LocalTime);
    QCOMPARE(playbackLogEntry(when, QStringLiteral("state=1 (Playing)")),
             QStringLiteral("2026-03-01T14:05:09.123  state=1 (Playing)"));
}

void PlaybackHelpersTest::logKeepsNewestThousand() {
    QStringList log;
    // Adds one entry more than the bound of 1000, so exactly the oldest, "event 1", must go.
    for (int i = 1; i <= 1001; ++i)
        appendBoundedLogEntry(log, QStringLiteral("event %1").arg(i));
    QCOMPARE(log.size(), 1000);
    QCOMPARE(log.first(), QStringLiteral("event 2"));
    QCOMPARE(log.last(), QStringLiteral("event 1001"));

    const QStringList lines = playbackLogText(log).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 1001);
    QCOMPARE(lines.at(1), QStringLiteral("event 2"));
}

void PlaybackHelpersTest::dialogTextStartsWithVersionLine() {
    // qVersion() gives the version of Qt at run time, which can differ from the one compiled
    // against.
    const QString header = QStringLiteral("Ondavox 1.0.0 | Qt %1").arg(QLatin1String(qVersion()));
    // An empty log still gives the version line with its newline; with entries, no newline follows
    // the last one.
    QCOMPARE(playbackLogText({}), header + QLatin1Char('\n'));
    QCOMPARE(playbackLogText({"a", "b"}), header + QStringLiteral("\na\nb"));
}

// Inserting path and size one after the other would break here: the second arg() would also
// replace the %2 in the path and turn "100%2 mix" into "1004096 mix".
void PlaybackHelpersTest::openRecordKeepsPercentInPath() {
    QCOMPARE(openRecordLine(QStringLiteral("/music/100%2 mix.mp3"), 4096, true, false),
             QStringLiteral("--- OPEN /music/100%2 mix.mp3 | size=4096 bytes | isFile=1 | "
                            "readable=0"));
    // A file that does not exist still gets a full record, with zero for size and both flags.
    QCOMPARE(openRecordLine(QStringLiteral("/gone.wav"), 0, false, false),
             QStringLiteral("--- OPEN /gone.wav | size=0 bytes | isFile=0 | readable=0"));
}

void PlaybackHelpersTest::headerLineDumpsLowerCaseHex_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("line");
    QTest::newRow("empty file") << QByteArray() << "File header (first 0 bytes, hex): ";
    // The explicit length is needed because the data holds zero bytes; without it the array would
    // end after six.
    QTest::newRow("RIFF") << QByteArray("RIFF\x24\x08\x00\x00", 8)
                          << "File header (first 8 bytes, hex): 52 49 46 46 24 08 00 00";
    // Bytes above 7f must come out as two digits each, and in lower case even where the source
    // writes C4.
    QTest::newRow("MPEG sync") << QByteArray("\xff\xfb\x90\xC4", 4)
                               << "File header (first 4 bytes, hex): ff fb 90 c4";
}

void PlaybackHelpersTest::headerLineDumpsLowerCaseHex() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, line);
    QCOMPARE(fileHeaderLine(bytes), line);
}

// The arguments are state, status, duration, error and error text. Status and error are followed
// by their names, the state by its number only. An empty text still leaves the colon and space at
// the end.
void PlaybackHelpersTest::noProgressLineNamesEverything() {
    QCOMPARE(noProgressLine(1, 2, 0, 0, QString()),
             QStringLiteral("No playback progress after 15 s: state=1 status=2 (LoadingMedia) "
                            "duration=0 ms error=0 (NoError): "));
    // The text comes from the back end, so a "%1" in it must survive and not be taken for a
    // placeholder.
    QCOMPARE(noProgressLine(0, 8, 1500, 1, QStringLiteral("Could not open %1")),
             QStringLiteral("No playback progress after 15 s: state=0 status=8 (InvalidMedia) "
                            "duration=1500 ms error=1 (ResourceError): Could not open %1"));
}

void PlaybackHelpersTest::writesUtf8AndReportsFailure() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // The old content is longer than the new text, so a write that did not truncate the file would
    // leave x characters behind.
    old.write(QByteArray(4096, 'x'));
    old.close();

    QString error;
    const QString text = QStringLiteral("Ondavox 1.0.0\n--- OPEN /música/è.mp3");
    QVERIFY(writeUtf8TextFile(path, text, &error));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Compares bytes and not decoded text: each accented letter must be stored as its two UTF-8
    // bytes.
    QCOMPARE(saved.readAll(), text.toUtf8());

    // The parent directory does not exist. Saving must fail without creating it and pass on the
    // system's reason, which the harness obtains by trying the same open.
    const QString missing = dir.filePath(QStringLiteral("missing/log.txt"));
    QVERIFY(!writeUtf8TextFile(missing, text, &error));
    QCOMPARE(error, ondavox::test::fileOpenError(missing, QIODevice::WriteOnly));
    QVERIFY(!writeUtf8TextFile(dir.path(), text, &error));
    QVERIFY(!error.isEmpty());
}

ONDAVOX_TEST_MAIN(PlaybackHelpersTest)
#include "tst_playbackhelpers.moc"
