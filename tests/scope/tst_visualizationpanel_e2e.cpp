// The visualization panel in the real main window, with the real media player
// playing into the harness's null sink and the real loopback capture of that
// sink's monitor: status lines, level meter, every view painting what it
// receives, pause and tab switches, a vanished audio server and a sink that
// stops delivering.

#include "musicscopeviewtestaccess.h"
#include "tests/player/playertestaccess.h"
#include "tests/support/testenvironment.h"

#include <cmath>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QOpenGLWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSettings>
#include <QTabWidget>

namespace {

constexpr int visualizationsTab = 1;
constexpr int albumTab = 0;
// The harness's server is PulseAudio itself, and the texts name it.
const QString outputMixLine =
    QStringLiteral("PulseAudio default output - 48000 Hz - stereo - dBFS");
const QString readyLine = QStringLiteral("PulseAudio: ready - play a track");
const QString connectingLine = QStringLiteral("Connecting to the default PulseAudio output...");
const QString noPacketsLine =
    QStringLiteral("PulseAudio: no audio packets - check output device or reconnect");

// True when `first` was shown and `second` came straight after it.
bool followsDirectly(const QStringList& texts, const QString& first, const QString& second) {
    const int at = texts.lastIndexOf(first);
    return at >= 0 && at + 1 < texts.size() && texts.at(at + 1) == second;
}

// Index of our capture's record stream on the harness server, or empty.
QString captureStreamIndex() {
    QProcess process;
    process.start("pactl", {"list", "short", "source-outputs"});
    process.waitForFinished(15000);
    const QStringList lines =
        QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return lines.size() == 1 ? lines.first().section('\t', 0, 0) : QString();
}

QString harnessSink() {
    return qEnvironmentVariable("ONDAVOX_TEST_SINK", "ondavox_null");
}

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    const bool ok = process.waitForFinished(30000) &&
                    process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok)
        qWarning().noquote() << program << arguments.join(' ') << process.readAllStandardError();
    return ok;
}

bool audioServer(const QString& command) {
    return run("bash", {ondavox::test::sourceDir() + "/scripts/audio-server", command});
}

// The texts the panel's status label shows, in order. "Connecting..." is
// replaced within the same call that starts the capture, so the label is also
// read whenever the program logs a line (the capture logs its start).
class StatusRecorder {
public:
    explicit StatusRecorder(QLabel* label) {
        watched = label;
        texts.clear();
        // The capture's progress lines are off unless asked for.
        QLoggingCategory::setFilterRules(QStringLiteral("ondavox.capture.info=true"));
        previous = qInstallMessageHandler(&StatusRecorder::onMessage);
    }
    ~StatusRecorder() {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        watched = nullptr;
    }
    static void sample() {
        if (watched && (texts.isEmpty() || texts.last() != watched->text()))
            texts << watched->text();
    }
    static QStringList texts;

private:
    static void onMessage(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
        sample();
        if (previous)
            previous(type, context, message);
    }
    static QLabel* watched;
    static QtMessageHandler previous;
};
QStringList StatusRecorder::texts;
QLabel* StatusRecorder::watched = nullptr;
QtMessageHandler StatusRecorder::previous = nullptr;

// Pixels of a strong colour: traces, bars and graph points, not the grey
// grids, labels and dark backgrounds every idle view paints.
int vividPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgb(line[x]);
            if (c.hsvSaturation() >= 110 && c.value() >= 110)
                ++count;
        }
    }
    return count;
}

