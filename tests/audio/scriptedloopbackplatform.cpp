/*
 * Plays the platform side of a loopback capture from data that a test fills in, with no audio
 * device behind it. Platform calls, apart from readinessWait, go through enter, which logs the
 * call, counts it by name and looks for a scripted failure. Acquiring calls hand out addresses
 * inside the tokens array as handles, so a handle may be compared or passed back but not read
 * through. Packets form a queue: nextPacketSize and buffer look at its front, and a successful
 * releaseBuffer takes the front away. The log is shared with the test and can be read after this
 * object is gone.
 */
#include "tests/audio/scriptedloopbackplatform.h"

ScriptedLoopbackPlatform::ScriptedLoopbackPlatform(std::shared_ptr<QStringList> log)
    : log(std::move(log)) {}

// The count rises before the lookup, so occurrence 1 means the first call. Counts run for the
// platform's whole life and are not reset by a restart. The returned pointer points into failures,
// so callers read it at once, before the list can change.
const ScriptedLoopbackPlatform::Failure* ScriptedLoopbackPlatform::enter(const QString& call,
                                                                         const QString& arguments) {
    // Arguments reach the log but not the lookup: releasing 2 frames logs "releaseBuffer(2)",
    // while a failure for it is scripted as "releaseBuffer".
    log->append(arguments.isEmpty() ? call : call + "(" + arguments + ")");
    const int n = ++callCounts[call];
    for (const Failure& f : failures)
        if (f.call == call && f.occurrence == n)
            return &f;
    return nullptr;
}

// The out pointer is cleared first, so a scripted entry leaves it null whatever its result; with a
// success code that makes "success, but null". Each of the four callers uses its own token index,
// which keeps the handles distinct.
template <typename H>
CaptureResult ScriptedLoopbackPlatform::acquire(const QString& call, H** out, int token) {
    *out = nullptr;
    if (const Failure* f = enter(call))
        return f->result;
    *out = reinterpret_cast<H*>(&tokens[token]);
    return captureresult::ok;
}

// A scripted failure goes before initializeResult, which serves the calls that no failure matches.
CaptureResult ScriptedLoopbackPlatform::initialize() {
    const Failure* f = enter("initialize");
    return f ? f->result : initializeResult;
}

// Nothing can be returned here, so a failure scripted for this call is counted but has no effect.
void ScriptedLoopbackPlatform::uninitialize() {
    enter("uninitialize");
}

CaptureResult ScriptedLoopbackPlatform::createEnumerator(LoopbackEnumerator** enumerator) {
    return acquire("createEnumerator", enumerator, 0);
}

CaptureResult ScriptedLoopbackPlatform::defaultRenderEndpoint(LoopbackEnumerator*,
                                                              LoopbackEndpoint** endpoint) {
    return acquire("defaultRenderEndpoint", endpoint, 1);
}

CaptureResult ScriptedLoopbackPlatform::activateAudioClient(LoopbackEndpoint*,
                                                            LoopbackAudioClient** client) {
    return acquire("activateAudioClient", client, 2);
}

CaptureResult ScriptedLoopbackPlatform::mixFormat(LoopbackAudioClient*, MixFormat** format) {
    *format = nullptr;
    if (const Failure* f = enter("mixFormat"))
        return f->result;
    if (mix) {
        // A heap copy is handed out, so the caller's pointer stays valid if the test changes mix,
        // until freeMixFormat or the next report destroys the copy.
        reported = std::make_unique<MixFormat>(*mix);
        *format = reported.get();
        // This address outlives the copy it points to. After freeMixFormat it is good for
        // comparing, not for reading.
        reportedFormat = reported.get();
    }
    return captureresult::ok;
}

void ScriptedLoopbackPlatform::freeMixFormat(MixFormat* format) {
    enter("freeMixFormat");
    // A pointer other than the one last reported is logged but frees nothing.
    if (format == reported.get())
        reported.reset();
}

CaptureResult ScriptedLoopbackPlatform::initializeStream(LoopbackAudioClient*, std::uint32_t flags,
                                                         std::int64_t duration,
                                                         const MixFormat* format) {
    // The arguments are stored before enter runs, so a test can inspect them even when this call
    // is scripted to fail.
    streamFlags = flags;
    bufferDuration = duration;
    initializedFormat = format;
    const Failure* f = enter("initializeStream");
    return f ? f->result : captureresult::ok;
}

CaptureResult ScriptedLoopbackPlatform::captureService(LoopbackAudioClient*,
                                                       LoopbackCaptureClient** capture) {
    return acquire("captureService", capture, 3);
}

