#pragma once

#include "audio/loopbackplatform.h"

#include <memory>
#include <optional>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// A loopback platform that plays a script: the mix format it reports, the
// packets it hands out, and the calls that fail or yield null. Every call is
// written to a log shared with the test, which outlives the platform.
class ScriptedLoopbackPlatform : public LoopbackPlatform {
public:
    struct Packet {
        QByteArray bytes; // handed out as the packet's data
        // Frame count GetBuffer reports; a packet of 0 frames is announced
        // as 1 pending frame so that the capture fetches it.
        std::uint32_t frames;
        std::uint32_t flags = 0;
        bool nullData = false; // hand out a null data pointer
    };
    struct Failure {
        QString call;       // as written to the log, without arguments
        int occurrence = 1; // the n-th call of that name fails
        // A success code on an acquiring call yields null with success.
        CaptureResult result = captureresult::failed;
    };

    explicit ScriptedLoopbackPlatform(std::shared_ptr<QStringList> log);

    // The mix format reported; none = a null format with success.
    std::optional<MixFormat> mix;
    CaptureResult initializeResult = captureresult::ok;
    QList<Packet> packets;
    QList<Failure> failures;
    // Arguments of the last stream initialisation.
    std::uint32_t streamFlags = 0;
    std::int64_t bufferDuration = 0;
    const MixFormat* initializedFormat = nullptr;
    const MixFormat* reportedFormat = nullptr;
    // A descriptor to wait on (readinessWait); -1: the capture polls on its
    // timer. The wait's time limit is 0 while packets are left, else none.
    int readinessDescriptor = -1;

    CaptureResult initialize() override;
    void uninitialize() override;
    CaptureResult createEnumerator(LoopbackEnumerator** enumerator) override;
    CaptureResult defaultRenderEndpoint(LoopbackEnumerator* enumerator,
                                        LoopbackEndpoint** endpoint) override;
    CaptureResult activateAudioClient(LoopbackEndpoint* endpoint,
                                      LoopbackAudioClient** client) override;
    CaptureResult mixFormat(LoopbackAudioClient* client, MixFormat** format) override;
    void freeMixFormat(MixFormat* format) override;
    CaptureResult initializeStream(LoopbackAudioClient* client, std::uint32_t flags,
                                   std::int64_t duration, const MixFormat* format) override;
    CaptureResult captureService(LoopbackAudioClient* client,
                                 LoopbackCaptureClient** capture) override;
    CaptureResult start(LoopbackAudioClient* client) override;
    CaptureResult stop(LoopbackAudioClient* client) override;
    CaptureResult nextPacketSize(LoopbackCaptureClient* capture, std::uint32_t* frames) override;
    CaptureResult buffer(LoopbackCaptureClient* capture, const std::uint8_t** data,
                         std::uint32_t* frames, std::uint32_t* flags) override;
    CaptureResult releaseBuffer(LoopbackCaptureClient* capture, std::uint32_t frames) override;
    bool readinessWait(LoopbackCaptureClient* capture, std::vector<int>* descriptors,
                       int* timeoutMs) override;
    void release(LoopbackCaptureClient* capture) override;
    void release(LoopbackAudioClient* client) override;
    void release(LoopbackEndpoint* endpoint) override;
    void release(LoopbackEnumerator* enumerator) override;

    // A stereo (or n-channel) format with the given tag and container bits.
    static MixFormat format(std::uint16_t tag, int channels, int bits, int rate = 48000);
    static MixFormat extensible(bool isFloat, int channels, int bits, int validBits,
                                int rate = 48000);

private:
    // Logs the call and returns the scripted failure for it, if any.
    const Failure* enter(const QString& call, const QString& arguments = QString());
    template <typename H> CaptureResult acquire(const QString& call, H** out, int token);

    std::shared_ptr<QStringList> log;
    QHash<QString, int> callCounts;
    std::unique_ptr<MixFormat> reported;
    int tokens[4] = {};
    bool holding = false;
};