QImage grabOf(QWidget* widget) {
    // The recurrence view renders into a framebuffer object of its own.
    if (auto* gl = qobject_cast<QOpenGLWidget*>(widget))
        return gl->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class VisualizationPanelEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void statusAndMeterFollowPlayback();
    void everyViewPaintsTheCapture();
    void lostStreamShowsErrorAndReconnectRecovers();
    void stoppedServerShowsErrorAndReconnectRecovers();
    void silentSinkTripsTheWatchdogOnce();

private:
    struct Session {
        MainWindow window;
        PlayerTestAccess player{window};
        QTabWidget* tabs = nullptr;
        MusicScopeView* view = nullptr;
        std::unique_ptr<MusicScopeViewTestAccess> panel;
    };
    // A shown main window on the Visualizations tab with the queue
    // tone, chords at full volume, not yet playing.
    bool open(Session& s);
    bool waitForStatus(Session& s, const QString& text, int ms = 15000);
    QString track(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

void VisualizationPanelEndToEndTest::initTestCase() {
    if (qEnvironmentVariableIsEmpty("ONDAVOX_HARNESS_DIR"))
        QSKIP("needs the test harness's private audio server (scripts/test)");
    QVERIFY(dir.isValid());
    QVERIFY(audioServer("start"));
    // A 997 Hz sine at -6 dBFS peak: its RMS is -9.03 dBFS.
    QVERIFY(run("sox", {"-n", "-r", "48000", "-c", "2", "-b", "16", track("tone.wav"), "synth",
                        "40", "sine", "997", "vol", "-6dB"}));
    // Three chords of three notes, a few seconds each, repeated.
    const QList<QList<int>> chords{{262, 330, 392}, {220, 277, 330}, {196, 247, 294}};
    QStringList parts;
    for (int c = 0; c < chords.size(); ++c) {
        QStringList notes;
        for (int n = 0; n < 3; ++n) {
            const QString note = track(QStringLiteral("note%1%2.wav").arg(c).arg(n));
            QVERIFY(run("sox", {"-n", "-r", "48000", "-c", "2", "-b", "16", note, "synth", "4",
                                "pluck", QString::number(chords[c][n]), "vol", "0.6"}));
            notes << "-v"
                  << "1" << note;
        }
        parts << track(QStringLiteral("chord%1.wav").arg(c));
        QVERIFY(run("sox", QStringList{"-m"} + notes + QStringList{parts.last()}));
    }
    QVERIFY(run("sox", parts + parts + parts + QStringList{track("chords.wav")}));
}

void VisualizationPanelEndToEndTest::init() {
    QSettings().clear();
    QVERIFY(audioServer("start"));
}

void VisualizationPanelEndToEndTest::cleanup() {
    run("pactl", {"suspend-sink", harnessSink(), "0"});
    audioServer("start");
}

bool VisualizationPanelEndToEndTest::open(Session& s) {
    // The panel has no meta-object of its own: find it by its object name.
    s.view =
        static_cast<MusicScopeView*>(s.window.findChild<QWidget*>(QStringLiteral("scopeContent")));
    auto* scroll = s.window.findChild<QScrollArea*>(QStringLiteral("audioScroll"));
    for (QTabWidget* tabs : s.window.findChildren<QTabWidget*>()) {
        if (scroll && tabs->indexOf(scroll) == visualizationsTab)
            s.tabs = tabs;
    }
    if (!s.tabs || !s.view || scroll->widget() != s.view)
        return false;
    s.panel = std::make_unique<MusicScopeViewTestAccess>(*s.view);
    s.player.volumeSlider()->setValue(100);
    s.player.appendToQueue({track("tone.wav"), track("chords.wav")});
    s.window.resize(1400, 900);
    s.window.show();
    if (!QTest::qWaitForWindowExposed(&s.window))
        return false;
    s.tabs->setCurrentIndex(visualizationsTab);
    return s.view->isVisible() && s.panel->statusLabel()->text() == readyLine;
}

bool VisualizationPanelEndToEndTest::waitForStatus(Session& s, const QString& text, int ms) {
    return QTest::qWaitFor(
        [&] {
            StatusRecorder::sample();
            return s.panel->statusLabel()->text() == text;
        },
        ms);
}

void VisualizationPanelEndToEndTest::statusAndMeterFollowPlayback() {
    Session s;
    QVERIFY(open(s));
    StatusRecorder status(s.panel->statusLabel());
    QVERIFY(!s.panel->reconnectButton()->isEnabled());

    s.player.playTrack(track("tone.wav"));
    QVERIFY(waitForStatus(s, outputMixLine));
    QVERIFY2(followsDirectly(StatusRecorder::texts, connectingLine, outputMixLine),
             qPrintable(StatusRecorder::texts.join(" | ")));
    QVERIFY2(s.panel->statusLabel()->toolTip().contains("the default PulseAudio output"),
             qPrintable(s.panel->statusLabel()->toolTip()));
    QVERIFY(s.panel->captureRunning());
    QVERIFY(s.panel->reconnectButton()->isEnabled());

    // The null sink may take a moment to deliver its first monitor data.
    const auto& levels = s.panel->levelMeter()->levels();
    QVERIFY(QTest::qWaitFor([&] { return levels.channel(0).rmsDb > -30.0; }, 10000));
    QTest::qWait(1500);
    for (int channel = 0; channel < 2; ++channel) {
        QVERIFY2(std::fabs(levels.channel(channel).rmsDb - (-9.03)) < 1.0,
                 qPrintable(QString::number(levels.channel(channel).rmsDb)));
        QVERIFY2(std::fabs(levels.channel(channel).peakDb - (-6.0)) < 1.0,
                 qPrintable(QString::number(levels.channel(channel).peakDb)));
    }
    QVERIFY(s.panel->oscilloscope()->hasWindow());

    // Pause: capture stops, the views are cleared.
    StatusRecorder::texts.clear();
    s.player.togglePlayPause();
    QVERIFY(waitForStatus(s, readyLine));
    QVERIFY(!s.panel->captureRunning());
    QVERIFY(!s.panel->capture()->isRunning());
    QVERIFY(!s.panel->reconnectButton()->isEnabled());
    QVERIFY(!s.panel->oscilloscope()->hasWindow());
    QVERIFY(levels.channel(0).rmsDb < -59.0);

    // Resume: connecting again, then the mix line.
    StatusRecorder::texts.clear();
    s.player.togglePlayPause();
    QVERIFY(waitForStatus(s, outputMixLine));
    QVERIFY2(followsDirectly(StatusRecorder::texts, connectingLine, outputMixLine),
             qPrintable(StatusRecorder::texts.join(" | ")));
    QVERIFY(QTest::qWaitFor([&] { return s.panel->oscilloscope()->hasWindow(); }, 10000));

    // The Album tab: capture stops and every view is cleared; back again it runs.
    s.tabs->setCurrentIndex(albumTab);
    QVERIFY(!s.view->isVisible());
    QVERIFY(!s.panel->captureRunning());
    QVERIFY(!s.panel->capture()->isRunning());
    QVERIFY(!s.panel->oscilloscope()->hasWindow());
    QVERIFY(levels.channel(0).rmsDb < -59.0);
    QTest::qWait(300);
    QVERIFY(!s.panel->capture()->isRunning());
    s.tabs->setCurrentIndex(visualizationsTab);
    QVERIFY(waitForStatus(s, outputMixLine));
    QVERIFY(s.panel->capture()->isRunning());

    // Stopping releases the player: capture stops.
    s.player.stopPlayback(true);
    QVERIFY(waitForStatus(s, readyLine));
    QVERIFY(!s.panel->capture()->isRunning());
}

void VisualizationPanelEndToEndTest::everyViewPaintsTheCapture() {
    Session s;
    QVERIFY(open(s));
    s.panel->windowSpin()->setValue(2);
    s.panel->autoGrabBox()->setChecked(true);
    s.window.resize(1600, 1000);
    const QString shots = qEnvironmentVariable("ONDAVOX_SCREENSHOT_DIR");

    const QList<QWidget*> views{s.panel->oscilloscope(), s.panel->spectrum(),  s.panel->spectrum(),
                                s.panel->spectrum(),     s.panel->lissajous(), s.panel->loudness(),
                                s.panel->graph()};
    // Idle pictures: nothing captured yet.
    QVector<int> idle;
    for (int i = 0; i < views.size(); ++i) {
        s.view->setCurrentView(i);
        QTest::qWait(150);
        idle << vividPixels(grabOf(views[i]));
    }

    s.view->setCurrentView(0);
    s.player.playTrack(track("chords.wav"));
    QVERIFY(waitForStatus(s, outputMixLine));
    QVERIFY(QTest::qWaitFor([&] { return s.panel->oscilloscope()->hasWindow(); }, 10000));

    for (int i = 0; i < views.size(); ++i) {
        s.view->setCurrentView(i);
        QCOMPARE(s.panel->stack()->currentWidget()->isAncestorOf(views[i]), true);
        switch (i) {
        case 0:
            QVERIFY(QTest::qWaitFor([&] { return s.panel->oscilloscope()->hasWindow(); }, 5000));
            break;
        case 5:
            QVERIFY(QTest::qWaitFor([&] { return s.panel->loudness()->windowFull(); }, 8000));
            break;
        case 6:
            QVERIFY(QTest::qWaitFor([&] { return s.panel->graph()->hasGraph(); }, 10000));
            break;
        default:
            break;
        }
        // Let the view's own refresh paint what it has (and trails build).
        QTest::qWait(i >= 1 && i <= 3 ? 2500 : 1200);
        int vivid = 0;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         vivid = vividPixels(grabOf(views[i]));
                         return vivid > idle[i] + 200;
                     },
                     8000),
                 qPrintable(QStringLiteral("view %1: %2 vivid pixels, idle %3")
                                .arg(i)
                                .arg(vivid)
                                .arg(idle[i])));
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            static const char* names[] = {"oscilloscope", "spectrum-waterfall", "spectrum",
                                          "waterfall",    "lissajous",          "loudness",
                                          "recurrence"};
            s.view->grab().save(QDir(shots).filePath(
                QStringLiteral("%1-%2.png").arg(i + 1).arg(QLatin1String(names[i]))));
        }
    }
    QVERIFY(s.panel->captureRunning());
    s.player.stopPlayback(true);
}

