#include "audio/pulseloopbackplatform_pulse.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <pulse/pulseaudio.h>
#include <string>

namespace {

constexpr std::chrono::milliseconds startBudget(2000);
// Shortest pause between two main-loop passes of the timer-polled capture
// that find nothing.
constexpr std::chrono::milliseconds idleDispatchPause(3);
// Longest wait while the loop has something to write: the socket's readiness
// for writing is not watched, so the loop gets another pass this soon.
constexpr int writeRetryMs = 10;
// Most main-loop dispatches one poll of the capture may run; one is usually
// enough, the bound only keeps a flood of events from stalling the GUI.
constexpr int maxDispatchesPerPoll = 16;

// What the sink lookup found. context is borrowed from the enumerator handle, which must therefore
// be released after this.
struct Endpoint {
    pa_context* context = nullptr;
    std::string monitorSource;
    pa_sample_spec sinkSpec{};
    pa_channel_map sinkMap{};
};

struct AudioClient {
    Endpoint endpoint;
    pa_stream* stream = nullptr;
    pa_sample_spec sampleSpec{};
    size_t frameBytes = 0;
    // Bytes received and not yet dropped: what the stream reported at the
    // last arrival of data, less what was dropped since.
    size_t unread = 0;
    void dropped(size_t bytes) { unread -= std::min(unread, bytes); }
};

struct CaptureClient {
    AudioClient* client = nullptr;
    bool held = false; // a fragment is peeked and not yet dropped
    const void* data = nullptr;
    size_t bytes = 0;
    std::uint32_t frames = 0;
};

// The compiler cannot check these casts: a handle must go back to the very type it was made from,
// which for the enumerator is pa_context itself.
template <typename T, typename H> T* from(H* handle) {
    return reinterpret_cast<T*>(handle);
}
template <typename H, typename T> H* handle(T* object) {
    return reinterpret_cast<H*>(object);
}

// The format the monitor is recorded in for a sink format: the sink's own
// where the capture reads it as it stands. 24-bit samples in 32-bit words sit
// in the low bits here but in the high bits of a 24-in-32 mix, so those are
// recorded as 32-bit integers (a lossless shift by the server) and described
// as 24 valid bits in a 32-bit container. Anything else (big-endian,
// companded) is recorded as 32-bit float.
pa_sample_format_t recordFormatFor(pa_sample_format_t sink) {
    switch (sink) {
    case PA_SAMPLE_U8:
    case PA_SAMPLE_S16LE:
    case PA_SAMPLE_S24LE:
    case PA_SAMPLE_S32LE:
    case PA_SAMPLE_FLOAT32LE:
        return sink;
    case PA_SAMPLE_S24_32LE:
    case PA_SAMPLE_S24_32BE:
        return PA_SAMPLE_S32LE;
    default:
        return PA_SAMPLE_FLOAT32LE;
    }
}

// Undoes the mapping of mixFormat. A float format is written even when its width is then refused,
// so the output counts only when this returns true.
bool sampleFormatFromMix(const MixFormat& mix, pa_sample_format_t* format) {
    bool isFloat = mix.formatTag == MixFormat::tagIeeeFloat;
    if (mix.formatTag == MixFormat::tagExtensible)
        isFloat = mix.subFormat.data1 == MixFormat::tagIeeeFloat;
    if (isFloat) {
        *format = PA_SAMPLE_FLOAT32LE;
        return mix.bitsPerSample == 32;
    }
    switch (mix.bitsPerSample) {
    case 8:
        *format = PA_SAMPLE_U8;
        return true;
    case 16:
        *format = PA_SAMPLE_S16LE;
        return true;
    case 24:
        *format = PA_SAMPLE_S24LE;
        return true;
    case 32:
        *format = PA_SAMPLE_S32LE; // also 24 valid bits, high-aligned
        return true;
    default:
        return false;
    }
}

// Good includes the states of a connection still being set up. After a failed wait this tells a
// slow server from a lost one.
bool contextUsable(pa_context* context) {
    const pa_context_state_t state = pa_context_get_state(context);
    return PA_CONTEXT_IS_GOOD(state);
}

CaptureResult contextFailure(pa_context* context) {
    const int error = pa_context_errno(context);
    return PulseLoopbackPlatform::resultFromPulseError(error ? error : PA_ERR_CONNECTIONTERMINATED);
}

} // namespace

