// The visualization panel without a capture device: stored settings bounded
// on loading, the save/load round trip, which view receives blocks, and the
// recurrence snapshots (manual, automatic, AUTO-forced). The capture runs on a
// scripted platform that reports a 48 kHz float mix; the tests feed blocks to
// the panel's handler and step its tick by hand. Runs on the X display so that
// the recurrence view gets an OpenGL context.

#include "musicscopeviewtestaccess.h"
#include "tests/audio/scriptedloopbackplatform.h"
#include "tests/support/testenvironment.h"
#include "tests/support/testsignals.h"

#include <memory>
#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>

using ondavox::test::differentChannels;
using ondavox::test::framesOf;

namespace {

// Frame counts below derive from this rate: a 2 s recurrence window is 96000 frames and the 12 s
// one is 576000.
constexpr int rate = 48000;
constexpr int blockFrames = 480; // one 10 ms capture packet

// An output mix of 32-bit float stereo at the test rate that hands out no
// packets: the tests deliver the blocks themselves.
std::unique_ptr<LoopbackPlatform> scriptedOutputMix() {
    auto platform = std::make_unique<ScriptedLoopbackPlatform>(std::make_shared<QStringList>());
    platform->mix = ScriptedLoopbackPlatform::extensible(true, 2, 32, 32, rate);
    return platform;
}

// Built on first use and then shared by the tests. The samples are interleaved, two floats per
// frame, which is why play() halves the vector's size to get frames: 4 s give 192000.
const QVector<float>& music() {
    static const QVector<float> signal = differentChannels(rate, 4.0);
    return signal;
}

// Delivers the given seconds of audio as capture packets, ticking the panel
// after every few packets as its 33 ms timer would.
void play(MusicScopeViewTestAccess& panel, double seconds) {
    // Static, so the position carries on across calls and across tests: two play() calls in a row
    // deliver continuous audio. No test may assume that the signal starts at its first frame.
    static int position = 0;
    const int total = music().size() / 2;
    // Whole packets: 1.0 s gives 100 blocks, 0.03 s gives 3. A remainder shorter than 10 ms is
    // dropped.
    const int blocks = int(seconds * rate / blockFrames);
    for (int i = 0; i < blocks; ++i) {
        // Restart before a block would read past the end. The 192000 frames hold exactly 400
        // blocks, so block 401 takes the first frames again.
        if (position + blockFrames > total)
            position = 0;
        panel.feed(framesOf(music(), position, blockFrames), blockFrames);
        position += blockFrames;
        // A tick after three packets stands for 30 ms of audio, close to the timer's period. The
        // audio itself is delivered far faster than real time.
        if (i % 3 == 2)
            panel.tick();
    }
    // Lets the panel see the last blocks as well. With 100 blocks the loop ticks last after block
    // 99, so the status text would otherwise lag by one packet.
    panel.tick();
}

} // namespace

// The tests drive a real panel through its widgets and compare both the control and the view
// behind it. Q_OBJECT in a .cpp file is why the moc output is included at the end.
class MusicScopeViewTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row. Without it the values saved
    // by one test would turn up where another expects defaults.
    void init() { QSettings().clear(); }

    void storedValuesAreBounded_data();
    void storedValuesAreBounded();
    void settingsRoundTrip();
    void graphViewWaitsForItsPage();
    void onlyTheVisibleViewReceivesBlocks();
    void spectrumEntriesShareTheirPage();
    void lissajousInfoNamesTheChosenColour();
    void collectingShowsProgress();
    void manualModeWaitsForGrab();
    void autoGrabFollowsTheUpdateInterval();
    void densityAndNeighboursMakeTheNextSnapshotImmediate_data();
    void densityAndNeighboursMakeTheNextSnapshotImmediate();
    void inputAndWindowRestartCollection_data();
    void inputAndWindowRestartCollection();
    void autoCycleMakesSnapshotsAutomatic();

private:
    // A shown panel on the recurrence page with a 2 s window, playing and so
    // capturing, its OpenGL context ready.
    bool prepareGraphPage(MusicScopeView& view, MusicScopeViewTestAccess& panel, bool autoGrab);
};

