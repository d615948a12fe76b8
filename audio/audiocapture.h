#pragma once

#include "audio/loopbackplatform.h"

#include <memory>
#include <vector>
#include <QAudioFormat>
#include <QObject>
#include <QTimer>
#include <QVector>

class DescriptorReadNotifier;

// The one source of audio for the visualizations: a loopback of the default
// output device's mix, polled every 10 ms on the GUI thread and delivered as
// stereo blocks of 32-bit floats, one block per captured packet. Where the
// platform can tell when a packet can be there (PulseAudio: the descriptors
// of its connection), the capture reads when one of them is ready instead,
// and does not wake while nothing can have come.
class AudioCapture : public QObject {
    Q_OBJECT

public:
    explicit AudioCapture(QObject* parent = nullptr);
    // Captures through the given platform layer (tests use a scripted one).
    AudioCapture(std::unique_ptr<LoopbackPlatform> platform, QObject* parent = nullptr);
    ~AudioCapture() override;

signals:
    void deviceError(QString message);
    void formatChanged(QAudioFormat fmtStereo);
    void audioFrame(const QVector<float>& interleavedStereo, int frames);

public slots:
    bool startSystemLoopback();
    void stop();
    bool isRunning() const { return running; }
    QAudioFormat outputFormatStereoFloat() const { return fmtStereo; }
    // The audio service the capture goes through, as the texts name it:
    // "WASAPI" on Windows; on Linux "PipeWire" or "PulseAudio", as the server
    // last reported itself ("PulseAudio" before any report: the protocol
    // spoken).
    QString serviceName() const;

private slots:
    void onSystemLoopbackTick();
    void onReadiness();

private:
    // What validation reads out of the mix format; all zero when idle.
    struct MixDescription {
        qint32 sampleRate = 0;
        qint32 channels = 0;
        qint32 bitsPerSample = 0;
        qint32 bytesPerSample = 0;
        qint32 blockAlign = 0;
        bool isFloat = false;
    };

    bool failStep(const char* step, CaptureResult result);
    void fail(const QString& message);
    QString validateMixFormat(const MixFormat* format);
    void convertPacket(const std::uint8_t* data, std::uint32_t frames);
    template <typename Read>
    void convertFrames(const std::uint8_t* data, std::uint32_t frames, Read read);
    void releaseLoopback();
    bool waitForReadiness();
    void watchDescriptors(const std::vector<int>& descriptors);
    void dropNotifiers();

    std::unique_ptr<LoopbackPlatform> platform;
    QAudioFormat fmtStereo;
    QVector<float> block;

    QTimer pollTimer;
    // Used instead of pollTimer when the platform gives descriptors to wait on.
    QTimer readinessTimer;
    std::vector<int> watchedDescriptors;
    // What the platform asks to wait on now; kept so that asking after every
    // pass allocates nothing.
    std::vector<int> askedDescriptors;
    std::vector<DescriptorReadNotifier*> notifiers;
    bool running = false;
    quint64 generation = 0; // counts successful starts
    bool initialisedPlatform = false;
    LoopbackEnumerator* enumerator = nullptr;
    LoopbackEndpoint* endpoint = nullptr;
    LoopbackAudioClient* audioClient = nullptr;
    LoopbackCaptureClient* captureClient = nullptr;
    MixFormat* mixFormat = nullptr;
    MixDescription mix;
};

// The service name for a server's report of itself: "PipeWire" when the
// report names PipeWire (its PulseAudio-compatible server says "PulseAudio
// (on PipeWire ...)"), otherwise "PulseAudio".
QString pulseServiceName(const QString& serverName);

// "%1 Hz, %2 ch, %3 bit, %4, %5" for log lines.
QString describeAudioFormat(const QAudioFormat& format);
