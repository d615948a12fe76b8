// The real WASAPI loopback back end. Under Wine 8.0 loopback capture cannot
// work (IAudioClient::GetService refuses the capture client with
// AUDCLNT_E_WRONG_ENDPOINT_TYPE), which makes Wine the place to check the
// failure path end to end: the step and code in the capture's error, and the
// panel showing it.

#include "audio/audiocapture.h"
#include "tests/scope/musicscopeviewtestaccess.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QSignalSpy>

namespace {

const QString wineFailure =
    QStringLiteral("IAudioClient::GetService(IAudioCaptureClient) failed (HRESULT 0x88890003)");

} // namespace

class WasapiLoopbackTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        if (!ondavox::test::runningUnderWine())
            QSKIP("the failure comes from Wine's WASAPI; on Windows itself loopback works");
    }

    void startReportsTheFailedStep() {
        AudioCapture capture;
        QSignalSpy errors(&capture, &AudioCapture::deviceError);
        QVERIFY(!capture.startSystemLoopback());
        QVERIFY(!capture.isRunning());
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), wineFailure);
    }

    void panelShowsTheError() {
        MusicScopeView view;
        MusicScopeViewTestAccess panel(view);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setPlaybackActive(true);
        QVERIFY(!panel.captureRunning());
        QCOMPARE(panel.statusLabel()->text(), QStringLiteral("WASAPI error: ") + wineFailure);
        QVERIFY(panel.reconnectButton()->isEnabled());
    }
};

ONDAVOX_TEST_MAIN(WasapiLoopbackTest)
#include "tst_wasapiloopback.moc"
