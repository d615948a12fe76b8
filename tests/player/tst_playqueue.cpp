// The play queue of the main window: adding without duplicates, the current
// mark, removing, clearing, dragging and shuffling the upcoming entries.

#include "player/core/upcomingshuffle.h"
#include "playertestaccess.h"
#include "playlist/core/queuesession.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QFile>
#include <QFont>

namespace {

// Makes paths to files that need not exist: the cases here test the queue without playing
// anything. fromUtf8() is needed for the names with letters beyond ASCII.
QStringList paths(std::initializer_list<const char*> names) {
    QStringList out;
    for (const char* name : names)
        out << QStringLiteral("/music/Album/%1").arg(QString::fromUtf8(name));
    return out;
}

// Numbers are padded to two digits ("01 Track.mp3", "02 Track.mp3"), so that sorting by text
// restores the original order for up to 99 entries. The shuffle cases depend on this.
QStringList numbered(int count) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("/music/Album/%1 Track.mp3").arg(i + 1, 2, 10, QLatin1Char('0'));
    return out;
}

// Weight 75 is bold on the Qt 5 scale, 50 is normal. Both the weight and the icon are required, so
// a false result does not prove that both are gone; cases that care check the weight separately.
bool isMarked(QListWidgetItem* item) {
    return item->font().weight() == 75 && !item->icon().isNull();
}

} // namespace

// Most cases set the current track through markCurrentTrack(), which marks an entry without
// creating a player, so they need no audio files. Each case has its own window and starts with an
// empty queue.
class PlayQueueTest : public QObject {
    Q_OBJECT

private slots:
    // The queue is saved while a window runs: no case restores another's.
    void init() { QFile::remove(queueSessionPath()); }
    void appendSkipsQueuedPaths_data();
    void appendSkipsQueuedPaths();
    void appendedEntryShowsNameAndNativePath();
    void markMovesBetweenEntries();
    void headerAndButtonStates();
    void removingCurrentTrackStopsAndDropsPosition();
    void removingOtherEntriesKeepsCurrent();
    void clearEmptiesQueueAndCurrent();
    void dragKeepsCurrentMark();
    void shuffleWithCurrentLastKeepsOrder();
    void shuffleKeepsCurrentAndEarlierRows();
    void shuffleWithoutCurrentPermutesAll();
    void shuffleOfTinyQueueDoesNothing_data();
    void shuffleOfTinyQueueDoesNothing();
    void shuffleHelperIsUniformPermutation();
};

// Each row gives the queue before, the paths added, the queue expected afterwards and the status
// text for the second step only.
void PlayQueueTest::appendSkipsQueuedPaths_data() {
    QTest::addColumn<QStringList>("queued");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("message");

    QTest::newRow("into empty queue")
        << QStringList() << paths({"a.mp3", "b.wav"}) << paths({"a.mp3", "b.wav"})
        << "2 tracks added to the queue (0 already present).";
    // Duplicates within a single call count as already present too, and the first occurrence keeps
    // its place.
    QTest::newRow("same path twice in the input")
        << QStringList() << paths({"a.mp3", "b.mp3", "a.mp3"}) << paths({"a.mp3", "b.mp3"})
        << "2 tracks added to the queue (1 already present).";
    // The input is in the opposite order to show that queued entries are not moved.
    QTest::newRow("only queued paths")
        << paths({"a.mp3", "b.mp3"}) << paths({"b.mp3", "a.mp3"}) << paths({"a.mp3", "b.mp3"})
        << "0 tracks added to the queue (2 already present).";
#ifdef Q_OS_WIN
    // Windows file systems ignore case: one file, queued once, as first given.
    QTest::newRow("letter case names the same file")
        << paths({"a.mp3"}) << paths({"A.mp3", "a.MP3", "a.mp3"}) << paths({"a.mp3"})
        << "0 tracks added to the queue (3 already present).";
    QTest::newRow("case of letters beyond ASCII")
        << QStringList() << paths({"\u00dcBERL\u00c4NGE.MP3", "\u00dcberl\u00e4nge.mp3"})
        << paths({"\u00dcBERL\u00c4NGE.MP3"}) << "1 tracks added to the queue (1 already present).";
#else
    // Only the exact repeat of a.mp3 is skipped; the other two spellings become entries of their
    // own.
    QTest::newRow("letter case makes a new entry")
        << paths({"a.mp3"}) << paths({"A.mp3", "a.MP3", "a.mp3"})
        << paths({"a.mp3", "A.mp3", "a.MP3"}) << "2 tracks added to the queue (1 already present).";
#endif
    // An empty list still produces a message.
    QTest::newRow("empty input") << paths({"a.mp3"}) << QStringList() << paths({"a.mp3"})
                                 << "0 tracks added to the queue (0 already present).";
}

