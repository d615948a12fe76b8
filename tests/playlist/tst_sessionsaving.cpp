// The queue session kept up to date while the program runs, through the real
// window: each change of the queue or of its current entry is written within
// a second, changes made together are written once, a failing write is shown
// and logged once for each failure, a queue too big to save says so with its
// count; and settings that cannot be written at the close are shown and logged.

#include "dialogscript.h"
#include "playlist/core/queuesession.h"
#include "playlisttestaccess.h"
#include "tests/support/absolutetestpath.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

QueueSession sessionOnDisk() {
    const QueueSessionLoad load = loadQueueSessionFile(queueSessionPath());
    return load.status == QueueSessionLoad::Status::Ok ? load.session : QueueSession();
}

bool sessionIs(const QStringList& tracks, const QString& current) {
    const QueueSession session = sessionOnDisk();
    return session.valid && session.tracks == tracks && session.current == current;
}

QStringList tracks(int count, int from = 0) {
    QStringList out;
    for (int i = from; i < from + count; ++i)
        out << ondavox::test::absoluteTestPath(QStringLiteral("/music/t%1.mp3").arg(i));
    return out;
}

int entriesContaining(const QStringList& log, const QString& text) {
    int count = 0;
    for (const QString& entry : log)
        count += entry.contains(text) ? 1 : 0;
    return count;
}

} // namespace

class SessionSavingTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sessionFollowsTheQueue();
    void failingWriteIsShownOncePerFailure();
    void queueTooBigToSaveSaysSo();
    void unwritableSettingsAreShownAtClose();
};

void SessionSavingTest::init() {
    QSettings().setValue(QStringLiteral("queue/restore"), true);
    QDir(queueSessionPath()).removeRecursively();
    QFile::remove(queueSessionPath());
}

void SessionSavingTest::cleanup() {
    QDir(queueSessionPath()).removeRecursively();
    QFile::remove(queueSessionPath());
}

void SessionSavingTest::sessionFollowsTheQueue() {
    MainWindow window;
    PlaylistTestAccess w(window);
    const QStringList first = tracks(3);
    // Changes made in one go are written once.
    w.appendToQueue(first.mid(0, 1));
    w.appendToQueue(first.mid(1));
    w.markCurrentTrack(first.at(1));
    QVERIFY(QTest::qWaitFor([&] { return sessionIs(first, first.at(1)); }, 10000));
    QCOMPARE(w.sessionWritesStarted(), 1);

    // The current entry alone is a change.
    w.markCurrentTrack(first.at(2));
    QVERIFY(QTest::qWaitFor([&] { return sessionIs(first, first.at(2)); }, 10000));
    w.clearQueue();
    QVERIFY(QTest::qWaitFor([&] { return sessionIs({}, QString()); }, 10000));
    QCOMPARE(w.sessionWritesStarted(), 3);

    // Without "Restore queue at startup" nothing is written.
    w.restoreQueueBox()->setChecked(false);
    w.appendToQueue(first);
    QTest::qWait(2 * QueueSessionWriter::CoalesceMs);
    QCOMPARE(w.sessionWritesStarted(), 3);
    // (On Windows the data folder is the profile's, which a unit test starting
    // meanwhile may empty: only the absence of the new queue is asked.)
    QVERIFY(!sessionIs(first, QString()));
}

void SessionSavingTest::failingWriteIsShownOncePerFailure() {
    // A folder in the file's place: every write fails.
    QVERIFY(QDir().mkpath(queueSessionPath()));
    MainWindow window;
    PlaylistTestAccess w(window);
    const QString title = QStringLiteral("Queue session not saved: ");
    for (int attempt = 1; attempt <= 3; ++attempt) {
        w.appendToQueue(tracks(1, attempt));
        QVERIFY(QTest::qWaitFor([&] { return w.sessionWritesStarted() == attempt; }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return entriesContaining(w.log(), title) >= 1; }, 10000));
        if (attempt == 1)
            QVERIFY2(w.statusMessage().startsWith(title), qPrintable(w.statusMessage()));
    }
    QTest::qWait(100);
    QCOMPARE(entriesContaining(w.log(), title), 1);

    // A write that works ends the failure; the next one is shown again.
    QVERIFY(QDir(queueSessionPath()).removeRecursively());
    w.appendToQueue(tracks(1, 10));
    QVERIFY(QTest::qWaitFor([&] { return sessionIs(tracks(3, 1) + tracks(1, 10), QString()); },
                            10000));
    QVERIFY(QFile::remove(queueSessionPath()));
    QVERIFY(QDir().mkpath(queueSessionPath()));
    w.appendToQueue(tracks(1, 11));
    QVERIFY(QTest::qWaitFor([&] { return entriesContaining(w.log(), title) == 2; }, 10000));
}

void SessionSavingTest::queueTooBigToSaveSaysSo() {
    MainWindow window;
    PlaylistTestAccess w(window);
    // About 37 MB of JSON: more than the session may hold.
    QStringList many;
    const QString folder = ondavox::test::absoluteTestPath(QStringLiteral("/music/") +
                                                           QString(100, QLatin1Char('f')));
    for (int i = 0; i < 300000; ++i)
        many << folder + QStringLiteral("/%1.mp3").arg(i);
    w.appendToQueue(many);
    const QString message = QStringLiteral(
        "Queue session not saved: The queue of 300000 tracks exceeds the session's 32 MiB.");
    QVERIFY(QTest::qWaitFor([&] { return entriesContaining(w.log(), message) == 1; }, 30000));
    QCOMPARE(w.statusMessage(), message);
    // The list is appended in slices: a part of it may have been saved on the
    // way, never the whole.
    QVERIFY(!w.isAddingToQueue());
    QVERIFY(sessionOnDisk().tracks.size() < many.size());
    w.clearQueue();
}

void SessionSavingTest::unwritableSettingsAreShownAtClose() {
    const QString file = QSettings().fileName();
    auto window = std::make_unique<MainWindow>();
    PlaylistTestAccess w(*window);
    window->show();
    // A folder in the settings file's place: the close cannot write them.
    QFile::remove(file);
    QVERIFY(QDir().mkpath(file));
    DialogScript script;
    script.press(QMessageBox::Ok);
    QVERIFY(window->close());
    const QString error = QStringLiteral("Cannot write the settings file %1.")
                              .arg(QDir::toNativeSeparators(file));
    QCOMPARE(script.boxes(), QStringList{QStringLiteral("warning|Settings not saved|") + error});
    QCOMPARE(entriesContaining(w.log(), QStringLiteral("Settings not saved: ") + error), 1);
    window.reset();
    QVERIFY(QDir(file).removeRecursively());
}

ONDAVOX_TEST_MAIN(SessionSavingTest)
#include "tst_sessionsaving.moc"