// Each row stores one value and names the text its control must show after loading. Numbers
// outside the range go to the nearest end, not back to the default.
void MusicScopeViewTest::storedValuesAreBounded_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");

    // The views are numbered 0 to 6, so 9 becomes 6 and -2 becomes 0.
    QTest::newRow("audioMode above the last view")
        << "visualization/audioMode" << QVariant(9) << "Recurrence graph 3D";
    QTest::newRow("audioMode below 0")
        << "visualization/audioMode" << QVariant(-2) << "Oscilloscope";
    // Some settings backends hand numbers back as strings, so text that holds a valid number must
    // be accepted as that number.
    QTest::newRow("audioMode as text")
        << "visualization/audioMode" << QVariant("4") << "Lissajous (X/Y)";
    // The size list ends at index 4, which is 16384 points; 7 is brought down to it.
    QTest::newRow("fftIndex above the last size") << "spectrum/fftIndex" << QVariant(7) << "16384";
    QTest::newRow("range below 0") << "spectrum/range" << QVariant(-1) << "-60 dB";
    QTest::newRow("points above the last") << "lissajous/points" << QVariant(40) << "8192";
    QTest::newRow("bin above the last") << "loudness/bin" << QVariant(3) << "1 LU";
    // Here the value is a length in milliseconds and not a list index. The panel's range is 5 to
    // 500 ms, narrower than what the oscilloscope accepts by itself.
    QTest::newRow("windowMs above 500") << "scope/windowMs" << QVariant(2000.0) << "500.0 ms";
    QTest::newRow("windowMs below 5") << "scope/windowMs" << QVariant(1.0) << "5.0 ms";
    QTest::newRow("graph window above 20") << "frg/window" << QVariant(99) << "20 s";
}

void MusicScopeViewTest::storedValuesAreBounded() {
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    // Has to come before the panel is constructed, because the stored values are read while it is
    // being built.
    QSettings().setValue(key, stored);
    MusicScopeView view;
    MusicScopeViewTestAccess panel(view);

    if (key == QLatin1String("visualization/audioMode")) {
        QCOMPARE(panel.modeCombo()->currentText(), shown);
        // Seven views share five pages, since views 1 to 3 are the spectrum entries on page 1. So
        // view 0 is page 0, view 4 is page 2, and the clamped 9 becomes view 6 on page 4.
        QCOMPARE(panel.currentPage(),
                 view.currentView() <= 3 ? qMin(view.currentView(), 1) : view.currentView() - 2);
    } else if (key == QLatin1String("spectrum/fftIndex")) {
        QCOMPARE(panel.fftCombo()->currentText(), shown);
        // The combo text alone would not show that the bounded value reached the analysis, so the
        // widget behind the control is asked too.
        QCOMPARE(panel.spectrum()->analysis().fftSize(), 16384);
    } else if (key == QLatin1String("spectrum/range")) {
        QCOMPARE(panel.rangeCombo()->currentText(), shown);
    } else if (key == QLatin1String("lissajous/points")) {
        QCOMPARE(panel.pointsCombo()->currentText(), shown);
        QCOMPARE(panel.lissajous()->points(), 8192);
    } else if (key == QLatin1String("loudness/bin")) {
        QCOMPARE(panel.binCombo()->currentText(), shown);
        QCOMPARE(panel.loudness()->binWidth(), 1.0f);
    } else if (key == QLatin1String("scope/windowMs")) {
        QCOMPARE(panel.scopeWindow()->text(), shown);
        // Compared with the spin box and not with a fixed number, so the check serves both rows:
        // 500 ms and 5 ms.
        QCOMPARE(panel.oscilloscope()->windowLengthMs(), panel.scopeWindow()->value());
    } else {
        QCOMPARE(panel.windowSpin()->text(), shown);
    }
}

