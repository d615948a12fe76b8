#pragma once

#include "audio/loopbackplatform.h"

// Loopback of the default render endpoint through Windows Core Audio (WASAPI)
// in shared mode. The handles are the COM interface pointers themselves and
// the result codes are the HRESULTs of the calls. Kept free of Qt so it can be
// compiled on its own.
class WasapiLoopbackPlatform : public LoopbackPlatform {
public:
    CaptureResult initialize() override;
    void uninitialize() override;
    CaptureResult createEnumerator(LoopbackEnumerator** enumerator) override;
    CaptureResult defaultRenderEndpoint(LoopbackEnumerator* enumerator,
                                        LoopbackEndpoint** endpoint) override;
    CaptureResult activateAudioClient(LoopbackEndpoint* endpoint,
                                      LoopbackAudioClient** client) override;
    CaptureResult mixFormat(LoopbackAudioClient* client, MixFormat** format) override;
    void freeMixFormat(MixFormat* format) override;
    CaptureResult initializeStream(LoopbackAudioClient* client, std::uint32_t streamFlags,
                                   std::int64_t bufferDuration, const MixFormat* format) override;
    CaptureResult captureService(LoopbackAudioClient* client,
                                 LoopbackCaptureClient** capture) override;
    CaptureResult start(LoopbackAudioClient* client) override;
    CaptureResult stop(LoopbackAudioClient* client) override;
    CaptureResult nextPacketSize(LoopbackCaptureClient* capture, std::uint32_t* frames) override;
    CaptureResult buffer(LoopbackCaptureClient* capture, const std::uint8_t** data,
                         std::uint32_t* frames, std::uint32_t* flags) override;
    CaptureResult releaseBuffer(LoopbackCaptureClient* capture, std::uint32_t frames) override;
    void release(LoopbackCaptureClient* capture) override;
    void release(LoopbackAudioClient* client) override;
    void release(LoopbackEndpoint* endpoint) override;
    void release(LoopbackEnumerator* enumerator) override;
};