CaptureResult ScriptedLoopbackPlatform::start(LoopbackAudioClient*) {
    const Failure* f = enter("start");
    return f ? f->result : captureresult::ok;
}

// A failure scripted for "stop" is logged and counted, but the result stays ok.
CaptureResult ScriptedLoopbackPlatform::stop(LoopbackAudioClient*) {
    enter("stop");
    return captureresult::ok;
}

// Peeks without consuming: repeated calls report the same front packet until releaseBuffer removes
// it.
CaptureResult ScriptedLoopbackPlatform::nextPacketSize(LoopbackCaptureClient*,
                                                       std::uint32_t* frames) {
    *frames = 0;
    if (const Failure* f = enter("nextPacketSize"))
        return f->result;
    if (!packets.isEmpty())
        *frames = packets.first().frames == 0 ? 1 : packets.first().frames;
    return captureresult::ok;
}

// This call bypasses enter, so it adds no line to the log that tests compare and cannot be
// scripted to fail.
bool ScriptedLoopbackPlatform::readinessWait(LoopbackCaptureClient*,
                                             std::vector<int>* descriptors, int* timeoutMs) {
    if (readinessDescriptor < 0)
        return false;
    *descriptors = {readinessDescriptor};
    *timeoutMs = packets.isEmpty() ? -1 : 0;
    return true;
}

CaptureResult ScriptedLoopbackPlatform::buffer(LoopbackCaptureClient*, const std::uint8_t** data,
                                               std::uint32_t* frames, std::uint32_t* flags) {
    *data = nullptr;
    *frames = 0;
    *flags = 0;
    if (const Failure* f = enter("buffer"))
        return f->result;
    // An empty queue gives success with null data and 0 frames, and holding is not set.
    if (packets.isEmpty())
        return captureresult::ok;
    const Packet& p = packets.first();
    *data = p.nullData ? nullptr : reinterpret_cast<const std::uint8_t*>(p.bytes.constData());
    *frames = p.frames;
    *flags = p.flags;
    // Marks the front packet as handed out, which lets releaseBuffer remove it. The data pointer
    // refers to that packet's own bytes, so it must not be used after the release.
    holding = true;
    return captureresult::ok;
}

// The frame count is logged, not checked against the packet. On a scripted failure the packet
// stays at the front and is handed out again by the next buffer call.
CaptureResult ScriptedLoopbackPlatform::releaseBuffer(LoopbackCaptureClient*,
                                                      std::uint32_t frames) {
    if (const Failure* f = enter("releaseBuffer", QString::number(frames)))
        return f->result;
    // Without a preceding successful buffer call nothing is removed, so a stray release cannot
    // lose a packet.
    if (holding && !packets.isEmpty())
        packets.removeFirst();
    holding = false;
    return captureresult::ok;
}

// The overloads log different names, so a test can check the release order. The handles own
// nothing, so there is nothing to free.
void ScriptedLoopbackPlatform::release(LoopbackCaptureClient*) {
    enter("releaseCaptureClient");
}
void ScriptedLoopbackPlatform::release(LoopbackAudioClient*) {
    enter("releaseAudioClient");
}
void ScriptedLoopbackPlatform::release(LoopbackEndpoint*) {
    enter("releaseEndpoint");
}
void ScriptedLoopbackPlatform::release(LoopbackEnumerator*) {
    enter("releaseEnumerator");
}

MixFormat ScriptedLoopbackPlatform::format(std::uint16_t tag, int channels, int bits, int rate) {
    MixFormat f;
    f.formatTag = tag;
    f.channels = static_cast<std::uint16_t>(channels);
    f.samplesPerSecond = static_cast<std::uint32_t>(rate);
    f.bitsPerSample = static_cast<std::uint16_t>(bits);
    // Sample bits are rounded up to whole bytes: 20 bits take 3 bytes, so two channels give a
    // block of 6 and, at 48000 Hz, 288000 bytes per second.
    f.blockAlign = static_cast<std::uint16_t>(channels * ((bits + 7) / 8));
    f.averageBytesPerSecond = f.blockAlign * f.samplesPerSecond;
    return f;
}

MixFormat ScriptedLoopbackPlatform::extensible(bool isFloat, int channels, int bits, int validBits,
                                               int rate) {
    // The block size follows the container bits, not the valid bits: stereo 24-in-32 has a block
    // of 8 bytes, not 6.
    MixFormat f = format(MixFormat::tagExtensible, channels, bits, rate);
    f.validBitsPerSample = static_cast<std::uint16_t>(validBits);
    f.subFormat = mixSubFormat(isFloat ? MixFormat::tagIeeeFloat : MixFormat::tagPcm);
    return f;
}
