#pragma once

#include "audio/captureresult.h"
#include "audio/mixformat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Opaque handles of the objects a loopback capture acquires. Each back end
// decides what they point at; each handle holds one reference that the
// matching release call gives back.
struct LoopbackEnumerator;
struct LoopbackEndpoint;
struct LoopbackAudioClient;
struct LoopbackCaptureClient;

// The operating system's side of the output-mix loopback: the calls the
// capture makes, in the order it makes them. `AudioCapture` implements the
// capture algorithm once above this interface. Acquiring calls may report
// success and still yield null; the caller treats that as a failure.
class LoopbackPlatform {
public:
    // Flag of a captured packet whose content is to be taken as silence.
    static constexpr std::uint32_t bufferFlagSilent = 0x2;
    // Stream flag asking for a loopback of the render endpoint.
    static constexpr std::uint32_t streamFlagLoopback = 0x20000;

    virtual ~LoopbackPlatform() = default;

    // Per-thread set-up (COM on Windows); balanced by uninitialize when it
    // succeeded.
    virtual CaptureResult initialize() = 0;
    virtual void uninitialize() = 0;

    virtual CaptureResult createEnumerator(LoopbackEnumerator** enumerator) = 0;
    virtual CaptureResult defaultRenderEndpoint(LoopbackEnumerator* enumerator,
                                                LoopbackEndpoint** endpoint) = 0;
    virtual CaptureResult activateAudioClient(LoopbackEndpoint* endpoint,
                                              LoopbackAudioClient** client) = 0;
    // The format is the platform's; give it back with freeMixFormat.
    virtual CaptureResult mixFormat(LoopbackAudioClient* client, MixFormat** format) = 0;
    virtual void freeMixFormat(MixFormat* format) = 0;
    // Shared-mode stream with the given flags; the buffer duration is in
    // units of 100 ns.
    virtual CaptureResult initializeStream(LoopbackAudioClient* client, std::uint32_t streamFlags,
                                           std::int64_t bufferDuration,
                                           const MixFormat* format) = 0;
    virtual CaptureResult captureService(LoopbackAudioClient* client,
                                         LoopbackCaptureClient** capture) = 0;
    virtual CaptureResult start(LoopbackAudioClient* client) = 0;
    virtual CaptureResult stop(LoopbackAudioClient* client) = 0;

    // Frames in the next packet, 0 when none is pending.
    virtual CaptureResult nextPacketSize(LoopbackCaptureClient* capture, std::uint32_t* frames) = 0;
    virtual CaptureResult buffer(LoopbackCaptureClient* capture, const std::uint8_t** data,
                                 std::uint32_t* frames, std::uint32_t* flags) = 0;
    virtual CaptureResult releaseBuffer(LoopbackCaptureClient* capture, std::uint32_t frames) = 0;

    // When a packet can be there, for a platform that can tell: the
    // descriptors that become readable with news of the stream (replacing
    // what the vector held) and the longest wait (in ms, -1 for none) before
    // the next pass is due anyway.
    // The capture then reads when one of them is ready instead of waking on
    // its timer while nothing can have come. False (the default): no such
    // descriptors; the capture polls on its timer.
    virtual bool readinessWait(LoopbackCaptureClient* capture, std::vector<int>* descriptors,
                               int* timeoutMs) {
        (void)capture;
        (void)descriptors;
        (void)timeoutMs;
        return false;
    }
    // Which of those descriptors woke the capture, just before it looks for
    // packets: the platform need not ask the system again whether it is ready.
    virtual void descriptorReady(LoopbackCaptureClient* capture, int descriptor) {
        (void)capture;
        (void)descriptor;
    }

    virtual void release(LoopbackCaptureClient* capture) = 0;
    virtual void release(LoopbackAudioClient* client) = 0;
    virtual void release(LoopbackEndpoint* endpoint) = 0;
    virtual void release(LoopbackEnumerator* enumerator) = 0;

    // The name the audio server gave for itself when the default endpoint was
    // last looked up (for example "pulseaudio", or "PulseAudio (on PipeWire
    // 1.0.5)"); empty before then and where the service is the system's own.
    virtual std::string serverName() const { return std::string(); }
};

// The loopback of the system's default output device on this platform.
std::unique_ptr<LoopbackPlatform> createSystemLoopbackPlatform();