void VisualizationPanelEndToEndTest::lostStreamShowsErrorAndReconnectRecovers() {
    Session s;
    QVERIFY(open(s));
    s.player.playTrack(track("tone.wav"));
    QVERIFY(waitForStatus(s, outputMixLine));
    QVERIFY(QTest::qWaitFor([&] { return s.panel->oscilloscope()->hasWindow(); }, 10000));

    // The server ends our record stream; the player plays on.
    const QString stream = captureStreamIndex();
    QVERIFY(!stream.isEmpty());
    QVERIFY(run("pacmd", {"kill-source-output", stream}));
    QVERIFY(QTest::qWaitFor(
        [&] { return s.panel->statusLabel()->text().startsWith(QStringLiteral("PulseAudio error: ")); },
        10000));
    const QString error = s.panel->statusLabel()->text();
    QVERIFY2(error.size() > QStringLiteral("PulseAudio error: ").size(), qPrintable(error));
    QVERIFY(!s.panel->captureRunning());
    QVERIFY(!s.panel->capture()->isRunning());
    QVERIFY(!s.panel->oscilloscope()->hasWindow());
    // Nothing is retried by itself.
    QTest::qWait(600);
    QCOMPARE(s.panel->statusLabel()->text(), error);
    QVERIFY(!s.panel->capture()->isRunning());

    QVERIFY(s.panel->reconnectButton()->isEnabled());
    QTest::mouseClick(s.panel->reconnectButton(), Qt::LeftButton);
    QVERIFY(waitForStatus(s, outputMixLine));
    QVERIFY(s.panel->captureRunning());
    QVERIFY(QTest::qWaitFor([&] { return s.panel->oscilloscope()->hasWindow(); }, 10000));
    s.player.stopPlayback(true);
}