void PlayQueueTest::appendSkipsQueuedPaths() {
    QFETCH(QStringList, queued);
    QFETCH(QStringList, added);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);
    MainWindow window;
    PlayerTestAccess w(window);
    w.appendToQueue(queued);
    // The first call also writes to the status bar; this one overwrites it, so the message
    // compared below belongs to `added`.
    w.appendToQueue(added);
    QCOMPARE(w.queuePaths(), expected);
    QCOMPARE(w.statusMessage(), message);
    // Appending makes nothing current, so the header has no "Current" part.
    QCOMPARE(w.queueInfo()->text(), QStringLiteral("%1 tracks").arg(expected.size()));
}

void PlayQueueTest::appendedEntryShowsNameAndNativePath() {
    MainWindow window;
    PlayerTestAccess w(window);
    const QString path = QStringLiteral("/music/Some Album/01 Intro.mp3");
    w.appendToQueue({path});
    QListWidgetItem* item = w.queueList()->item(0);
    QCOMPARE(item->text(), QStringLiteral("01 Intro.mp3"));
    // The item keeps the path as it was given, since lookups use it. Only the tooltip is
    // converted, to backslashes on Windows.
    QCOMPARE(item->data(Qt::UserRole).toString(), path);
    QCOMPARE(item->toolTip(), QDir::toNativeSeparators(path));
    QVERIFY(item->icon().isNull());
    QCOMPARE(item->font().weight(), 50);
    QCOMPARE(w.queueIndexOf(path), 0);
    // An empty path stands for "no current track" and must not match an entry.
    QCOMPARE(w.queueIndexOf(QString()), -1);
    // Another file where file names keep their case; the same one on Windows.
#ifdef Q_OS_WIN
    QCOMPARE(w.queueIndexOf(QStringLiteral("/music/Some Album/01 intro.mp3")), 0);
#else
    QCOMPARE(w.queueIndexOf(QStringLiteral("/music/Some Album/01 intro.mp3")), -1);
#endif
}

// Moves the mark forward and then clears it. The row in the header counts from 1, so index 1 of
// three reads "Current 2 / 3".
void PlayQueueTest::markMovesBetweenEntries() {
    MainWindow window;
    PlayerTestAccess w(window);
    const QStringList list = paths({"a.mp3", "b.mp3", "c.mp3"});
    w.appendToQueue(list);
    w.markCurrentTrack(list[1]);
    QVERIFY(isMarked(w.queueList()->item(1)));
    QCOMPARE(w.queueInfo()->text(), QStringLiteral("3 tracks  |  Current 2 / 3"));
    w.markCurrentTrack(list[2]);
    QVERIFY(!isMarked(w.queueList()->item(1)));
    // The icon alone could have made isMarked() false, so the return to normal weight is checked
    // on its own.
    QCOMPARE(w.queueList()->item(1)->font().weight(), 50);
    QVERIFY(isMarked(w.queueList()->item(2)));
    QCOMPARE(w.currentTrackPath(), list[2]);
    QCOMPARE(w.queueInfo()->text(), QStringLiteral("3 tracks  |  Current 3 / 3"));
    // An empty path removes the mark without putting it on another entry.
    w.markCurrentTrack(QString());
    QVERIFY(!isMarked(w.queueList()->item(2)));
    QCOMPARE(w.queueInfo()->text(), QStringLiteral("3 tracks"));
}

void PlayQueueTest::headerAndButtonStates() {
    MainWindow window;
    PlayerTestAccess w(window);
    QCOMPARE(w.queueInfo()->text(), QStringLiteral("0 tracks"));
    QVERIFY(!w.removeButton()->isEnabled());
    QVERIFY(!w.clearButton()->isEnabled());
    QVERIFY(!w.savePlaylistAction()->isEnabled());
    QVERIFY(!w.playPauseButton()->isEnabled());
    QVERIFY(!w.nextButton()->isEnabled());
    QVERIFY(!w.previousButton()->isEnabled());
    QVERIFY(!w.stopButton()->isEnabled());
    QVERIFY(!w.seekSlider()->isEnabled());

    w.appendToQueue(paths({"a.mp3", "b.mp3"}));
    // Remove depends on the selection, not on the queue having entries, while Stop stays disabled
    // because nothing plays.
    QVERIFY(!w.removeButton()->isEnabled());
    QVERIFY(w.clearButton()->isEnabled());
    QVERIFY(w.savePlaylistAction()->isEnabled());
    QVERIFY(w.playPauseButton()->isEnabled());
    QVERIFY(w.nextButton()->isEnabled());
    QVERIFY(w.previousButton()->isEnabled());
    QVERIFY(!w.stopButton()->isEnabled());

    w.queueList()->item(1)->setSelected(true);
    QVERIFY(w.removeButton()->isEnabled());
    w.queueList()->clearSelection();
    QVERIFY(!w.removeButton()->isEnabled());
}