void MusicScopeViewTest::settingsRoundTrip() {
    {
        // The first panel lives in its own block and is gone before the second one loads, so the
        // two share nothing but the stored settings.
        MusicScopeView view;
        MusicScopeViewTestAccess panel(view);
        // The defaults first: what a new user sees.
        QCOMPARE(view.currentView(), 0);
        // A change to a default belongs here as well as in the panel; init() has emptied the
        // store, so nothing saved can hide it.
        QCOMPARE(panel.scopeWindow()->value(), 100.0);
        QCOMPARE(panel.fftCombo()->currentText(), QStringLiteral("4096"));
        QCOMPARE(panel.spectrumInput()->currentText(), QStringLiteral("Mid"));
        QCOMPARE(panel.rangeCombo()->currentText(), QStringLiteral("-100 dB"));
        QCOMPARE(panel.xCombo()->currentText(), QStringLiteral("R"));
        QCOMPARE(panel.pointsCombo()->currentText(), QStringLiteral("2048"));
        QCOMPARE(panel.fpsCombo()->currentText(), QStringLiteral("30"));
        QCOMPARE(panel.binCombo()->currentText(), QStringLiteral("0.5 LU"));
        QCOMPARE(panel.decaySpin()->value(), 0.985);
        QCOMPARE(panel.windowSpin()->value(), 5);
        // Nothing is playing yet, so there is no capture to reconnect.
        QVERIFY(!panel.reconnectButton()->isEnabled());

        // The new values move away from the defaults, for instance decay from 0.985 to 0.5 and the
        // graph window from 5 to 12. A control that failed to load would show its default and be
        // noticed.
        panel.scopeInput()->setCurrentIndex(3);
        panel.scopeTrace()->setCurrentIndex(2);
        panel.scopeWindow()->setValue(37.5);
        panel.scopeGain()->setValue(2.5);
        view.setCurrentView(5);
        panel.fftCombo()->setCurrentIndex(4);
        panel.spectrumInput()->setCurrentIndex(3);
        panel.scaleCombo()->setCurrentIndex(0);
        panel.rangeCombo()->setCurrentIndex(0);
        panel.paletteCombo()->setCurrentIndex(2);
        panel.peakBox()->setChecked(false);
        panel.smoothingSpin()->setValue(0.25);
        panel.historySpin()->setValue(650);
        panel.xCombo()->setCurrentIndex(2);
        panel.yCombo()->setCurrentIndex(3);
        panel.lissajousColor()->setCurrentIndex(3);
        panel.pointsCombo()->setCurrentIndex(0);
        panel.fpsCombo()->setCurrentIndex(3);
        panel.gainXSpin()->setValue(0.4);
        panel.gainYSpin()->setValue(7.2);
        panel.trailSpin()->setValue(0.3);
        panel.haloSpin()->setValue(0.9);
        panel.gridBox()->setChecked(false);
        panel.glowBox()->setChecked(false);
        panel.smoothBox()->setChecked(false);
        panel.binCombo()->setCurrentIndex(0);
        panel.decaySpin()->setValue(0.5);
        panel.percentilesBox()->setChecked(false);
        panel.graphInput()->setCurrentIndex(1);
        panel.windowSpin()->setValue(12);
        panel.densitySpin()->setValue(45);
        panel.knnSpin()->setValue(3);
        panel.updateSpin()->setValue(17);
        panel.graphColor()->setCurrentIndex(2);
        panel.autoGrabBox()->setChecked(false);
        panel.rotateBox()->setChecked(false);
        panel.legendBox()->setChecked(false);
        // Saved explicitly, while the panel still exists, so the test does not depend on what its
        // destructor does.
        view.saveSettings();
    }

    QSettings settings;
    // Combos as their index, spin boxes as their value, check boxes as bool.
    QCOMPARE(settings.value("visualization/audioMode").toInt(), 5);
    // The index is stored and not the size it stands for: 4, not 16384. Reordering or inserting
    // combo entries would therefore change the meaning of settings already saved.
    QCOMPARE(settings.value("spectrum/fftIndex").toInt(), 4);
    QCOMPARE(settings.value("lissajous/points").toInt(), 0);
    QCOMPARE(settings.value("loudness/bin").toInt(), 0);
    QCOMPARE(settings.value("scope/windowMs").toDouble(), 37.5);
    QCOMPARE(settings.value("frg/k").toInt(), 3);
    QCOMPARE(settings.value("frg/auto").toBool(), false);
    // One key for each of the 37 controls and views set above. A setting that is added, dropped or
    // saved under two names changes the count, which a check of single keys would miss.
    QCOMPARE(settings.allKeys().size(), 37);

    // Built from the store alone. From here on the checks look at the views where they can, since
    // a control may show a loaded value that was never passed on.
    MusicScopeView view;
    MusicScopeViewTestAccess panel(view);
    QCOMPARE(panel.scopeInput()->currentIndex(), 3);
    QCOMPARE(panel.scopeTrace()->currentIndex(), 2);
    QCOMPARE(panel.scopeWindow()->value(), 37.5);
    QCOMPARE(panel.oscilloscope()->windowLengthMs(), 37.5);
    QCOMPARE(panel.scopeGain()->value(), 2.5);
    QCOMPARE(panel.oscilloscope()->displayGain(), 2.5);
    QCOMPARE(view.currentView(), 5);
    // View 5 lies on page 3, because the three spectrum entries take up one page.
    QCOMPARE(panel.currentPage(), 3);
    QCOMPARE(panel.spectrum()->analysis().fftSize(), 16384);
    QCOMPARE(panel.spectrum()->analysis().channel(), 3);
    QVERIFY(!panel.spectrum()->logScale());
    QCOMPARE(panel.rangeCombo()->currentIndex(), 0);
    QCOMPARE(panel.spectrum()->analysis().palette(), 2);
    QVERIFY(!panel.spectrum()->analysis().peakHold());
    QCOMPARE(panel.smoothingSpin()->value(), 0.25);
    QCOMPARE(panel.spectrum()->analysis().historyRows(), 650);
    QCOMPARE(panel.xCombo()->currentIndex(), 2);
    QCOMPARE(panel.yCombo()->currentIndex(), 3);
    QCOMPARE(panel.lissajousColor()->currentIndex(), 3);
    // Index 0 of the points list is 256 points, and index 3 of the rate list below is 60 frames
    // per second.
    QCOMPARE(panel.lissajous()->points(), 256);
    QCOMPARE(panel.lissajous()->fps(), 60);
    QCOMPARE(panel.lissajous()->gainX(), 0.4);
    QCOMPARE(panel.lissajous()->gainY(), 7.2);
    QCOMPARE(panel.lissajous()->persistence(), 0.3);
    QCOMPARE(panel.lissajous()->intensity(), 0.9);
    QVERIFY(!panel.gridBox()->isChecked());
    QVERIFY(!panel.glowBox()->isChecked());
    QVERIFY(!panel.smoothBox()->isChecked());
    // The bin list starts at 0.1 LU; its default of 0.5 LU and the 1 LU at its end are larger.
    QCOMPARE(panel.loudness()->binWidth(), 0.1f);
    QCOMPARE(panel.loudness()->decay(), 0.5f);
    QVERIFY(!panel.loudness()->showsPercentiles());
    QCOMPARE(panel.graphInput()->currentIndex(), 1);
    QCOMPARE(panel.windowSpin()->value(), 12);
    QCOMPARE(panel.densitySpin()->value(), 45);
    QCOMPARE(panel.knnSpin()->value(), 3);
    QCOMPARE(panel.updateSpin()->value(), 17);
    QCOMPARE(panel.graph()->colorMode(), 2);
    QVERIFY(!panel.autoGrabBox()->isChecked());
    QVERIFY(!panel.rotateBox()->isChecked());
    QVERIFY(!panel.legendBox()->isChecked());
    // The minimum dwell depends on the view. It is 8 s here, but on the recurrence page it equals
    // the update interval loaded above, 17 s.
    QCOMPARE(view.minimumDwellSeconds(), 8);
    view.setCurrentView(6);
    QCOMPARE(view.minimumDwellSeconds(), 17);
}

