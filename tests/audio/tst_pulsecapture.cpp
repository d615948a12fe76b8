// The real loopback on this system: the default PulseAudio sink's monitor,
// driven through AudioCapture inside the test harness's private audio server.
// Sinks of other sample formats are loaded and made default in turn; a 997 Hz
// sine at -6 dBFS is played into them with paplay.

#include "audio/audiocapture.h"
#include "tests/support/testenvironment.h"

#include <cmath>
#include <QApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>

namespace {

// Plays a known sine into null sinks on a private PulseAudio server and checks what AudioCapture
// hands back: format, level, frequency and continuity, then its behaviour with a suspended sink or
// a missing server. A signal test loads a sink, makes it the default, starts the player and then
// the capture, which follows the sink that is default when it starts. Recorder gathers the blocks
// from the onset on; rmsDb and frequency measure them. The tests share one server and one
// temporary directory, so cleanup restores the server after each test.
constexpr double sineFrequency = 997.0;
// A peak of about 0.501 of full scale, well above the 0.1 at which the signal tests start
// recording. The expected RMS below comes to -6 - 3.01 = -9.01 dB.
constexpr double sineAmplitudeDb = -6.0;
// RMS of a sine is its peak less 3.01 dB.
const double sineRmsDb = sineAmplitudeDb - 20.0 * std::log10(std::sqrt(2.0));

QString harnessSink() {
    return qEnvironmentVariable("ONDAVOX_TEST_SINK", "ondavox_null");
}

// Runs a tool to completion; false (with a warning) when it fails.
bool run(const QString& program, const QStringList& arguments, QString* output = nullptr) {
    QProcess p;
    p.start(program, arguments);
    // Covers a tool that cannot be started, one still busy after 15 s, a crash and a non-zero exit
    // code. The exit checks follow the wait because they mean nothing while the process is
    // running.
    if (!p.waitForFinished(15000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(' ')
                             << "failed:" << p.readAllStandardError();
        return false;
    }
    // pactl load-module prints the module index and a newline; trimmed, the text can go straight
    // back as the argument of unload-module.
    if (output)
        *output = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return true;
}

bool audioServer(const QString& command) {
    return run("bash", {ondavox::test::sourceDir() + "/scripts/audio-server", command});
}

// Mean square over the frames of one channel, in dB: a 0.501 peak gives 0.1256, or -9.01 dB.
// Silence yields minus infinity and an empty vector NaN, and neither can pass the caller's "within
// 0.2 dB" comparison.
double rmsDb(const QVector<float>& stereo, int channel) {
    double sum = 0;
    const int frames = stereo.size() / 2;
    for (int i = 0; i < frames; ++i)
        sum += double(stereo[2 * i + channel]) * stereo[2 * i + channel];
    return 10.0 * std::log10(sum / frames);
}

// Frequency from the rising zero crossings of one channel.
double frequency(const QVector<float>& stereo, int channel, int rate) {
    int first = -1, last = -1, crossings = 0;
    for (int i = 1; i < stereo.size() / 2; ++i) {
        if (stereo[2 * (i - 1) + channel] < 0 && stereo[2 * i + channel] >= 0) {
            // The first crossing opens the span and is not counted, so crossings is the number of
            // whole cycles between first and last. Crossings at frames 10, 58 and 106 make 2
            // cycles in 96 frames, 1000 Hz at 48 kHz. Fewer than two crossings give 0.
            if (first < 0)
                first = i;
            else
                ++crossings;
            last = i;
        }
    }
    return crossings > 0 ? crossings * double(rate) / (last - first) : 0.0;
}

// Collects the blocks of a running capture.
struct Recorder {
    QVector<float> samples;
    bool started = false; // set once the signal is there
    double threshold;
    // The default threshold of -1 lies below every magnitude, so recording starts with the first
    // sample, silence included. The connection holds this object's address and has no context
    // object to end it, so the capture must not emit audioFrame once the Recorder is gone.
    explicit Recorder(AudioCapture& capture, double threshold = -1.0) : threshold(threshold) {
        QObject::connect(&capture, &AudioCapture::audioFrame,
                         [this](const QVector<float>& block, int frames) {
                             for (int i = 0; i < 2 * frames; ++i) {
                                 // The start is decided per sample, not per frame. With the same
                                 // signal in both channels the left sample crosses first, which
                                 // keeps the even indices of the recording on the left channel, as
                                 // rmsDb and frequency expect.
                                 if (!started && std::fabs(block[i]) > this->threshold)
                                     started = true;
                                 if (started)
                                     samples.append(block[i]);
                             }
                         });
    }
    int frames() const { return samples.size() / 2; }
};

} // namespace

class PulseCaptureTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Module indexes as pactl printed them. A test adds its index right after loading, before the
    // next check that could return early, so cleanup unloads the sink of a failed test too.
    QList<QString> loadedModules;

