/*
 * Opens a loopback stream on the default render endpoint through the platform layer and emits what
 * it captures as stereo float blocks. A start acquires the handles step by step, validates the mix
 * format, then arms either descriptor notifiers with a one-shot timer or the poll timer. Both ways
 * lead to the same tick, which takes the waiting packets, converts each into the shared block and
 * emits it. A failed step reports an error and releases what was acquired, by the same routine
 * that serves stop and restart. Receivers may stop or restart the capture during an emission,
 * which the generation counter reveals.
 */
#include "audio/audiocapture.h"

#include "audio/descriptorreadnotifier.h"

#include <cmath>
#include <cstring>
#include <QLoggingCategory>
#include <QMetaType>
#include <QtDebug>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ONDAVOX_CAPTURE_SSE2
#endif

namespace {

// Progress lines are for whoever asks (QT_LOGGING_RULES="ondavox.capture.info=true"):
// a start prints nothing on the terminal; failures are told.
Q_LOGGING_CATEGORY(captureLog, "ondavox.capture", QtWarningMsg)

constexpr std::int64_t bufferDuration100ns = 1000000; // 100 ms
// The stream is asked for a 100 ms buffer, ten of these intervals, which leaves room for late
// ticks.
constexpr int pollIntervalMs = 10;
// Bounds one pass, so that a steady flow of packets cannot hold the event loop; what remains waits
// for the next pass.
constexpr int maxPacketsPerTick = 64;

// Infinities become silence, not full scale: 1.5 gives 1, but infinity and NaN give 0.
float clampUnit(double x) {
    if (!std::isfinite(x))
        return 0.0f;
    // Clamped before narrowing: a double beyond float's range has no float value.
    return static_cast<float>(x < -1.0 ? -1.0 : (x > 1.0 ? 1.0 : x));
}

// Leaves out data1, which carries the format tag, so one comparison serves both the PCM and the
// float sub-format.
bool sameGuidTail(const MixSubFormat& a, const MixSubFormat& b) {
    return a.data2 == b.data2 && a.data3 == b.data3 &&
           std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

// Little-endian samples of each width, as floats within -1 ... 1.
inline float readUnsigned8(const std::uint8_t* p) {
    // Silence lies at 128: byte 0 gives -1, 128 gives 0 and 255 gives 127/128.
    return static_cast<float>(static_cast<int>(p[0]) - 128) * (1.0f / 128.0f);
}

inline float readSigned16(const std::uint8_t* p) {
    // The bytes are joined unsigned and only then read as signed: 0x00 0x80 joins to 0x8000, which
    // is -32768 and gives -1.
    const auto s = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
    return static_cast<float>(s) * (1.0f / 32768.0f);
}

inline float readSigned24(const std::uint8_t* p) {
    std::int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
    // Bit 23 is the sign, so a value with it set lies 2^24 too high: 0xFFFFFF is 16777215 and
    // becomes -1.
    if (v & 0x800000)
        v -= 0x1000000;
    return static_cast<float>(v * (1.0 / 8388608.0));
}

// Each byte is widened to unsigned before its shift; as a plain int, a high byte of 0x80 or more
// would be shifted into the sign bit.
inline std::uint32_t readWord32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

inline float readSigned32(const std::uint8_t* p) {
    // Scaled as a double, because a float's 24-bit significand cannot hold every 32-bit integer;
    // rounding then happens once, at the narrowing.
    return static_cast<float>(static_cast<std::int32_t>(readWord32(p)) * (1.0 / 2147483648.0));
}

inline float readFloat32(const std::uint8_t* p) {
    const std::uint32_t u = readWord32(p);
    float x;
    // Copying the bits avoids reading the integer through a float pointer, which the aliasing
    // rules forbid.
    std::memcpy(&x, &u, sizeof x);
    return clampUnit(x);
}

inline float readFloat64(const std::uint8_t* p) {
    std::uint64_t u = 0;
    // Starts at the highest byte, so p[0] ends up lowest whatever the byte order of the processor.
    for (int b = 7; b >= 0; --b)
        u = (u << 8) | p[b];
    double x;
    std::memcpy(&x, &u, sizeof x);
    return clampUnit(x);
}

// A mix of two 32-bit float channels is laid out as the block is: only the
// values are cleaned, four at a time where the processor can, with the same
// results as readFloat32 (x - x is 0 exactly when x is finite).
void cleanPackedFloat32(const std::uint8_t* data, float* out, std::size_t samples) {
    std::size_t i = 0;
#ifdef ONDAVOX_CAPTURE_SSE2
    const __m128 low = _mm_set1_ps(-1.0f);
    const __m128 high = _mm_set1_ps(1.0f);
    for (; i + 4 <= samples; i += 4) {
        const __m128 x = _mm_loadu_ps(reinterpret_cast<const float*>(data + 4 * i));
        // Taken from x before clamping, since the clamp would turn an infinity into an ordinary 1.
        // Each lane becomes all ones or all zeros, and the AND below keeps the clamped value or
        // makes it 0.
        const __m128 finite = _mm_cmpeq_ps(_mm_sub_ps(x, x), _mm_setzero_ps());
        const __m128 clamped = _mm_min_ps(_mm_max_ps(x, low), high);
        _mm_storeu_ps(out + i, _mm_and_ps(clamped, finite));
    }
#endif
    // Takes the last samples, at most three after the vector loop, or all of them where that loop
    // is not built.
    for (; i < samples; ++i)
        out[i] = readFloat32(data + 4 * i);
}

// Two 16-bit integer channels, eight samples at a time where the processor
// can, with the same results as readSigned16.
void convertPackedSigned16(const std::uint8_t* data, float* out, std::size_t samples) {
    std::size_t i = 0;
#ifdef ONDAVOX_CAPTURE_SSE2
    const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
    for (; i + 8 <= samples; i += 8) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 2 * i));
        // Each sample doubled into a 32-bit lane and shifted back: sign-extended.
        const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(s, s), 16);
        const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(s, s), 16);
        _mm_storeu_ps(out + i, _mm_mul_ps(_mm_cvtepi32_ps(low), scale));
        _mm_storeu_ps(out + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(high), scale));
    }