// The OpenGL view is made on the first show of its page, not with the panel,
// and then gets the stored settings, its place on the page and in the tab order.
void MusicScopeViewTest::graphViewWaitsForItsPage() {
    {
        // Starting on view 0 matters: with the recurrence page stored as the current one, the
        // first show would already make the view.
        QSettings settings;
        settings.setValue("visualization/audioMode", 0);
        settings.setValue("frg/color", 2);
        settings.setValue("frg/window", 12);
    }
    MusicScopeView view(scriptedOutputMix());
    MusicScopeViewTestAccess panel(view);
    view.resize(900, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setPlaybackActive(true);
    QVERIFY(panel.captureRunning());
    // Neither a running capture nor a change to some other page may create the OpenGL view.
    view.setCurrentView(4); // Lissajous: another page
    QVERIFY(!panel.graphMade());
    // Searches the widget tree as well, so a view that was made but not yet recorded by the panel
    // would also be found.
    QVERIFY(view.findChildren<FeatureRecurrenceGraphView*>().isEmpty());

    view.setCurrentView(6);
    QVERIFY(panel.graphMade());
    // Kept so that the end of the test can compare identity and not just existence.
    FeatureRecurrenceGraphView* graph = panel.graph();
    QCOMPARE(view.findChildren<FeatureRecurrenceGraphView*>().size(), 1);
    QVERIFY(graph->isVisible());
    QCOMPARE(graph->colorMode(), 2);
    // The stored 12 s at the captured 48 kHz: 576000 frames. A view made late must learn the rate
    // of a capture that is already running, not just the settings.
    QCOMPARE(graph->collectionCapacity(), 12 * rate);
    QCOMPARE(graph->minimumSize(), QSize(320, 110));
    QVERIFY(!graph->toolTip().isEmpty());
    // Inserting a widget only schedules the layout, so the positions below are not valid until the
    // events have run.
    QApplication::processEvents(); // the page lays out its new view
    // The view must sit between the row of controls and the status line. Added at the end of the
    // layout it would land below the status text.
    QVERIFY(graph->y() > panel.resetViewButton()->parentWidget()->geometry().top());
    QVERIFY(graph->y() + graph->height() <= panel.snapshotStatus()->geometry().top());
    // Tab order follows creation by default, which would put a view made this late after
    // everything else.
    QCOMPARE(panel.resetViewButton()->nextInFocusChain(), graph);
    play(panel, 0.5);
    // 50 blocks are 0.5 s; the limit leaves room for five of them.
    QVERIFY(graph->collectedSeconds() >= 0.45);

    // Back and forth: the same view stays.
    view.setCurrentView(0);
    view.setCurrentView(6);
    QCOMPARE(panel.graph(), graph);
    QCOMPARE(view.findChildren<FeatureRecurrenceGraphView*>().size(), 1);
}

// Starts on the recurrence page, then visits the spectrum, Lissajous and loudness pages and
// finally hides the panel, checking at each stop who has collected audio.
void MusicScopeViewTest::onlyTheVisibleViewReceivesBlocks() {
    MusicScopeView view(scriptedOutputMix());
    MusicScopeViewTestAccess panel(view);
    view.resize(900, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setPlaybackActive(true);
    QVERIFY(panel.captureRunning());

    view.setCurrentView(6);
    play(panel, 0.5);
    QVERIFY(panel.graph()->collectedSeconds() >= 0.45);
    QVERIFY(!panel.spectrum()->analysis().hasSpectrum());
    // The level meter is fed whichever page is shown. The limit of -20 dB is far above silence, so
    // it proves that the signal arrived.
    QVERIFY(panel.levelMeter()->levels().channel(0).rmsDb > -20.0);

    // A page change clears every view; from then on only the spectrum collects.
    view.setCurrentView(1);
    // Checked before any new audio is played, which shows that the page change itself emptied the
    // view.
    QCOMPARE(panel.graph()->collectedSeconds(), 0.0);
    play(panel, 0.5);
    QVERIFY(panel.spectrum()->analysis().hasSpectrum());
    QCOMPARE(panel.graph()->collectedSeconds(), 0.0);
    QVERIFY(!panel.lissajous()->isActive());
    QVERIFY(!panel.loudness()->isActive());

    // Activity moves with the page: the view that is left goes inactive and the one entered
    // becomes active, without any audio in between.
    view.setCurrentView(4);
    QVERIFY(panel.lissajous()->isActive());
    QVERIFY(!panel.loudness()->isActive());
    view.setCurrentView(5);
    QVERIFY(!panel.lissajous()->isActive());
    QVERIFY(panel.loudness()->isActive());
    // 350 blocks, enough to fill the loudness window, so that the hide below has something to
    // clear.
    play(panel, 3.5);
    QVERIFY(panel.loudness()->windowFull());
    QVERIFY(!panel.spectrum()->analysis().hasSpectrum());
    // Hiding the panel counts like leaving the page: the view stops and gives up its data although
    // the current view stays 5.
    view.hide();
    QVERIFY(!panel.loudness()->isActive());
    QVERIFY(!panel.loudness()->windowFull());
}

// Moving among views 1 to 3 changes the display mode and keeps the data; leaving their page clears
// it.
void MusicScopeViewTest::spectrumEntriesShareTheirPage() {
    MusicScopeView view(scriptedOutputMix());
    MusicScopeViewTestAccess panel(view);
    view.resize(900, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setPlaybackActive(true);
    QVERIFY(panel.captureRunning());
    int callbacks = 0;
    view.viewChangedCallback = [&] { ++callbacks; };

    view.setCurrentView(1);
    play(panel, 1.0);
    // The write position of the waterfall. If it is unchanged after the switch, the history was
    // neither cleared nor started again.
    const int head = panel.spectrum()->analysis().waterfallHead();
    view.setCurrentView(3);
    // The display mode is the view number less one: view 3 gives 2, view 2 gives 1.
    QCOMPARE(panel.spectrum()->displayMode(), 2);
    QVERIFY(panel.spectrum()->analysis().hasSpectrum());
    QCOMPARE(panel.spectrum()->analysis().waterfallHead(), head);
    view.setCurrentView(2);
    QCOMPARE(panel.spectrum()->displayMode(), 1);
    QVERIFY(panel.spectrum()->analysis().hasSpectrum());
    view.setCurrentView(0);
    QVERIFY(!panel.spectrum()->analysis().hasSpectrum());
    // One call for each real change: to 1, 3, 2 and 0.
    QCOMPARE(callbacks, 4);
    // Out-of-range requests are ignored here, unlike stored values, which are clamped. Clamping
    // would have turned 7 into view 6 and raised the count.
    view.setCurrentView(7);
    view.setCurrentView(-1);
    QCOMPARE(view.currentView(), 0);
    QCOMPARE(callbacks, 4);
}

// Returns a bool because the Qt Test macros leave a function with a plain return, which would not
// compile here. Callers wrap the call in QVERIFY so that a failed step ends the test.
bool MusicScopeViewTest::prepareGraphPage(MusicScopeView& view, MusicScopeViewTestAccess& panel,
                                          bool autoGrab) {
    panel.autoGrabBox()->setChecked(autoGrab);
    // Two seconds need 200 blocks. The settings are made before playback starts, so that no change
    // of window restarts a collection under way.
    panel.windowSpin()->setValue(2);
    panel.rotateBox()->setChecked(false);
    view.resize(900, 700);
    view.setCurrentView(6);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return false;
    // The context is created some time after the view is shown, so wait for it before any test
    // asks for a snapshot.
    if (!QTest::qWaitFor(
            [&] { return panel.graph()->context() && panel.graph()->context()->isValid(); }))
        return false;
    view.setPlaybackActive(true);
    // The status text is part of the precondition: collection has begun and the buffer is still
    // empty.
    return panel.captureRunning() && panel.snapshotStatus()->text() ==
                                         QLatin1String("Collecting audio for the next snapshot");
}

// Follows the status line from idle, through a panel that opens on the recurrence page, to a
// half-filled buffer.
void MusicScopeViewTest::collectingShowsProgress() {
    MusicScopeView view(scriptedOutputMix());
    MusicScopeViewTestAccess panel(view);
    QCOMPARE(panel.snapshotStatus()->text(), QStringLiteral("Play music to collect audio"));
    // Written after the first panel was built, so these values affect just the short-lived second
    // one. The helper sets the first panel's window to 2 s.
    QSettings().setValue("frg/window", 9);
    QSettings().setValue("visualization/audioMode", 6);
    {
        MusicScopeView stored;
        QCOMPARE(MusicScopeViewTestAccess(stored).snapshotStatus()->text(),
                 QStringLiteral("Play music to collect audio"));
    }
    QVERIFY(prepareGraphPage(view, panel, true));
    play(panel, 1.0);
    // 100 of the 200 blocks needed. Until the buffer is full there is nothing to grab, so the
    // button stays disabled.
    QCOMPARE(panel.snapshotStatus()->text(), QStringLiteral("Collecting audio: 1.0 / 2 s"));
    QVERIFY(!panel.grabButton()->isEnabled());
    QVERIFY(!panel.graph()->hasGraph());
}

void MusicScopeViewTest::manualModeWaitsForGrab() {
    MusicScopeView view(scriptedOutputMix());
    MusicScopeViewTestAccess panel(view);
    QVERIFY(prepareGraphPage(view, panel, false));
    // 210 blocks, ten more than the window needs, so that a tick surely sees the full buffer.
    play(panel, 2.1);
    QCOMPARE(panel.snapshotStatus()->text(), QStringLiteral("Buffer ready - press Grab"));
    QVERIFY(panel.grabButton()->isEnabled());
    // Audio goes on arriving after the buffer is full, and still no snapshot may appear unasked.
    play(panel, 1.0);
    QVERIFY(!panel.graph()->hasGraph());

    // A real click, so the button's connection is tested along with the grab.
    QTest::mouseClick(panel.grabButton(), Qt::LeftButton);
    QVERIFY(panel.graph()->hasGraph());
    const QString summary = panel.snapshotStatus()->text();
    // The 30 points/s and k=12 are the defaults, which the helper leaves alone. The build time
    // differs from run to run, so just the text around it is compared.
    QVERIFY2(summary.startsWith(QStringLiteral("Snapshot: 2 s, 30 points/s, k=12 | build ")),
             qPrintable(summary));
    QVERIFY(summary.endsWith(QStringLiteral(" ms")));
    // The summary stays: no "Buffer ready" again, no automatic snapshot.
    panel.graph()->clearGraph();
    play(panel, 1.0);
    QCOMPARE(panel.snapshotStatus()->text(), summary);
    QVERIFY(!panel.graph()->hasGraph());
}

void MusicScopeViewTest::autoGrabFollowsTheUpdateInterval() {
    MusicScopeView view(scriptedOutputMix());
    MusicScopeViewTestAccess panel(view);
    // Set before the helper starts the capture, so the interval is in force from the first
    // snapshot on.
    panel.updateSpin()->setValue(4);
    QVERIFY(prepareGraphPage(view, panel, true));
    // 190 blocks, ten short of a full window; the 20 that follow complete it.
    play(panel, 1.9);
    QVERIFY(!panel.graph()->hasGraph());
    play(panel, 0.2);
    // Taken on the first tick with a full buffer.
    QVERIFY(panel.graph()->hasGraph());
    QVERIFY(panel.snapshotStatus()->text().startsWith(QStringLiteral("Snapshot: 2 s")));

    // The clock is real: deliver audio at its own pace and note when the
    // next snapshot comes. Well inside 4 s nothing happens...
    panel.graph()->clearGraph();
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < 2500) {
        // Three packets and two ticks for every 30 ms waited, so the buffer stays full and only
        // the interval holds the snapshot back.
        play(panel, 0.03);
        QTest::qWait(30);
        QVERIFY(!panel.graph()->hasGraph());
    }
    // ...and after 4 s the next one is taken.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // The condition feeds the panel itself, as qWaitFor() runs just the event loop between
            // its polls and no capture device delivers audio.
            play(panel, 0.03);
            return panel.graph()->hasGraph();
        },
        6000));
    QVERIFY(since.elapsed() >= 4000);
}

