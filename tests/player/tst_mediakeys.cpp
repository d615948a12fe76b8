// The keyboard's media keys on Windows reach the window as WM_APPCOMMAND
// messages: each one presses the control the user would press. (On Linux they
// come over MPRIS, which tst_mpris tests.)

#include "playertestaccess.h"
#include "tests/support/testenvironment.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

#ifdef Q_OS_WIN
// As the system sends a key's command; Qt's event loop hands every message
// of the thread to the application's native event filters.
void pressMediaKey(int appCommand) {
    PostThreadMessageW(GetCurrentThreadId(), WM_APPCOMMAND, 0,
                       MAKELPARAM(0, appCommand | FAPPCOMMAND_KEY));
}
#endif

} // namespace

class MediaKeysTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QSettings().clear();
        QSettings().setValue("queue/restore", false);
    }

    void playPauseNextAndPreviousPressTheButtons() {
#ifndef Q_OS_WIN
        QSKIP("on Linux the media keys come over MPRIS (tst_mpris)");
#else
        QTemporaryDir dir;
        // Tracks that are gone: playing one ends at once in the error line,
        // so the test needs no working media service.
        const QString first = QDir::cleanPath(dir.filePath("first.mp3"));
        const QString second = QDir::cleanPath(dir.filePath("second.mp3"));
        MainWindow window;
        PlayerTestAccess queue(window);
        queue.appendToQueue({first, second});

        pressMediaKey(APPCOMMAND_MEDIA_PLAY_PAUSE);
        QTRY_COMPARE(queue.currentTrackPath(), first);
        QVERIFY(queue.playerStatus().startsWith("Playback error: first.mp3"));

        pressMediaKey(APPCOMMAND_MEDIA_NEXTTRACK);
        QTRY_COMPARE(queue.currentTrackPath(), second);

        pressMediaKey(APPCOMMAND_MEDIA_PREVIOUSTRACK);
        QTRY_COMPARE(queue.currentTrackPath(), first);

        // Volume keys are the system's: the window's volume stays.
        const int volume = queue.volumeSlider()->value();
        pressMediaKey(APPCOMMAND_VOLUME_DOWN);
        QTest::qWait(50);
        QCOMPARE(queue.volumeSlider()->value(), volume);
#endif
    }
};

ONDAVOX_TEST_MAIN(MediaKeysTest)
#include "tst_mediakeys.moc"