#endif
    // At most seven samples are left here after the vector loop; without it this loop converts
    // everything.
    for (; i < samples; ++i)
        out[i] = readSigned16(data + 2 * i);
}

// Registered by name so that formatChanged can also be delivered through a queued connection,
// which has to copy its argument.
const int audioFormatMetaType = qRegisterMetaType<QAudioFormat>("QAudioFormat");

} // namespace

QString describeAudioFormat(const QAudioFormat& format) {
    QString type;
    switch (format.sampleType()) {
    case QAudioFormat::SignedInt:
        type = QStringLiteral("SignedInt");
        break;
    case QAudioFormat::UnSignedInt:
        type = QStringLiteral("UnsignedInt");
        break;
    case QAudioFormat::Float:
        type = QStringLiteral("Float");
        break;
    default:
        type = QStringLiteral("Unknown");
        break;
    }
    return QStringLiteral("%1 Hz, %2 ch, %3 bit, %4, %5")
        .arg(format.sampleRate())
        .arg(format.channelCount())
        .arg(format.sampleSize())
        .arg(type)
        .arg(format.byteOrder() == QAudioFormat::LittleEndian ? QStringLiteral("LE")
                                                              : QStringLiteral("BE"));
}

AudioCapture::AudioCapture(QObject* parent)
    : AudioCapture(createSystemLoopbackPlatform(), parent) {}

// Inside this constructor the name platform means the parameter, which is empty once moved from;
// the body must not use it for the member.
AudioCapture::AudioCapture(std::unique_ptr<LoopbackPlatform> platform, QObject* parent)
    : QObject(parent), platform(std::move(platform)) {
    Q_UNUSED(audioFormatMetaType);
    pollTimer.setTimerType(Qt::PreciseTimer);
    // One shot, because every pass asks the platform anew how long to wait.
    readinessTimer.setSingleShot(true);
    readinessTimer.setTimerType(Qt::PreciseTimer);
    connect(&readinessTimer, &QTimer::timeout, this, &AudioCapture::onReadiness);
    qCInfo(captureLog).noquote() << "AudioCapture created";
}

