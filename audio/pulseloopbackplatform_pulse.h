#pragma once

#include "audio/loopbackplatform.h"

#include <chrono>
#include <functional>
#include <vector>

struct pa_mainloop;
struct pa_operation;
struct pollfd;

// Loopback of the default output device through PulseAudio (or PipeWire's
// PulseAudio service): a record stream on the default sink's monitor source,
// in the sink's own sample format. Everything runs on the caller's thread on
// a main loop that is only ever iterated without blocking, except for the
// set-up waits of one start, which share a budget of two seconds.
//
// The main loop's poll is this class's own: it notes the descriptors the loop
// waits on (the connection's socket, its shared-ring signal, the loop's
// wake-up pipe) and when the loop's next timer is due, which readinessWait
// hands to the capture. News of the stream (a fragment, a lost server) only
// ever comes through those, so the capture reads when one is ready.
//
// Result codes of failures are 0x8A50xxxx with the PulseAudio error number in
// the low bits (for example 0x8A500006 = connection refused, 0x8A500008 =
// timeout, 0x8A50000B = connection terminated).
class PulseLoopbackPlatform : public LoopbackPlatform {
public:
    PulseLoopbackPlatform() = default;
    ~PulseLoopbackPlatform() override;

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
    bool readinessWait(LoopbackCaptureClient* capture, std::vector<int>* descriptors,
                       int* timeoutMs) override;
    void descriptorReady(LoopbackCaptureClient* capture, int descriptor) override;
    void release(LoopbackCaptureClient* capture) override;
    void release(LoopbackAudioClient* client) override;
    void release(LoopbackEndpoint* endpoint) override;
    void release(LoopbackEnumerator* enumerator) override;

    static CaptureResult resultFromPulseError(int error);
    std::string serverName() const override { return server; }

private:
    // Runs the main loop until done() holds; false when the start's time
    // budget ran out or the loop failed.
    bool waitUntil(const std::function<bool()>& done);
    bool waitForOperation(pa_operation* operation);
    void dispatchPending();
    // One pass of the main loop that does not wait.
    void runLoopOnce();
    static int pollNoting(pollfd* descriptors, unsigned long count, int timeoutMs, void* self);

    pa_mainloop* loop = nullptr;
    std::string server; // as the server names itself
    std::chrono::steady_clock::time_point deadline;
    std::chrono::steady_clock::time_point lastIdleDispatch;
    // What the loop's last poll waited on: descriptors to be read, whether
    // one was to be written, and the loop's own timeout (ms, -1 for none).
    std::vector<int> polledReadable;
    bool polledWritable = false;
    int polledTimeoutMs = -1;
    // Woken by the descriptors, the next packet lookup runs one pass.
    bool passPending = false;
    // The last lookup found nothing left to read, and no pass ran since.
    bool drained = false;
    // Seen readable by the caller just before this wake-up's pass; -1: none.
    int readyDescriptor = -1;
    bool pollWithoutWaiting = false;
    // Set once the capture waits on the descriptors.
    bool readinessDriven = false;
};