// Removes the current entry together with the one before it. The position must not pass to c.mp3,
// although that entry moves up into row 0.
void PlayQueueTest::removingCurrentTrackStopsAndDropsPosition() {
    MainWindow window;
    PlayerTestAccess w(window);
    const QStringList list = paths({"a.mp3", "b.mp3", "c.mp3"});
    w.appendToQueue(list);
    w.markCurrentTrack(list[1]);
    w.queueList()->item(0)->setSelected(true);
    // Two adjacent rows expose index mistakes: once row 0 is gone, the old index 1 refers to
    // c.mp3, which must stay.
    w.queueList()->item(1)->setSelected(true);
    w.removeButton()->click();
    QCOMPARE(w.queuePaths(), QStringList{list[2]});
    QVERIFY(w.currentTrackPath().isEmpty());
    QVERIFY(!w.player());
    QCOMPARE(w.queueInfo()->text(), QStringLiteral("1 tracks"));
    QCOMPARE(w.playerStatus(), QStringLiteral("Ready"));
    QVERIFY(!isMarked(w.queueList()->item(0)));
}

// Removes one entry before the current one and one after it. The current track moves from row 2 to
// row 1 and keeps its mark, and the header follows with "Current 2 / 2".
void PlayQueueTest::removingOtherEntriesKeepsCurrent() {
    MainWindow window;
    PlayerTestAccess w(window);
    const QStringList list = paths({"a.mp3", "b.mp3", "c.mp3", "d.mp3"});
    w.appendToQueue(list);
    w.markCurrentTrack(list[2]);
    w.queueList()->item(0)->setSelected(true);
    w.queueList()->item(3)->setSelected(true);
    w.removeButton()->click();
    QCOMPARE(w.queuePaths(), (QStringList{list[1], list[2]}));
    QCOMPARE(w.currentTrackPath(), list[2]);
    QVERIFY(isMarked(w.queueList()->item(1)));
    QCOMPARE(w.queueInfo()->text(), QStringLiteral("2 tracks  |  Current 2 / 2"));
}

// Clearing also drops the current track, and the buttons return to their state for an empty queue.
void PlayQueueTest::clearEmptiesQueueAndCurrent() {
    MainWindow window;
    PlayerTestAccess w(window);
    const QStringList list = paths({"a.mp3", "b.mp3"});
    w.appendToQueue(list);
    w.markCurrentTrack(list[0]);
    w.clearButton()->click();
    QVERIFY(w.queuePaths().isEmpty());
    QVERIFY(w.currentTrackPath().isEmpty());
    QCOMPARE(w.queueInfo()->text(), QStringLiteral("0 tracks"));
    QCOMPARE(w.playerStatus(), QStringLiteral("Ready"));
    QVERIFY(!w.clearButton()->isEnabled());
    QVERIFY(!w.playPauseButton()->isEnabled());
}

void PlayQueueTest::dragKeepsCurrentMark() {
    MainWindow window;
    PlayerTestAccess w(window);
    const QStringList list = paths({"a.mp3", "b.mp3", "c.mp3", "d.mp3"});
    w.appendToQueue(list);
    w.markCurrentTrack(list[0]);
    // What an internal drag does to the model: one row moves.
    QVERIFY(w.queueList()->model()->moveRow(QModelIndex(), 0, QModelIndex(), 4));
    // The destination 4 means "before row 4", that is past the last entry, so a.mp3 ends up in row
    // 3. Nothing else is called after the move, so the header must update in response to the
    // model.
    QCOMPARE(w.queuePaths(), (QStringList{list[1], list[2], list[3], list[0]}));
    QVERIFY(isMarked(w.queueList()->item(3)));
    for (int row = 0; row < 3; ++row)
        QVERIFY(!isMarked(w.queueList()->item(row)));
    QCOMPARE(w.queueInfo()->text(), QStringLiteral("4 tracks  |  Current 4 / 4"));
}