QString AudioCapture::serviceName() const {
#ifdef Q_OS_WIN
    return QStringLiteral("WASAPI");
#else
    return pulseServiceName(QString::fromStdString(platform->serverName()));
#endif
}

QString pulseServiceName(const QString& serverName) {
    return serverName.contains(QLatin1String("PipeWire"), Qt::CaseInsensitive)
               ? QStringLiteral("PipeWire")
               : QStringLiteral("PulseAudio");
}

AudioCapture::~AudioCapture() {
    // The handles have to go back while platform still exists; the members are destroyed only
    // after this body.
    stop();
}

// Returns false only after deviceError has been emitted and the handles acquired so far are
// released, so a caller has nothing to tidy up.
bool AudioCapture::startSystemLoopback() {
    // Every step below writes into a member handle; a stream still held would be overwritten and
    // never released.
    stop();
    qCInfo(captureLog).noquote() << "Starting WASAPI system-output loopback";

    const CaptureResult init = platform->initialize();
    // Has to be tested before succeeded(): 0x80010106 has bit 31 set and would count as a failure.
    if (init == captureresult::changedMode) {
        // Another threading model is already set up here: use it, and leave
        // its tear-down to whoever set it up.
    } else if (captureresult::succeeded(init)) {
        // The code alreadyInitialised also lands here, as it too has to be balanced by one
        // uninitialize.
        initialisedPlatform = true;
    } else {
        return failStep("CoInitializeEx", init);
    }

    // In this and the following steps a success code without a handle is refused as well; the
    // message then shows that success code.
    CaptureResult r = platform->createEnumerator(&enumerator);
    if (!captureresult::succeeded(r) || !enumerator)
        return failStep("CoCreateInstance(MMDeviceEnumerator)", r);
    r = platform->defaultRenderEndpoint(enumerator, &endpoint);
    if (!captureresult::succeeded(r) || !endpoint)
        return failStep("GetDefaultAudioEndpoint(eRender)", r);
    r = platform->activateAudioClient(endpoint, &audioClient);
    if (!captureresult::succeeded(r) || !audioClient)
        return failStep("Activate(IAudioClient)", r);
    r = platform->mixFormat(audioClient, &mixFormat);
    if (!captureresult::succeeded(r) || !mixFormat)
        return failStep("IAudioClient::GetMixFormat", r);

    // Fills mix, which the output format and all conversions below rely on.
    const QString invalid = validateMixFormat(mixFormat);
    if (!invalid.isEmpty()) {
        fail(invalid);
        return false;
    }

    // Only the sample rate follows the device. The format outlives stop(), so
    // outputFormatStereoFloat() goes on giving the last one.
    fmtStereo = QAudioFormat();
    fmtStereo.setSampleRate(mix.sampleRate);
    fmtStereo.setChannelCount(2);
    fmtStereo.setSampleSize(32);
    fmtStereo.setSampleType(QAudioFormat::Float);
    fmtStereo.setByteOrder(QAudioFormat::LittleEndian);
    fmtStereo.setCodec(QStringLiteral("audio/pcm"));
    qCInfo(captureLog).noquote() << QStringLiteral(
                                        "WASAPI mix format: %1 Hz, %2 ch, %3 bit, block=%4, %5")
                                        .arg(mix.sampleRate)
                                        .arg(mix.channels)
                                        .arg(mix.bitsPerSample)
                                        .arg(mix.blockAlign)
                                        .arg(mix.isFloat ? QStringLiteral("float")
                                                         : QStringLiteral("PCM"));

    // The stream is opened in the device's own mix format, so packets arrive in that layout and
    // convertPacket has to do the rest.
    r = platform->initializeStream(audioClient, LoopbackPlatform::streamFlagLoopback,
                                   bufferDuration100ns, mixFormat);
    if (!captureresult::succeeded(r))
        return failStep("IAudioClient::Initialize(loopback)", r);
    r = platform->captureService(audioClient, &captureClient);
    if (!captureresult::succeeded(r) || !captureClient)
        return failStep("IAudioClient::GetService(IAudioCaptureClient)", r);
    r = platform->start(audioClient);
    if (!captureresult::succeeded(r))
        return failStep("IAudioClient::Start", r);

    // Set only after the platform has started: releaseLoopback stops the stream only when this is
    // true, so earlier failures release without stopping.
    running = true;
    // Lets a tick that is still on the call stack notice that the stream it was reading has been
    // replaced.
    ++generation;
    // A connection left over would run the tick twice per timeout.
    pollTimer.disconnect(this);
    connect(&pollTimer, &QTimer::timeout, this, &AudioCapture::onSystemLoopbackTick);
    // Polling is the fallback for a platform that offers nothing to wait on.
    if (!waitForReadiness())
        pollTimer.start(pollIntervalMs);
    qCInfo(captureLog).noquote() << "WASAPI loopback started, format:"
                                 << describeAudioFormat(fmtStereo);
    // Emitted last, so a receiver may call stop() here without later lines undoing it; the method
    // still returns true then.
    emit formatChanged(fmtStereo);
    return true;
}