std::unique_ptr<LoopbackPlatform> createSystemLoopbackPlatform() {
    return std::make_unique<PulseLoopbackPlatform>();
}

// Frees the loop if uninitialize was not called; contexts made on it have to be released before.
PulseLoopbackPlatform::~PulseLoopbackPlatform() {
    if (loop)
        pa_mainloop_free(loop);
}

// Packs the error number into the low 16 bits below a set bit 31, so succeeded is false for each
// result: error 5 gives 0x8A500005.
CaptureResult PulseLoopbackPlatform::resultFromPulseError(int error) {
    if (error <= 0)
        error = PA_ERR_UNKNOWN;
    return 0x8A500000u | (static_cast<std::uint32_t>(error) & 0xFFFFu);
}

CaptureResult PulseLoopbackPlatform::initialize() {
    deadline = std::chrono::steady_clock::now() + startBudget;
    if (loop)
        return captureresult::alreadyInitialised;
    loop = pa_mainloop_new();
    if (!loop)
        return captureresult::failed;
    pa_mainloop_set_poll_func(loop, &PulseLoopbackPlatform::pollNoting, this);
    return captureresult::ok;
}

void PulseLoopbackPlatform::uninitialize() {
    if (loop) {
        pa_mainloop_free(loop);
        loop = nullptr;
    }
    polledReadable.clear();
    polledWritable = false;
    polledTimeoutMs = -1;
    readinessDriven = false;
    passPending = false;
    drained = false;
    readyDescriptor = -1;
}

int PulseLoopbackPlatform::pollNoting(pollfd* descriptors, unsigned long count, int timeoutMs,
                                      void* self) {
    auto* platform = static_cast<PulseLoopbackPlatform*>(self);
    platform->polledReadable.clear();
    platform->polledWritable = false;
    for (unsigned long i = 0; i < count; ++i) {
        if (descriptors[i].events & POLLIN)
            platform->polledReadable.push_back(descriptors[i].fd);
        if (descriptors[i].events & POLLOUT)
            platform->polledWritable = true;
    }
    platform->polledTimeoutMs = timeoutMs;
    if (platform->pollWithoutWaiting && platform->readyDescriptor >= 0) {
        // The GUI's event loop has just seen this one readable, and nothing
        // has read it since: no need to ask the kernel again. Any other that
        // is ready too wakes the capture once more.
        int ready = 0;
        for (unsigned long i = 0; i < count; ++i) {
            const bool isReady =
                descriptors[i].fd == platform->readyDescriptor && (descriptors[i].events & POLLIN);
            descriptors[i].revents = isReady ? POLLIN : 0;
            ready += isReady ? 1 : 0;
        }
        platform->readyDescriptor = -1;
        return ready;
    }
    const int wait = platform->pollWithoutWaiting ? 0 : timeoutMs;
    int ready;
    do {
        ready = ::poll(descriptors, count, wait);
    } while (ready < 0 && errno == EINTR);
    return ready;
}

void PulseLoopbackPlatform::runLoopOnce() {
    // Prepared without a limit so that the poll learns when the loop's next
    // timer is due; the poll itself does not wait.
    pollWithoutWaiting = true;
    passPending = false;
    drained = false;
    if (pa_mainloop_prepare(loop, -1) >= 0 && pa_mainloop_poll(loop) >= 0)
        pa_mainloop_dispatch(loop);
    pollWithoutWaiting = false;
}

// Runs the loop, and with it the callbacks, on the calling thread. Prepare takes the time left in
// microseconds, so the poll does not sleep past the deadline. done is tested first, so a condition
// already met succeeds even with no time left; false means a timeout or a failed loop.
bool PulseLoopbackPlatform::waitUntil(const std::function<bool()>& done) {
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        if (pa_mainloop_prepare(loop, static_cast<int>(left.count())) < 0 ||
            pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0)
            return false;
    }
    return true;
}