// With the last entry current there is nothing upcoming, so the order stays, but the message still
// appears, unlike for a queue of fewer than two entries.
void PlayQueueTest::shuffleWithCurrentLastKeepsOrder() {
    MainWindow window;
    PlayerTestAccess w(window);
    const QStringList list = numbered(6);
    w.appendToQueue(list);
    w.markCurrentTrack(list.last());
    w.shuffleButton()->click();
    QCOMPARE(w.queuePaths(), list);
    QCOMPARE(w.statusMessage(), QStringLiteral("Upcoming tracks shuffled."));
    QVERIFY(isMarked(w.queueList()->item(5)));
}

void PlayQueueTest::shuffleKeepsCurrentAndEarlierRows() {
    MainWindow window;
    PlayerTestAccess w(window);
    const QStringList list = numbered(30);
    w.appendToQueue(list);
    // Index 9 is current, so rows 0 to 9 must stay and the 20 rows behind them may change.
    w.markCurrentTrack(list[9]);
    bool changed = false;
    // A fair shuffle may return the original order, so one unchanged result is no failure. The
    // loop allows five attempts and ends at the first change.
    for (int attempt = 0; attempt < 5 && !changed; ++attempt) {
        w.shuffleButton()->click();
        const QStringList now = w.queuePaths();
        QCOMPARE(now.mid(0, 10), list.mid(0, 10));
        QStringList tail = now.mid(10);
        changed = tail != list.mid(10);
        // Sorting the tail must give back the original, which shows that no entry was lost or
        // doubled.
        std::sort(tail.begin(), tail.end());
        QCOMPARE(tail, list.mid(10));
    }
    QVERIFY(changed);
    QVERIFY(isMarked(w.queueList()->item(9)));
    QCOMPARE(w.queueInfo()->text(), QStringLiteral("30 tracks  |  Current 10 / 30"));
}

void PlayQueueTest::shuffleWithoutCurrentPermutesAll() {
    MainWindow window;
    PlayerTestAccess w(window);
    const QStringList list = numbered(30);
    w.appendToQueue(list);
    w.shuffleButton()->click();
    QStringList now = w.queuePaths();
    // The two parts together compare the whole list. A fair shuffle of 30 entries leaves it
    // unchanged once in 30! cases, so no retry is needed.
    QVERIFY(now.first() != list.first() || now.mid(1) != list.mid(1));
    std::sort(now.begin(), now.end());
    QCOMPARE(now, list);
}

void PlayQueueTest::shuffleOfTinyQueueDoesNothing_data() {
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << 0;
    QTest::newRow("one entry") << 1;
}

void PlayQueueTest::shuffleOfTinyQueueDoesNothing() {
    QFETCH(int, count);
    MainWindow window;
    PlayerTestAccess w(window);
    w.appendToQueue(numbered(count));
    // appendToQueue() leaves a message even for an empty list. It is cleared so that the check
    // below sees only what the shuffle button does.
    window.statusBar()->clearMessage();
    w.shuffleButton()->click();
    QCOMPARE(w.queuePaths(), numbered(count));
    QVERIFY(w.statusMessage().isEmpty());
}

void PlayQueueTest::shuffleHelperIsUniformPermutation() {
    // Over many shuffles of three items every one of the six orders appears,
    // each roughly as often as the others.
    QMap<QString, int> seen;
    for (int i = 0; i < 6000; ++i) {
        QList<QChar> items{QLatin1Char('a'), QLatin1Char('b'), QLatin1Char('c')};
        // A new generator for each round tests the seeding as well: with a fixed seed every round
        // would give the same order and `seen` would hold one key.
        std::mt19937 generator = freshShuffleGenerator();
        shuffleUniformly(items, generator);
        seen[QString(items[0]) + items[1] + items[2]]++;
    }
    QCOMPARE(seen.size(), 6);
    // Each order is expected 1000 times in 6000 rounds, with a standard deviation of about 29. The
    // limits lie nearly seven deviations away, so chance alone practically never fails this.
    for (int count : seen)
        QVERIFY2(count > 800 && count < 1200, qPrintable(QString::number(count)));
}

// The .moc file has to be included below because the class with Q_OBJECT is defined in this source
// file and not in a header.
ONDAVOX_TEST_MAIN(PlayQueueTest)
#include "tst_playqueue.moc"