// May be called when idle, since the release tests each handle before using it.
void AudioCapture::stop() {
    qCInfo(captureLog).noquote() << "AudioCapture stop";
    releaseLoopback();
    // audioFrame hands out this block by reference, so a directly connected receiver that calls
    // stop() finds its samples gone afterwards.
    if (!block.isEmpty())
        block.resize(0);
}

void AudioCapture::onSystemLoopbackTick() {
    if (!running || !captureClient)
        return;
    const quint64 tickGeneration = generation;
    std::uint32_t packetFrames = 0;
    CaptureResult r = platform->nextPacketSize(captureClient, &packetFrames);
    if (!captureresult::succeeded(r)) {
        failStep("IAudioCaptureClient::GetNextPacketSize", r);
        return;
    }
    // Ends when the platform reports no further packet or when the bound per pass is reached.
    for (int packet = 0; packetFrames != 0 && packet < maxPacketsPerTick; ++packet) {
        const std::uint8_t* data = nullptr;
        std::uint32_t frames = 0;
        std::uint32_t flags = 0;
        r = platform->buffer(captureClient, &data, &frames, &flags);
        if (!captureresult::succeeded(r)) {
            failStep("IAudioCaptureClient::GetBuffer", r);
            return;
        }
        if (frames > 0) {
            // A silent packet's data is not read at all; zeros of the same length keep the timing
            // of the stream.
            if ((flags & LoopbackPlatform::bufferFlagSilent) || !data) {
                block.resize(2 * static_cast<int>(frames));
                block.fill(0.0f);
            } else {
                convertPacket(data, frames);
            }
            // The block is a copy of its own, so receivers never see the platform's buffer. 480
            // frames arrive as 960 floats.
            emit audioFrame(block, static_cast<int>(frames));
            // A receiver may have stopped or restarted the capture from inside
            // the emission; the packet then belongs to a stream no longer held.
            if (!running || generation != tickGeneration)
                return;
        }
        // The packet goes back with its full frame count, even when that is 0, before the size of
        // the next one is asked.
        r = platform->releaseBuffer(captureClient, frames);
        if (!captureresult::succeeded(r)) {
            failStep("IAudioCaptureClient::ReleaseBuffer", r);
            return;
        }
        r = platform->nextPacketSize(captureClient, &packetFrames);
        if (!captureresult::succeeded(r)) {
            failStep("IAudioCaptureClient::GetNextPacketSize", r);
            return;
        }
    }
}

// Reached from a descriptor's notifier or from readinessTimer. It reads first and asks afterwards,
// so the new wait reflects what the pass has left.
void AudioCapture::onReadiness() {
    onSystemLoopbackTick();
    // A failure has released the stream; a receiver that restarted the
    // capture inside a block has armed the new one already, which this only
    // brings up to date.
    if (running)
        waitForReadiness();
}

// False tells startSystemLoopback to poll instead.
bool AudioCapture::waitForReadiness() {
    int timeoutMs = -1;
    if (!captureClient || !platform->readinessWait(captureClient, &askedDescriptors, &timeoutMs))
        return false;
    watchDescriptors(askedDescriptors);
    // A negative timeout means no deadline: the descriptors alone wake the capture. 0 is a real
    // timeout and fires on the next turn of the event loop.
    if (timeoutMs >= 0)
        readinessTimer.start(timeoutMs);
    else
        readinessTimer.stop();
    return true;
}

