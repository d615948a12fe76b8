// The media keys of Windows: each WM_APPCOMMAND the program acts on presses
// the matching control, the others go on to the system.
#include "tests/support/testenvironment.h"
#include "player/core/appcommandfilter.h"
#include "player/core/mediacontrols.h"

#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Records which operation each key asked for.
class RecordingControls : public MediaControls {
public:
    // Names in call order. The tests compare them as strings with the "call" column of the data,
    // so both must be spelled alike.
    QStringList calls;

    MediaControlsState mediaState() const override { return {}; }
    qint64 positionMs() const override { return 0; }
    void play() override { calls << "play"; }
    void pause() override { calls << "pause"; }
    void playPause() override { calls << "playPause"; }
    void stop() override { calls << "stop"; }
    void next() override { calls << "next"; }
    void previous() override { calls << "previous"; }
    void seekTo(qint64) override { calls << "seekTo"; }
    void setVolumePercent(int) override { calls << "setVolumePercent"; }
    void setRepeat(bool) override { calls << "setRepeat"; }
    void raiseWindow() override { calls << "raiseWindow"; }
    void quit() override { calls << "quit"; }
    void openPaths(const QStringList&) override { calls << "openPaths"; }
};

} // namespace

class TestAppCommandFilter : public QObject {
    Q_OBJECT

private slots:
    // The command codes of winuser.h (APPCOMMAND_*).
    void commandsPressTheirControl_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("call");
        QTest::newRow("MEDIA_PLAY_PAUSE") << 14 << "playPause";
        QTest::newRow("MEDIA_PLAY") << 46 << "play";
        QTest::newRow("MEDIA_PAUSE") << 47 << "pause";
        QTest::newRow("MEDIA_STOP") << 13 << "stop";
        QTest::newRow("MEDIA_NEXTTRACK") << 11 << "next";
        QTest::newRow("MEDIA_PREVIOUSTRACK") << 12 << "previous";
        // An empty call marks a command that is left to the system: perform() must return false
        // and record nothing.
        QTest::newRow("VOLUME_UP") << 10 << "";
        QTest::newRow("VOLUME_MUTE") << 8 << "";
        QTest::newRow("BROWSER_BACKWARD") << 1 << "";
        QTest::newRow("MEDIA_FAST_FORWARD") << 49 << "";
    }
    void commandsPressTheirControl() {
        QFETCH(int, command);
        QFETCH(QString, call);
        RecordingControls controls;
        const bool handled = AppCommandFilter::perform(AppCommandFilter::actionOf(command), controls);
        QCOMPARE(handled, !call.isEmpty());
        // The whole list is compared, so a control pressed twice fails too. An empty name has to
        // become an empty list, because QStringList{""} would hold one entry.
        QCOMPARE(controls.calls, call.isEmpty() ? QStringList() : QStringList{call});
#ifdef Q_OS_WIN
        // The same command as the system sends it to the window, from a key
        // (FAPPCOMMAND_KEY in the device bits).
        RecordingControls viaMessage;
        // A recorder of its own keeps the direct call above out of this list, so comparing the two
        // lists shows that both ways press the same control.
        AppCommandFilter filter(viaMessage);
        MSG msg{};
        msg.message = WM_APPCOMMAND;
        // The command shares the high word with the device bits. FAPPCOMMAND_KEY is 0, so command
        // 14 gives 14 << 16 = 0x000E0000; the low word, the key state, stays 0.
        msg.lParam = MAKELPARAM(0, command | FAPPCOMMAND_KEY);
        long result = 0;
        QCOMPARE(filter.nativeEventFilter("windows_generic_MSG", &msg, &result), !call.isEmpty());
        QCOMPARE(viaMessage.calls, controls.calls);
        // Windows expects TRUE from a window that processed WM_APPCOMMAND. For a message passed
        // on, the filter's result has no meaning and stays unchecked.
        if (!call.isEmpty())
            QCOMPARE(result, long(TRUE));
#endif
    }

#ifdef Q_OS_WIN
    // One press can arrive both as a key message and as WM_APPCOMMAND. Acting on both would toggle
    // playback twice, so the key message has to pass.
    void otherMessagesPassOn() {
        RecordingControls controls;
        AppCommandFilter filter(controls);
        MSG msg{};
        msg.message = WM_KEYDOWN;
        msg.wParam = VK_MEDIA_PLAY_PAUSE;
        long result = 0;
        QVERIFY(!filter.nativeEventFilter("windows_generic_MSG", &msg, &result));
        QVERIFY(controls.calls.isEmpty());
    }
#else
    // Other platforms' native events never reach the controls.
    void otherPlatformsPassOn() {
        RecordingControls controls;
        AppCommandFilter filter(controls);
        long result = 0;
        // The message is null, so the filter has to decline by the event type without reading it.
        QVERIFY(!filter.nativeEventFilter("xcb_generic_event_t", nullptr, &result));
        QVERIFY(controls.calls.isEmpty());
    }
#endif
};

ONDAVOX_TEST_MAIN(TestAppCommandFilter)
#include "tst_appcommandfilter.moc"