// Each row changes one value and expects it in the new summary while the other keeps its default.
void MusicScopeViewTest::densityAndNeighboursMakeTheNextSnapshotImmediate_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("summary");
    QTest::newRow("Density") << "density" << 20 << "Snapshot: 2 s, 20 points/s, k=12 | build ";
    QTest::newRow("k-NN") << "knn" << 5 << "Snapshot: 2 s, 30 points/s, k=5 | build ";
}

void MusicScopeViewTest::densityAndNeighboursMakeTheNextSnapshotImmediate() {
    QFETCH(QString, control);
    QFETCH(int, value);
    QFETCH(QString, summary);
    MusicScopeView view(scriptedOutputMix());
    MusicScopeViewTestAccess panel(view);
    // Thirty seconds is far longer than the test runs, so a second snapshot cannot be due to the
    // interval.
    panel.updateSpin()->setValue(30);
    QVERIFY(prepareGraphPage(view, panel, true));
    play(panel, 2.1);
    QVERIFY(panel.graph()->hasGraph());
    panel.graph()->clearGraph();
    // The control step: without a changed setting, more audio and more ticks bring no new
    // snapshot.
    play(panel, 0.3);
    QVERIFY(!panel.graph()->hasGraph());

    (control == QLatin1String("density") ? panel.densitySpin() : panel.knnSpin())->setValue(value);
    // Density and neighbour count affect how the graph is built and not which audio is collected,
    // so the buffer must survive the change.
    QVERIFY(panel.graph()->isBufferFull());
    // A single tick with no new audio: the snapshot has to come from what was already collected.
    panel.tick();
    QVERIFY(panel.graph()->hasGraph());
    QVERIFY2(panel.snapshotStatus()->text().startsWith(summary),
             qPrintable(panel.snapshotStatus()->text()));
}