void VisualizationPanelEndToEndTest::stoppedServerShowsErrorAndReconnectRecovers() {
    Session s;
    QVERIFY(open(s));
    s.player.playTrack(track("tone.wav"));
    QVERIFY(waitForStatus(s, outputMixLine));
    StatusRecorder status(s.panel->statusLabel());

    QVERIFY(audioServer("stop"));
    // The capture notices at its next poll. The player loses its stream too;
    // when it reports that, it is released and the panel goes idle.
    QVERIFY(QTest::qWaitFor(
        [&] {
            StatusRecorder::sample();
            return !StatusRecorder::texts.filter(QRegularExpression("^PulseAudio error: .+")).isEmpty();
        },
        10000));
    QVERIFY(!s.panel->capture()->isRunning());

    QVERIFY(audioServer("start"));
    if (s.player.player()) {
        QTest::mouseClick(s.panel->reconnectButton(), Qt::LeftButton);
    } else {
        qInfo("the player was released with the server; playing again");
        s.player.playTrack(track("tone.wav"));
    }
    QVERIFY(waitForStatus(s, outputMixLine));
    QVERIFY(s.panel->captureRunning());
    s.player.stopPlayback(true);
}

void VisualizationPanelEndToEndTest::silentSinkTripsTheWatchdogOnce() {
    Session s;
    QVERIFY(open(s));
    s.player.playTrack(track("tone.wav"));
    QVERIFY(waitForStatus(s, outputMixLine));
    QVERIFY(QTest::qWaitFor([&] { return s.panel->oscilloscope()->hasWindow(); }, 10000));

    QElapsedTimer silence;
    QVERIFY(run("pactl", {"suspend-sink", harnessSink(), "1"}));
    silence.start();
    QVERIFY(waitForStatus(s, noPacketsLine, 5000));
    qInfo("watchdog text after %lld ms of suspension", silence.elapsed());
    QVERIFY(s.panel->packetsStale());
    QVERIFY(s.panel->captureRunning());
    QVERIFY(s.panel->capture()->isRunning());
    QVERIFY(!s.panel->oscilloscope()->hasWindow());
    QVERIFY(s.panel->levelMeter()->levels().channel(0).rmsDb < -59.0);

    // The views were cleared once; mark the snapshot line (a clear would
    // rewrite it) and check the returning blocks leave it alone.
    s.panel->snapshotStatus()->setText(QStringLiteral("marker"));
    QVERIFY(run("pactl", {"suspend-sink", harnessSink(), "0"}));
    QVERIFY(waitForStatus(s, outputMixLine, 10000));
    QVERIFY(!s.panel->packetsStale());
    QCOMPARE(s.panel->snapshotStatus()->text(), QStringLiteral("marker"));
    QVERIFY(QTest::qWaitFor([&] { return s.panel->oscilloscope()->hasWindow(); }, 5000));
    s.player.stopPlayback(true);
}

ONDAVOX_TEST_MAIN(VisualizationPanelEndToEndTest)
#include "tst_visualizationpanel_e2e.moc"