void AudioCapture::watchDescriptors(const std::vector<int>& descriptors) {
    // The usual case after a pass: the existing notifiers stay, and nothing is rebuilt.
    if (descriptors == watchedDescriptors)
        return;
    // Clears watchedDescriptors, so the argument must not refer to that vector; the caller passes
    // askedDescriptors.
    dropNotifiers();
    watchedDescriptors = descriptors;
    for (int descriptor : descriptors) {
        notifiers.push_back(new DescriptorReadNotifier(
            descriptor,
            [this, descriptor] {
                // The platform is told which descriptor is ready before the pass asks it for
                // packets.
                if (captureClient)
                    platform->descriptorReady(captureClient, descriptor);
                onReadiness();
            },
            this));
    }
}

void AudioCapture::dropNotifiers() {
    // Possibly from inside one of their activations: disabled now, deleted
    // once back in the event loop.
    for (DescriptorReadNotifier* notifier : notifiers) {
        notifier->disable();
        notifier->deleteLater();
    }
    notifiers.clear();
    watchedDescriptors.clear();
}

// Always returns false, so a failing step can report and return in one statement. The code is
// padded to eight hex digits: 1 appears as 0x00000001.
bool AudioCapture::failStep(const char* step, CaptureResult result) {
    fail(tr("%1 failed (HRESULT 0x%2)")
             .arg(QString::fromLatin1(step))
             .arg(static_cast<quint32>(result), 8, 16, QLatin1Char('0')));
    return false;
}

void AudioCapture::fail(const QString& message) {
    qCWarning(captureLog).noquote() << message;
    emit deviceError(message);
    releaseLoopback();
}

// An empty string means accepted, with mix filled in; any other result is the message for the
// user, and mix is left as it was.
QString AudioCapture::validateMixFormat(const MixFormat* format) {
    if (!format)
        return tr("Invalid WASAPI mix format.");
    bool isFloat = false;
    if (format->formatTag == MixFormat::tagExtensible) {
        const MixSubFormat& sub = format->subFormat;
        const bool knownTail = sameGuidTail(sub, mixSubFormat(MixFormat::tagPcm));
        if (knownTail && sub.data1 == MixFormat::tagIeeeFloat)
            isFloat = true;
        else if (!(knownTail && sub.data1 == MixFormat::tagPcm))
            return tr("Unsupported WASAPI extensible sub-format.");
    } else if (format->formatTag == MixFormat::tagIeeeFloat) {
        isFloat = true;
    } else if (format->formatTag != MixFormat::tagPcm) {
        return tr("Unsupported WASAPI format tag: %1").arg(format->formatTag);
    }
    if (format->channels == 0 || format->samplesPerSecond == 0 || format->blockAlign == 0 ||
        format->bitsPerSample == 0)
        return tr("Invalid WASAPI mix format values.");
    // Rounded up to whole bytes: 20 bits give 27 / 8 = 3 bytes, 16 bits give 23 / 8 = 2.
    const int bytesPerSample = (format->bitsPerSample + 7) / 8;
    // Float samples exist as 4 and 8 bytes only; narrower "float" widths
    // cannot be read, so such a mix is refused rather than shown as silence.
    const bool readable = isFloat ? (bytesPerSample == 4 || bytesPerSample == 8)
                                  : (bytesPerSample >= 1 && bytesPerSample <= 4);
    if (!readable)
        return tr("Unsupported WASAPI sample size: %1 bit").arg(format->bitsPerSample);

    mix.sampleRate = static_cast<qint32>(format->samplesPerSecond);
    mix.channels = format->channels;
    mix.bitsPerSample = format->bitsPerSample;
    mix.bytesPerSample = bytesPerSample;
    mix.blockAlign = format->blockAlign;
    mix.isFloat = isFloat;
    return QString();
}