    // Made once per rate and reused by later tests, as dir lives as long as the test object. The
    // 20 s of sound have to outlast the player's start and both capture runs of the gapless test.
    QString sineFile(int rate) {
        const QString path = dir.filePath(QString("sine-%1.wav").arg(rate));
        if (!QFile::exists(path))
            run("sox",
                {"-n", "-r", QString::number(rate), "-c", "2", "-b", "32", "-e", "floating-point",
                 path, "synth", "20", "sine", QString::number(sineFrequency), "vol",
                 QString::number(sineAmplitudeDb) + "dB"});
        return path;
    }

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("ONDAVOX_HARNESS_DIR"))
            QSKIP("needs the test harness's private audio server (scripts/test)");
        QVERIFY(dir.isValid());
        QVERIFY(audioServer("start"));
    }

    void cleanup() {
        // Leave the shared server as the other tests expect it: running, with
        // the harness sink as default and nothing of ours loaded.
        audioServer("start");
        // The default moves back before the modules go, so the server does not have to pick a new
        // default itself when the current one is unloaded.
        run("pactl", {"set-default-sink", harnessSink()});
        for (const QString& module : loadedModules)
            run("pactl", {"unload-module", module});
        loadedModules.clear();
    }

    void capturesTheSameSignalWhateverTheSinkFormat_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::newRow("float32le, stereo, 48 kHz") << "float32le" << 2 << 48000;
        QTest::newRow("s16le, stereo, 44.1 kHz") << "s16le" << 2 << 44100;
        QTest::newRow("s16le, 6 channels, 48 kHz") << "s16le" << 6 << 48000;
        QTest::newRow("s24le, 6 channels, 44.1 kHz") << "s24le" << 6 << 44100;
        QTest::newRow("s24-32le, stereo, 48 kHz") << "s24-32le" << 2 << 48000;
        QTest::newRow("s32le, mono, 44.1 kHz") << "s32le" << 1 << 44100;
        QTest::newRow("u8, stereo, 48 kHz") << "u8" << 2 << 48000;
        QTest::newRow("float32le, mono, 44.1 kHz") << "float32le" << 1 << 44100;
    }

    void capturesTheSameSignalWhateverTheSinkFormat() {
        QFETCH(QString, format);
        QFETCH(int, channels);
        QFETCH(int, rate);
        // Just the format part of the row's tag goes into the name, with '-' made '_': "s24-32le,
        // stereo, 48 kHz" gives ondavox_fmt_s24_32le. The two float32le rows therefore share a
        // name, which works because cleanup unloads the first sink before the second is loaded.
        const QString sink =
            "ondavox_fmt_" + QString(QTest::currentDataTag()).section(',', 0, 0).replace('-', '_');
        QString module;
        QVERIFY(run("pactl",
                    {"load-module", "module-null-sink", "sink_name=" + sink, "format=" + format,
                     "rate=" + QString::number(rate), "channels=" + QString::number(channels)},
                    &module));
        loadedModules << module;
        QVERIFY(run("pactl", {"set-default-sink", sink}));

        QProcess player;
        player.start("paplay", {"--device=" + sink, sineFile(rate)});
        // A started player is not yet an audible one. The Recorder's threshold bridges the silence
        // until the sound arrives.
        QVERIFY(player.waitForStarted());

        AudioCapture capture;
        QSignalSpy formats(&capture, &AudioCapture::formatChanged);
        QSignalSpy errors(&capture, &AudioCapture::deviceError);
        Recorder recorder(capture, 0.1);
        QVERIFY(capture.startSystemLoopback());
        // No events are processed between the start and this check, so formatChanged has to be
        // emitted before startSystemLoopback returns.
        QCOMPARE(formats.size(), 1);
        const auto fmt = formats.first().first().value<QAudioFormat>();
        QCOMPARE(fmt.sampleRate(), rate);
        // Mono and six-channel sinks also have to arrive as stereo float; the rate alone follows
        // the sink.
        QCOMPARE(fmt.channelCount(), 2);
        QCOMPARE(fmt.sampleType(), QAudioFormat::Float);

        // Half a second of signal, after a margin for its onset.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.frames() >= rate, 10000);
        capture.stop();
        player.kill();
        player.waitForFinished();
        QCOMPARE(errors.size(), 0);
        // Counted in floats, two a frame: at 48 kHz, floats 48000 to 95999 are frames 24000 to
        // 47999. The rates are even, so the slice starts on a left sample.
        const QVector<float> steady = recorder.samples.mid(rate, rate); // frames rate/2 .. rate
        for (int channel = 0; channel < 2; ++channel) {
            const double level = rmsDb(steady, channel);
            QVERIFY2(std::fabs(level - sineRmsDb) < 0.2,
                     qPrintable(QString("channel %1: %2 dBFS RMS").arg(channel).arg(level)));
            // Crossings are located to a whole frame, an error of about 0.05 Hz over half a
            // second, far inside the 3 Hz allowed.
            const double f = frequency(steady, channel, rate);
            QVERIFY2(std::fabs(f - sineFrequency) < 3.0, qPrintable(QString("%1 Hz").arg(f)));
        }
    }

    // Every packet comes as one block, none lost, in order, also after a
    // restart: a pure sine obeys s[n+1] = 2 cos(w) s[n] - s[n-1] across every
    // block boundary, and a missing or repeated block breaks that by about
    // the sine's amplitude.
    void blocksFollowEachOtherWithoutGapsAcrossARestart() {
        const int rate = 48000;
        QString module;
        QVERIFY(run("pactl",
                    {"load-module", "module-null-sink", "sink_name=ondavox_gapless",
                     "format=float32le", "rate=48000", "channels=2"},
                    &module));
        loadedModules << module;
        QVERIFY(run("pactl", {"set-default-sink", "ondavox_gapless"}));
        QProcess player;
        player.start("paplay", {"--device=ondavox_gapless", sineFile(rate)});
        QVERIFY(player.waitForStarted());

        AudioCapture capture;
        QSignalSpy errors(&capture, &AudioCapture::deviceError);
        // About 1.98299 for 997 Hz at 48 kHz. A 1000 Hz tone would repeat every 48 frames and hide
        // the loss of a block that is a multiple of 48 long; 997 Hz repeats exactly after 48000
        // frames.
        const double twoCos = 2.0 * std::cos(2.0 * M_PI * sineFrequency / rate);
        for (int run = 0; run < 2; ++run) {
            // A new Recorder for each run keeps the stretch lost between stop and restart out of
            // the check, while the player goes on through both runs.
            Recorder recorder(capture, 0.1);
            int blocks = 0;
            QObject::connect(&capture, &AudioCapture::audioFrame, [&] { ++blocks; });
            QVERIFY(capture.startSystemLoopback());
            QTRY_VERIFY_WITH_TIMEOUT(recorder.frames() >= rate, 10000);
            capture.stop();
            // Drops the Recorder's connection and the block counter's together. Both refer to
            // locals of this pass, which are gone when the next pass starts the capture again.
            QObject::disconnect(&capture, &AudioCapture::audioFrame, nullptr, nullptr);
            QVERIFY(blocks > 25);
            // From a little after the onset, which the threshold cuts anywhere.
            const QVector<float>& s = recorder.samples;
            double worst = 0;
            int worstFrame = 0;
            for (int channel = 0; channel < 2; ++channel) {
                for (int n = 64; n + 1 < recorder.frames(); ++n) {
                    const double residual =
                        std::fabs(s[2 * (n + 1) + channel] - twoCos * s[2 * n + channel] +
                                  s[2 * (n - 1) + channel]);
                    if (residual > worst) {
                        worst = residual;
                        worstFrame = n;
                    }
                }
            }
            QVERIFY2(worst < 1e-3, qPrintable(QString("run %1: residual %2 at frame %3")
                                                  .arg(run)
                                                  .arg(worst)
                                                  .arg(worstFrame)));
        }
        player.kill();
        player.waitForFinished();
        QCOMPARE(errors.size(), 0);
    }

    // With the harness's server (started without its default script, so
    // nothing suspends an idle sink) the monitor delivers zeros while nothing
    // plays; a suspended sink delivers no packets at all, which is what the
    // panel's no-packet watchdog sees.
    void idleSinkDeliversZerosAndSuspendedSinkNothing() {
        AudioCapture capture;
        QVector<float> received;
        int blocks = 0;
        connect(&capture, &AudioCapture::audioFrame, [&](const QVector<float>& block, int) {
            received += block;
            ++blocks;
        });
        QVERIFY(capture.startSystemLoopback());
        // 9600 floats are 4800 frames, 0.1 s at the harness sink's 48 kHz.
        QTRY_VERIFY_WITH_TIMEOUT(received.size() >= 2 * 4800, 5000);
        float peak = 0;
        for (float v : received)
            peak = std::max(peak, std::fabs(v));
        // Exact in effect: Qt's fuzzy float comparison accepts nothing but zero against zero.
        QCOMPARE(peak, 0.0f);

        QVERIFY(run("pactl", {"suspend-sink", harnessSink(), "1"}));
        QTest::qWait(150); // let what was under way arrive
        // Taken after the wait, so blocks already on their way do not count as delivered by the
        // suspended sink. The same number later shows that delivery resumes without a new start.
        const int before = blocks;
        QTest::qWait(500);
        QCOMPARE(blocks, before);
        QVERIFY(capture.isRunning());

        QVERIFY(run("pactl", {"suspend-sink", harnessSink(), "0"}));
        QTRY_VERIFY_WITH_TIMEOUT(blocks > before, 5000);
    }

    void failsFastWithoutAServer() {
        QVERIFY(audioServer("stop"));
        AudioCapture capture;
        QSignalSpy errors(&capture, &AudioCapture::deviceError);
        QSignalSpy formats(&capture, &AudioCapture::formatChanged);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!capture.startSystemLoopback());
        const qint64 elapsed = clock.elapsed();
        // The error must come from noticing the missing server, not from spending the two-second
        // budget. cleanup starts the server again for the next test.
        QVERIFY2(elapsed < 2000, qPrintable(QString("%1 ms").arg(elapsed)));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().first().toString().startsWith(
                     "CoCreateInstance(MMDeviceEnumerator) failed (HRESULT 0x8a50"),
                 qPrintable(errors.first().first().toString()));
        QCOMPARE(formats.size(), 0);
        QVERIFY(!capture.isRunning());
    }

    // A server that accepts the connection and never answers: the start gives
    // up when its two-second budget is spent.
    void boundsTheWaitForAnUnresponsiveServer() {
        QLocalServer silent;
        const QString socket = dir.filePath("silent-server");
        QVERIFY(silent.listen(socket));
        const QByteArray saved = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:" + socket.toLocal8Bit());
        AudioCapture capture;
        QSignalSpy errors(&capture, &AudioCapture::deviceError);
        QElapsedTimer clock;
        clock.start();
        const bool started = capture.startSystemLoopback();
        const qint64 elapsed = clock.elapsed();
        // Restored before the first check, because a failing QVERIFY returns at once and would
        // leave cleanup and the later tests talking to the silent socket.
        qputenv("PULSE_SERVER", saved);
        QVERIFY(!started);
        QVERIFY2(elapsed < 3000, qPrintable(QString("%1 ms").arg(elapsed)));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(),
                 QString("CoCreateInstance(MMDeviceEnumerator) failed (HRESULT 0x8a500008)"));
    }

    void losingTheServerStopsOnceAndALaterStartWorks() {
        AudioCapture capture;
        QSignalSpy errors(&capture, &AudioCapture::deviceError);
        QSignalSpy blocks(&capture, &AudioCapture::audioFrame);
        QVERIFY(capture.startSystemLoopback());
        // Waiting for a block makes sure the server is lost under a capture that is really
        // delivering, not under one still starting.
        QTRY_VERIFY_WITH_TIMEOUT(blocks.size() > 0, 5000);

        QVERIFY(audioServer("stop"));
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 5000);
        // Leaves time for a second error to show up; the loss must be reported once.
        QTest::qWait(200);
        QCOMPARE(errors.size(), 1);
        QVERIFY(!capture.isRunning());
        const QString message = errors.first().first().toString();
        QVERIFY2(message.startsWith("IAudioCaptureClient::"), qPrintable(message));

        QVERIFY(audioServer("start"));
        // Without this the blocks from before the loss would satisfy the wait below.
        blocks.clear();
        QVERIFY(capture.startSystemLoopback());
        QTRY_VERIFY_WITH_TIMEOUT(blocks.size() > 0, 5000);
        QCOMPARE(errors.size(), 1);
    }

    void reconnectFollowsTheDefaultSink() {
        QString module;
        QVERIFY(run("pactl",
                    {"load-module", "module-null-sink", "sink_name=ondavox_other", "rate=44100",
                     "channels=2"},
                    &module));
        loadedModules << module;
        AudioCapture capture;
        QSignalSpy formats(&capture, &AudioCapture::formatChanged);
        QVERIFY(capture.startSystemLoopback());
        QVERIFY(run("pactl", {"set-default-sink", "ondavox_other"}));
        // Started again with no stop in between: the running capture has to be replaced and the
        // format announced anew. The differing rates, 48000 and 44100, tell which sink each start
        // took.
        QVERIFY(capture.startSystemLoopback());
        QCOMPARE(formats.size(), 2);
        QCOMPARE(formats[0].first().value<QAudioFormat>().sampleRate(), 48000);
        QCOMPARE(formats[1].first().value<QAudioFormat>().sampleRate(), 44100);
    }
};

ONDAVOX_TEST_MAIN(PulseCaptureTest)
#include "tst_pulsecapture.moc"