// Takes over the reference to the operation. Cancelling one that did not finish matters because
// the callbacks write into locals of the caller: a late callback would write to a dead stack
// frame.
bool PulseLoopbackPlatform::waitForOperation(pa_operation* operation) {
    if (!operation)
        return false;
    const bool finished =
        waitUntil([&] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    if (!finished)
        pa_operation_cancel(operation);
    // Read before the unref, which may free the operation. An operation cancelled by a lost
    // connection also stops running, so its end alone does not prove success.
    const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    return finished && done;
}

void PulseLoopbackPlatform::dispatchPending() {
    for (int i = 0; i < maxDispatchesPerPoll; ++i)
        if (pa_mainloop_iterate(loop, 0, nullptr) <= 0)
            break;
}

CaptureResult PulseLoopbackPlatform::createEnumerator(LoopbackEnumerator** enumerator) {
    *enumerator = nullptr;
    if (!loop)
        return captureresult::notInitialised;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Ondavox");
    if (!context)
        return captureresult::failed;
    // No autospawn: without a running server the start fails at once.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        const CaptureResult result = contextFailure(context);
        pa_context_unref(context);
        return result;
    }
    const bool settled = waitUntil([&] {
        const pa_context_state_t state = pa_context_get_state(context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (!settled || pa_context_get_state(context) != PA_CONTEXT_READY) {
        const CaptureResult result =
            settled ? contextFailure(context) : resultFromPulseError(PA_ERR_TIMEOUT);
        pa_context_disconnect(context);
        pa_context_unref(context);
        return result;
    }
    *enumerator = handle<LoopbackEnumerator>(context);
    return captureresult::ok;
}

CaptureResult PulseLoopbackPlatform::defaultRenderEndpoint(LoopbackEnumerator* enumerator,
                                                           LoopbackEndpoint** endpoint) {
    *endpoint = nullptr;
    pa_context* context = from<pa_context>(enumerator);
    if (!context)
        return captureresult::pointerInvalid;

    struct ServerInfo {
        std::string sinkName;
        std::string serverName;
    } serverInfo;
    pa_operation* op = pa_context_get_server_info(
        context,
        [](pa_context*, const pa_server_info* info, void* user) {
            auto* found = static_cast<ServerInfo*>(user);
            if (info && info->default_sink_name)
                found->sinkName = info->default_sink_name;
            if (info && info->server_name)
                found->serverName = info->server_name;
        },
        &serverInfo);
    const std::string& sinkName = serverInfo.sinkName;
    if (!waitForOperation(op))
        return contextUsable(context) ? resultFromPulseError(PA_ERR_TIMEOUT)
                                      : contextFailure(context);
    if (!serverInfo.serverName.empty())
        server = serverInfo.serverName;
    if (sinkName.empty())
        return resultFromPulseError(PA_ERR_NOENTITY);

    // The monitor is looked up through the sink itself: not every server
    // resolves the "@DEFAULT_MONITOR@" alias.
    auto found = std::make_unique<Endpoint>();
    found->context = context;
    bool haveSink = false;
    struct Lookup {
        Endpoint* endpoint;
        bool* found;
    } lookup{found.get(), &haveSink};
    op = pa_context_get_sink_info_by_name(
        context, sinkName.c_str(),
        [](pa_context*, const pa_sink_info* info, int eol, void* user) {
            auto* l = static_cast<Lookup*>(user);
            if (eol != 0 || !info || !info->monitor_source_name)
                return;
            l->endpoint->monitorSource = info->monitor_source_name;
            l->endpoint->sinkSpec = info->sample_spec;
            l->endpoint->sinkMap = info->channel_map;
            *l->found = true;
        },
        &lookup);
    if (!waitForOperation(op) && !haveSink)
        return contextUsable(context) ? resultFromPulseError(PA_ERR_NOENTITY)
                                      : contextFailure(context);
    if (!haveSink)
        return resultFromPulseError(PA_ERR_NOENTITY);
    *endpoint = handle<LoopbackEndpoint>(found.release());
    return captureresult::ok;
}

CaptureResult PulseLoopbackPlatform::activateAudioClient(LoopbackEndpoint* endpoint,
                                                         LoopbackAudioClient** client) {
    *client = nullptr;
    const Endpoint* source = from<Endpoint>(endpoint);
    if (!source)
        return captureresult::pointerInvalid;
    auto* created = new AudioClient;
    created->endpoint = *source;
    *client = handle<LoopbackAudioClient>(created);
    return captureresult::ok;
}

// Describes what will be recorded, which may differ from the sink's own format. A 48000 Hz stereo
// sink with S24_32LE is recorded as S32LE: 4 bytes, 32 bits of which 24 are valid, a blockAlign of
// 8 and 384000 bytes per second.
CaptureResult PulseLoopbackPlatform::mixFormat(LoopbackAudioClient* client, MixFormat** format) {
    *format = nullptr;
    const AudioClient* c = from<AudioClient>(client);
    if (!c)
        return captureresult::pointerInvalid;
    const pa_sample_spec& sink = c->endpoint.sinkSpec;
    const pa_sample_format_t sample = recordFormatFor(sink.format);

    auto* mix = new MixFormat;
    mix->formatTag = MixFormat::tagExtensible;
    mix->channels = sink.channels;
    mix->samplesPerSecond = sink.rate;
    const int bytes = static_cast<int>(pa_sample_size_of_format(sample));
    mix->bitsPerSample = static_cast<std::uint16_t>(8 * bytes);
    // Taken from the sink, because the recorded format is the same S32LE for a true 32-bit sink.
    const bool is24In32 = sink.format == PA_SAMPLE_S24_32LE || sink.format == PA_SAMPLE_S24_32BE;
    mix->validBitsPerSample = is24In32 ? 24 : static_cast<std::uint16_t>(8 * bytes);
    mix->blockAlign = static_cast<std::uint16_t>(bytes * sink.channels);
    mix->averageBytesPerSecond = mix->blockAlign * sink.rate;
    mix->subFormat =
        mixSubFormat(sample == PA_SAMPLE_FLOAT32LE ? MixFormat::tagIeeeFloat : MixFormat::tagPcm);
    *format = mix;
    return captureresult::ok;
}

void PulseLoopbackPlatform::freeMixFormat(MixFormat* format) {
    delete format;
}

CaptureResult PulseLoopbackPlatform::initializeStream(LoopbackAudioClient* client,
                                                      std::uint32_t streamFlags,
                                                      std::int64_t bufferDuration,
                                                      const MixFormat* format) {
    AudioClient* c = from<AudioClient>(client);
    if (!c || !format)
        return captureresult::pointerInvalid;
    if (c->stream)
        return captureresult::failed; // initialised once only
    pa_sample_spec sampleSpec{};
    if (!(streamFlags & streamFlagLoopback) || !sampleFormatFromMix(*format, &sampleSpec.format) ||
        bufferDuration <= 0)
        return captureresult::invalidArgument;
    sampleSpec.rate = format->samplesPerSecond;
    sampleSpec.channels = static_cast<std::uint8_t>(format->channels);
    if (!pa_sample_spec_valid(&sampleSpec))
        return captureresult::invalidArgument;
    pa_channel_map map = c->endpoint.sinkMap;
    if (map.channels != sampleSpec.channels &&
        !pa_channel_map_init_auto(&map, sampleSpec.channels, PA_CHANNEL_MAP_DEFAULT))
        return captureresult::invalidArgument;

    pa_context* context = c->endpoint.context;
    pa_stream* stream = pa_stream_new(context, "Ondavox visualization", &sampleSpec, &map);
    if (!stream)
        return contextFailure(context);
    // Told at every arrival how much is there, the capture knows when it has
    // read everything without asking the library once more.
    c->unread = 0;
    pa_stream_set_read_callback(
        stream,
        [](pa_stream*, size_t bytes, void* client) {
            static_cast<AudioClient*>(client)->unread = bytes;
        },
        c);

    const pa_usec_t bufferUsec = static_cast<pa_usec_t>(bufferDuration / 10);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(pa_usec_to_bytes(bufferUsec, &sampleSpec));
    // Packets of a fifth of the buffer (20 ms at the 100 ms buffer): each
    // packet costs a wake-up of the server and of the GUI thread that reads
    // it, and 20 ms is still well within one 33 ms frame of the views.
    attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(bufferUsec / 5, &sampleSpec));
    attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
    // Corked until started; never moved to another source, so that losing the
    // monitored sink ends the capture instead of silently recording elsewhere.
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream, c->endpoint.monitorSource.c_str(), &attr, flags) < 0) {
        pa_stream_unref(stream);
        return contextFailure(context);
    }
    const bool settled = waitUntil([&] {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (!settled || pa_stream_get_state(stream) != PA_STREAM_READY) {
        const CaptureResult result =
            settled ? contextFailure(context) : resultFromPulseError(PA_ERR_TIMEOUT);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        return result;
    }
    c->stream = stream;
    c->sampleSpec = sampleSpec;
    c->frameBytes = pa_frame_size(&sampleSpec);
    return captureresult::ok;
}

CaptureResult PulseLoopbackPlatform::captureService(LoopbackAudioClient* client,
                                                    LoopbackCaptureClient** capture) {
    *capture = nullptr;
    AudioClient* c = from<AudioClient>(client);
    if (!c)
        return captureresult::pointerInvalid;
    if (!c->stream)
        return captureresult::notInitialised;
    auto* created = new CaptureClient;
    created->client = c;
    *capture = handle<LoopbackCaptureClient>(created);
    return captureresult::ok;
}

CaptureResult PulseLoopbackPlatform::start(LoopbackAudioClient* client) {
    AudioClient* c = from<AudioClient>(client);
    if (!c || !c->stream)
        return captureresult::notInitialised;
    // Uncorks without waiting for the answer; the request is carried out while later polls run the
    // main loop. The unref gives up the reference only and does not cancel it.
    pa_operation* op = pa_stream_cork(c->stream, 0, nullptr, nullptr);
    if (!op)
        return contextFailure(c->endpoint.context);
    pa_operation_unref(op);
    return captureresult::ok;
}

CaptureResult PulseLoopbackPlatform::stop(LoopbackAudioClient* client) {
    AudioClient* c = from<AudioClient>(client);
    if (!c || !c->stream)
        return captureresult::notInitialised;
    if (pa_stream_get_state(c->stream) != PA_STREAM_READY)
        return captureresult::deviceInvalidated;
    pa_operation* op = pa_stream_cork(c->stream, 1, nullptr, nullptr);
    if (!op)
        return contextFailure(c->endpoint.context);
    pa_operation_unref(op);
    return captureresult::ok;
}

CaptureResult PulseLoopbackPlatform::nextPacketSize(LoopbackCaptureClient* capture,
                                                    std::uint32_t* frames) {
    *frames = 0;
    CaptureClient* cap = from<CaptureClient>(capture);
    if (!cap)
        return captureresult::pointerInvalid;
    if (cap->held) {
        *frames = cap->frames;
        return captureresult::ok;
    }
    pa_stream* stream = cap->client->stream;
    // Fresh data and news of a lost server only arrive through the main loop.
    // Woken by the descriptors, one pass per wake-up: what it brings is read,
    // and the descriptors tell when there is more; what the stream reported
    // of its data says whether anything is left, so that the packets cost one
    // peek and one drop each and nothing more (each call into the library
    // asks the process id once).
    // Polled on the timer, it is run without waiting once what was received
    // is read, and not again right after a run that brought nothing: a 10 ms
    // poll then costs one or two passes, not one per packet.
    if (readinessDriven) {
        if (passPending)
            runLoopOnce();
        if (pa_stream_get_state(stream) != PA_STREAM_READY)
            return contextFailure(cap->client->endpoint.context);
        if (cap->client->unread == 0) {
            drained = true;
            return captureresult::ok;
        }
    } else {
        size_t readable = pa_stream_readable_size(stream);
        if (readable == 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastIdleDispatch < idleDispatchPause)
                return captureresult::ok;
            runLoopOnce();
            readable = pa_stream_readable_size(stream);
            if (readable == 0)
                lastIdleDispatch = now;
        }
        if (pa_stream_get_state(stream) != PA_STREAM_READY || readable == static_cast<size_t>(-1))
            return contextFailure(cap->client->endpoint.context);
        if (readable == 0)
            return captureresult::ok;
    }

    const void* data = nullptr;
    size_t bytes = 0;
    if (pa_stream_get_state(stream) != PA_STREAM_READY || pa_stream_peek(stream, &data, &bytes) < 0)
        return contextFailure(cap->client->endpoint.context);
    if (bytes == 0) {
        cap->client->unread = 0;
        drained = true;
        return captureresult::ok; // nothing there; nothing to drop
    }
    const size_t frameBytes = cap->client->frameBytes;
    if (bytes < frameBytes) {
        pa_stream_drop(stream);
        cap->client->dropped(bytes);
        return captureresult::ok;
    }
    // A hole (no data but a length) is a stretch of silence.
    cap->held = true;
    cap->data = data;
    cap->bytes = bytes;
    cap->frames = static_cast<std::uint32_t>(bytes / frameBytes);
    *frames = cap->frames;
    return captureresult::ok;
}

// Usually finds the packet held by nextPacketSize, and fetches one itself if not. With none
// pending it succeeds with null data and 0 frames, which releaseBuffer accepts as an empty
// release.
CaptureResult PulseLoopbackPlatform::buffer(LoopbackCaptureClient* capture,
                                            const std::uint8_t** data, std::uint32_t* frames,
                                            std::uint32_t* flags) {
    *data = nullptr;
    *frames = 0;
    *flags = 0;
    CaptureClient* cap = from<CaptureClient>(capture);
    if (!cap)
        return captureresult::pointerInvalid;
    if (!cap->held) {
        std::uint32_t pending = 0;
        const CaptureResult result = nextPacketSize(capture, &pending);
        if (!captureresult::succeeded(result) || !cap->held)
            return result;
    }
    *data = static_cast<const std::uint8_t*>(cap->data);
    *frames = cap->frames;
    *flags = cap->data ? 0 : bufferFlagSilent;
    return captureresult::ok;
}

CaptureResult PulseLoopbackPlatform::releaseBuffer(LoopbackCaptureClient* capture,
                                                   std::uint32_t frames) {
    CaptureClient* cap = from<CaptureClient>(capture);
    if (!cap)
        return captureresult::pointerInvalid;
    if (!cap->held)
        return frames == 0 ? captureresult::ok : captureresult::invalidArgument;
    cap->held = false;
    cap->data = nullptr;
    cap->frames = 0;
    cap->client->dropped(cap->bytes);
    cap->bytes = 0;
    if (pa_stream_drop(cap->client->stream) < 0)
        return contextFailure(cap->client->endpoint.context);
    return captureresult::ok;
}

bool PulseLoopbackPlatform::readinessWait(LoopbackCaptureClient* capture,
                                          std::vector<int>* descriptors, int* timeoutMs) {
    CaptureClient* cap = from<CaptureClient>(capture);
    if (!cap || !loop || !cap->client->stream)
        return false;
    if (!readinessDriven)
        runLoopOnce(); // the set-up's waits noted their own time limit
    readinessDriven = true;
    passPending = true;
    readyDescriptor = -1;
    *descriptors = polledReadable;
    int timeout = polledTimeoutMs;
    // What is received already, or a stream gone bad, needs a pass at once:
    // no descriptor will tell of it again.
    if (cap->held || !drained || pa_stream_get_state(cap->client->stream) != PA_STREAM_READY)
        timeout = 0;
    if (polledWritable)
        timeout = timeout < 0 ? writeRetryMs : std::min(timeout, writeRetryMs);
    *timeoutMs = timeout;
    return true;
}

void PulseLoopbackPlatform::descriptorReady(LoopbackCaptureClient*, int descriptor) {
    readyDescriptor = descriptor;
}

void PulseLoopbackPlatform::release(LoopbackCaptureClient* capture) {
    CaptureClient* cap = from<CaptureClient>(capture);
    // A packet is still held when a receiver stops the capture during audioFrame. This reads
    // client, so the audio client must not have been released yet.
    if (cap && cap->held && cap->client->stream)
        pa_stream_drop(cap->client->stream);
    delete cap;
}

// The stream is disconnected before its reference is given up; the context stays, as it belongs to
// the enumerator.
void PulseLoopbackPlatform::release(LoopbackAudioClient* client) {
    AudioClient* c = from<AudioClient>(client);
    if (c && c->stream) {
        pa_stream_disconnect(c->stream);
        pa_stream_unref(c->stream);
    }
    delete c;
}

void PulseLoopbackPlatform::release(LoopbackEndpoint* endpoint) {
    delete from<Endpoint>(endpoint);
}

// Comes after the other handles, which use this context, and before uninitialize, which frees the
// loop the context runs on.
void PulseLoopbackPlatform::release(LoopbackEnumerator* enumerator) {
    pa_context* context = from<pa_context>(enumerator);
    if (!context)
        return;
    pa_context_disconnect(context);
    pa_context_unref(context);
    // Let the loop run the deferred clean-ups of the disconnect.
    if (loop)
        dispatchPending();
}
