// A long run of the panel with the real player and loopback: a queue of 100
// short tracks played through with "Spectrum + Waterfall" on screen. Every
// track starts and ends, the capture never fails and memory stays flat.

#include "musicscopeviewtestaccess.h"
#include "tests/player/playertestaccess.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QProcess>
#include <QScrollArea>
#include <QSettings>
#include <QTabWidget>

namespace {

// Generates a set of two-second tones, queues them in a real main window and lets the player run
// through them unattended while the capture feeds the panel. Setup fills the track list that the
// test then plays. The run is judged afterwards from three sources: resident memory sampled early
// and at the end, errors collected from the capture's signal, and the player's log, which is
// walked track by track.
constexpr int trackCount = 100;

// False as well when the program cannot be started or runs longer than 30 seconds.
bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Resident memory of this process in kB, from /proc/self/status.
qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line "VmRSS:   51200 kB" loses its six-character label and surrounding blanks, then yields
    // 51200.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Keeps what follows the first double space of each entry, so that the checks can match the start
// of a message.
QStringList messages(const QStringList& log) {
    QStringList out;
    for (const QString& entry : log)
        out << entry.mid(entry.indexOf(QStringLiteral("  ")) + 2);
    return out;
}

} // namespace

class VisualizationSoakTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void playsHundredTracksWithTheSpectrumShown();

private:
    QTemporaryDir dir;
    QStringList tracks;
};

void VisualizationSoakTest::initTestCase() {
    // A skip here also skips the test function, which would have no tracks.
    if (qEnvironmentVariableIsEmpty("ONDAVOX_HARNESS_DIR"))
        QSKIP("needs the test harness's private audio server (scripts/test)");
    QVERIFY(dir.isValid());
    QVERIFY(run("bash", {ondavox::test::sourceDir() + "/scripts/audio-server", "start"}));
    QSettings().clear();
    for (int i = 0; i < trackCount; ++i) {
        // Padded to three digits: track000.wav to track099.wav.
        const QString path = dir.filePath(QStringLiteral("track%1.wav").arg(i, 3, 10, QChar('0')));
        // The two tones rise with the index, up to 3863 Hz and 5547 Hz for the last track, well
        // under half the sample rate.
        const QString hz = QString::number(200 + 37 * i);
        QVERIFY(run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "2", "sine",
                            hz, "sine", QString::number(300 + 53 * i), "vol", "0.5"}));
        tracks << path;
    }
}

void VisualizationSoakTest::playsHundredTracksWithTheSpectrumShown() {
    MainWindow window;
    PlayerTestAccess player(window);
    auto* view =
        static_cast<MusicScopeView*>(window.findChild<QWidget*>(QStringLiteral("scopeContent")));
    QVERIFY(view);
    MusicScopeViewTestAccess panel(*view);
    auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("audioScroll"));
    QTabWidget* tabs = nullptr;
    for (QTabWidget* candidate : window.findChildren<QTabWidget*>()) {
        // A missing scroll area gives index -1 for every candidate, so tabs stays null and the
        // check below fails.
        if (candidate->indexOf(scroll) >= 0)
            tabs = candidate;
    }
    QVERIFY(tabs);
    QStringList captureErrors;
    QObject::connect(panel.capture(), &AudioCapture::deviceError,
                     [&](const QString& message) { captureErrors << message; });

    window.resize(1400, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The tab must be in front before playback, since the panel captures only while it is visible.
    tabs->setCurrentWidget(scroll);
    view->setCurrentView(1);
    player.appendToQueue(tracks);
    player.playTrack(tracks.first());

    // Memory once the first track has ended and the second plays.
    QVERIFY(QTest::qWaitFor([&] { return player.currentTrackPath() == tracks.at(1); }, 20000));
    QVERIFY(QTest::qWaitFor([&] { return panel.captureRunning(); }, 5000));
    QTest::qWait(500);
    const qint64 afterFirst = residentKb();

    // 100 tracks of 2000 ms plus 120000 ms of slack: at most 320 seconds, ending early once the
    // status appears.
    QVERIFY(QTest::qWaitFor([&] { return player.playerStatus() == QLatin1String("End of queue"); },
                            trackCount * 2000 + 120000));
    QTest::qWait(500);
    const qint64 afterLast = residentKb();
    qInfo("resident memory after the first track %lld kB, after the last %lld kB", afterFirst,
          afterLast);
    // Two failed readings would both be -1 and pass the difference check.
    QVERIFY(afterFirst > 0);
    // The limit is 10 MiB in either direction.
    QVERIFY2(qAbs(afterLast - afterFirst) <= 10 * 1024,
             qPrintable(QStringLiteral("%1 kB -> %2 kB").arg(afterFirst).arg(afterLast)));

    QVERIFY2(captureErrors.isEmpty(), qPrintable(captureErrors.join('\n')));
    QVERIFY(!panel.capture()->isRunning());
    QCOMPARE(view->currentView(), 1);

    // Every track opened once, in order, reached Playing and its end.
    const QStringList lines = messages(player.log());
    QVERIFY2(lines.filter(QStringLiteral("FAIL:")).isEmpty(),
             qPrintable(lines.filter(QStringLiteral("FAIL:")).join('\n')));
    const QStringList opens = lines.filter(QRegularExpression(QStringLiteral("^--- OPEN ")));
    QCOMPARE(opens.size(), trackCount);
    int at = 0;
    for (const QString& path : tracks) {
        const QString open = QStringLiteral("--- OPEN %1 |").arg(QDir::toNativeSeparators(path));
        // The cursor only moves forward, so a track opened out of order is not found.
        while (at < lines.size() && !lines.at(at).startsWith(open))
            ++at;
        QVERIFY2(at < lines.size(), qPrintable(path));
        const int playing = lines.indexOf(QStringLiteral("state=1 (Playing)"), at);
        const int end = lines.indexOf(QStringLiteral("mediaStatus=7 (EndOfMedia)"), at);
        const int next = lines.indexOf(QRegularExpression(QStringLiteral("^--- OPEN ")), at + 1);
        // With OPEN at 10, Playing at 14 and the next OPEN at 25, an end at 20 passes; one at 27
        // belongs to a later track. The last track has no next OPEN, so next is -1.
        QVERIFY2(playing > at && end > playing && (next < 0 || end < next), qPrintable(path));
    }
}

ONDAVOX_TEST_MAIN(VisualizationSoakTest)
#include "tst_visualizationsoak.moc"