void AudioCapture::convertPacket(const std::uint8_t* data, std::uint32_t frames) {
    // Two floats per frame, however many channels the mix has.
    block.resize(2 * static_cast<int>(frames));
    // The usual mixes (float on Windows and PipeWire, 16-bit on PulseAudio)
    // are two channels and nothing else: their samples are read in one run.
    const bool packedStereo = mix.channels == 2 && mix.blockAlign == 2 * mix.bytesPerSample;
    // Two float channels without padding have a block of 2 * 4 = 8 bytes; a larger block has gaps
    // and takes the frame loop below.
    if (packedStereo && mix.isFloat && mix.bytesPerSample == 4) {
        cleanPackedFloat32(data, block.data(), 2 * std::size_t(frames));
        return;
    }
    if (packedStereo && !mix.isFloat && mix.bytesPerSample == 2) {
        convertPackedSigned16(data, block.data(), 2 * std::size_t(frames));
        return;
    }
    // The sample width is chosen once per packet, not once per sample: this
    // loop runs for every frame of the mix.
    switch (mix.bytesPerSample) {
    // Eight-bit PCM is unsigned, unlike the wider integer widths.
    case 1:
        convertFrames(data, frames, [](const std::uint8_t* p) { return readUnsigned8(p); });
        break;
    case 2:
        convertFrames(data, frames, [](const std::uint8_t* p) { return readSigned16(p); });
        break;
    case 3:
        convertFrames(data, frames, [](const std::uint8_t* p) { return readSigned24(p); });
        break;
    // The only width that validation accepts both as float and as integer, so the kind is asked
    // here alone; 8 bytes can only be float.
    case 4:
        if (mix.isFloat)
            convertFrames(data, frames, [](const std::uint8_t* p) { return readFloat32(p); });
        else
            convertFrames(data, frames, [](const std::uint8_t* p) { return readSigned32(p); });
        break;
    case 8:
        convertFrames(data, frames, [](const std::uint8_t* p) { return readFloat64(p); });
        break;
    // Validation accepts no other width; the block would still hold an earlier packet's samples if
    // it were not filled.
    default:
        block.fill(0.0f);
        break;
    }
}

// The reader is a template parameter, so each sample width gets its own loop, into which the
// compiler can inline the read.
template <typename Read>
void AudioCapture::convertFrames(const std::uint8_t* data, std::uint32_t frames, Read read) {
    float* out = block.data();
    // With one channel the offset is 0 and the same sample goes to both sides. With more than two,
    // the first two are taken and the stride skips the rest: six float channels have a stride of
    // 24 and a right offset of 4.
    const int rightOffset = mix.channels >= 2 ? mix.bytesPerSample : 0;
    // Held as size_t so that i * stride is not computed in 32 bits where size_t is wider.
    const std::size_t stride = static_cast<std::size_t>(mix.blockAlign);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const std::uint8_t* frame = data + i * stride;
        out[2 * i] = read(frame);
        out[2 * i + 1] = read(frame + rightOffset);
    }
}

// Each handle is tested, released and set to null, so this serves a start that failed halfway as
// well as a repeated call. The stream's handles go in the reverse order of their acquisition.
void AudioCapture::releaseLoopback() {
    if (pollTimer.isActive())
        pollTimer.stop();
    pollTimer.disconnect(this);
    readinessTimer.stop();
    // Done before the capture client goes, so no notifier stays active for a stream that is no
    // longer held.
    dropNotifiers();
    if (running && audioClient)
        platform->stop(audioClient);
    if (captureClient) {
        platform->release(captureClient);
        captureClient = nullptr;
    }
    if (audioClient) {
        platform->release(audioClient);
        audioClient = nullptr;
    }
    if (endpoint) {
        platform->release(endpoint);
        endpoint = nullptr;
    }
    if (enumerator) {
        platform->release(enumerator);
        enumerator = nullptr;
    }
    if (mixFormat) {
        platform->freeMixFormat(mixFormat);
        mixFormat = nullptr;
    }
    // Comes after all the handles, which must not outlive the platform's initialisation, and only
    // when this object did the initialising.
    if (initialisedPlatform) {
        platform->uninitialize();
        initialisedPlatform = false;
    }
    running = false;
    mix = MixDescription();
}