// The counterpart to density and k-NN: these two controls decide what is collected, so the old
// audio no longer fits.
void MusicScopeViewTest::inputAndWindowRestartCollection_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("Input") << "input";
    QTest::newRow("Window") << "window";
}

void MusicScopeViewTest::inputAndWindowRestartCollection() {
    QFETCH(QString, control);
    MusicScopeView view(scriptedOutputMix());
    MusicScopeViewTestAccess panel(view);
    QVERIFY(prepareGraphPage(view, panel, true));
    // Begins with a finished snapshot and an enabled button, so that the checks below see both
    // being taken back.
    play(panel, 2.1);
    QVERIFY(panel.graph()->hasGraph());
    QVERIFY(panel.grabButton()->isEnabled());

    if (control == QLatin1String("input"))
        panel.graphInput()->setCurrentIndex(0);
    else
        panel.windowSpin()->setValue(3);
    // No tick has run since the change, so the reset must happen in the control's handler and not
    // on the next tick.
    QVERIFY(!panel.graph()->hasGraph());
    QVERIFY(!panel.graph()->isBufferFull());
    QCOMPARE(panel.graph()->collectedSeconds(), 0.0);
    QVERIFY(!panel.grabButton()->isEnabled());
    QCOMPARE(panel.snapshotStatus()->text(),
             QStringLiteral("Collecting audio for the next snapshot"));
    play(panel, 0.5);
    // The text after the slash is left out because it differs by row: 2 s for Input, 3 s for
    // Window.
    QVERIFY(panel.snapshotStatus()->text().startsWith(QStringLiteral("Collecting audio: 0.5 / ")));
}

void MusicScopeViewTest::autoCycleMakesSnapshotsAutomatic() {
    MusicScopeView view(scriptedOutputMix());
    MusicScopeViewTestAccess panel(view);
    QVERIFY(prepareGraphPage(view, panel, false));
    // The helper left the automatic box unchecked, so the snapshot that follows without a click is
    // due to AUTO.
    view.setAutoCycleActive(true);
    play(panel, 2.1);
    QVERIFY(panel.graph()->hasGraph());
    QVERIFY(panel.snapshotStatus()->text().startsWith(QStringLiteral("Snapshot: ")));
    view.setAutoCycleActive(false);
    panel.graph()->clearGraph();
    play(panel, 0.5);
    QVERIFY(!panel.graph()->hasGraph());
}

// Neither a shown panel nor audio is needed, as the info text follows from the settings alone.
void MusicScopeViewTest::lissajousInfoNamesTheChosenColour() {
    MusicScopeView view;
    MusicScopeViewTestAccess panel(view);
    QComboBox* colour = panel.lissajousColor();
    QCOMPARE(colour->count(), 4);
    for (int i = 0; i < colour->count(); ++i) {
        colour->setCurrentIndex(i);
        // Takes the expected name from the combo, so renaming an entry in one place but not in the
        // info text fails. There is no space after the colon.
        QVERIFY2(panel.lissajous()->infoText().contains("Color:" + colour->itemText(i)),
                 qPrintable(panel.lissajous()->infoText()));
    }
}

ONDAVOX_TEST_MAIN(MusicScopeViewTest)
#include "tst_musicscopeview.moc"
