/*
 * Records what the default output device is playing by turning each step of the loopback interface
 * into a WASAPI call. Control runs down a chain: COM set-up, enumerator, endpoint, audio client,
 * mix format, stream set-up, capture service and start, then repeated rounds of packet size,
 * buffer and releaseBuffer. The class adds no state of its own, so the handles carry everything
 * from one step to the next. The caller gives each handle back through its release overload before
 * calling uninitialize.
 */
#include "audio/wasapiloopbackplatform_win.h"

#include <audioclient.h>
#include <cstring>
#include <mmdeviceapi.h>
#include <mmreg.h>
#include <new>
#include <objbase.h>
#include <windows.h>

namespace {

// The cast only reinterprets the address, so T must be the very interface the handle was made
// from; the compiler cannot check this.
template <typename T, typename H> T* from(H* handle) {
    return reinterpret_cast<T*>(handle);
}
// No reference is added: the handle takes over the one returned by the COM call that created the
// object. A null pointer becomes a null handle.
template <typename H, typename T> H* handle(T* object) {
    return reinterpret_cast<H*>(object);
}

// Codes pass through untranslated, so success values other than S_OK, such as S_FALSE, also reach
// the caller.
CaptureResult resultOf(HRESULT hr) {
    return static_cast<CaptureResult>(hr);
}

// The platform's structure travels along in MixFormat::native and is what
// Initialize receives; the record beside it is our own copy of its fields.
struct OwnedMixFormat {
    // Must stay the first member, because freeMixFormat casts the record's address back to the
    // owner.
    MixFormat record;
    // Allocated by GetMixFormat with the COM task allocator, hence released with CoTaskMemFree and
    // not with delete.
    WAVEFORMATEX* wave = nullptr;
};

} // namespace

std::unique_ptr<LoopbackPlatform> createSystemLoopbackPlatform() {
    return std::unique_ptr<LoopbackPlatform>(new WasapiLoopbackPlatform);
}

CaptureResult WasapiLoopbackPlatform::initialize() {
    // Applies to the calling thread only. It fails with RPC_E_CHANGED_MODE if that thread is
    // already in a single-threaded apartment; each success, S_FALSE included, has to be balanced
    // by one uninitialize on the same thread.
    return resultOf(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
}

void WasapiLoopbackPlatform::uninitialize() {
    CoUninitialize();
}

CaptureResult WasapiLoopbackPlatform::createEnumerator(LoopbackEnumerator** enumerator) {
    // Starts as null so that a failed creation hands out a null handle, which release accepts.
    IMMDeviceEnumerator* created = nullptr;
    const HRESULT hr =
        CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                         __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&created));
    *enumerator = handle<LoopbackEnumerator>(created);
    return resultOf(hr);
}

CaptureResult WasapiLoopbackPlatform::defaultRenderEndpoint(LoopbackEnumerator* enumerator,
                                                            LoopbackEndpoint** endpoint) {
    IMMDevice* device = nullptr;
    // A render endpoint is asked for, not a capture one, since WASAPI loopback reads back the
    // stream of an output device.
    const HRESULT hr =
        from<IMMDeviceEnumerator>(enumerator)->GetDefaultAudioEndpoint(eRender, eConsole, &device);
    *endpoint = handle<LoopbackEndpoint>(device);
    return resultOf(hr);
}

CaptureResult WasapiLoopbackPlatform::activateAudioClient(LoopbackEndpoint* endpoint,
                                                          LoopbackAudioClient** client) {
    IAudioClient* audioClient = nullptr;
    const HRESULT hr = from<IMMDevice>(endpoint)->Activate(
        __uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&audioClient));
    *client = handle<LoopbackAudioClient>(audioClient);
    return resultOf(hr);
}

CaptureResult WasapiLoopbackPlatform::mixFormat(LoopbackAudioClient* client, MixFormat** format) {
    *format = nullptr;
    WAVEFORMATEX* wave = nullptr;
    const HRESULT hr = from<IAudioClient>(client)->GetMixFormat(&wave);
    // On this path and on the allocation failure below, *format keeps the null set at the top.
    if (FAILED(hr) || !wave)
        return resultOf(hr);
    auto* owned = new (std::nothrow) OwnedMixFormat;
    if (!owned) {
        // Nothing else refers to the structure yet, so it has to be freed here or it would leak.
        CoTaskMemFree(wave);
        return resultOf(E_OUTOFMEMORY);
    }
    owned->wave = wave;
    MixFormat& m = owned->record;
    m.formatTag = wave->wFormatTag;
    m.channels = wave->nChannels;
    m.samplesPerSecond = wave->nSamplesPerSec;
    m.averageBytesPerSecond = wave->nAvgBytesPerSec;
    m.blockAlign = wave->nBlockAlign;
    m.bitsPerSample = wave->wBitsPerSample;
    // The longer structure may be read only if the tag says so and cbSize covers the extra fields:
    // 40 - 18 = 22 bytes. For a plain WAVEFORMATEX the three extended fields stay as MixFormat
    // initializes them.
    if (wave->wFormatTag == WAVE_FORMAT_EXTENSIBLE &&
        wave->cbSize >= sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX)) {
        const auto* ext = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(wave);
        m.validBitsPerSample = ext->Samples.wValidBitsPerSample;
        m.channelMask = ext->dwChannelMask;
        m.subFormat.data1 = ext->SubFormat.Data1;
        m.subFormat.data2 = ext->SubFormat.Data2;
        m.subFormat.data3 = ext->SubFormat.Data3;
        std::memcpy(m.subFormat.data4, ext->SubFormat.Data4, sizeof m.subFormat.data4);
    }
    // Lets initializeStream pass on the device's exact structure; it stays valid until
    // freeMixFormat.
    m.native = wave;
    *format = &m;
    return resultOf(hr);
}

void WasapiLoopbackPlatform::freeMixFormat(MixFormat* format) {
    if (!format)
        return;
    // The record is the first member of its owner.
    auto* owned = reinterpret_cast<OwnedMixFormat*>(format);
    CoTaskMemFree(owned->wave);
    delete owned;
}

CaptureResult WasapiLoopbackPlatform::initializeStream(LoopbackAudioClient* client,
                                                       std::uint32_t streamFlags,
                                                       std::int64_t bufferDuration,
                                                       const MixFormat* format) {
    // A record without the native structure cannot be used, as the stream is opened from that
    // pointer and not from the copied fields.
    if (!format || !format->native)
        return resultOf(E_POINTER);
    const auto* wave = static_cast<const WAVEFORMATEX*>(format->native);
    // The duration is in units of 100 ns, so 10,000,000 means one second. The period of 0 is
    // required in shared mode, and the null session GUID selects the default session. The loopback
    // flag is not added here; it has to be in streamFlags.
    return resultOf(from<IAudioClient>(client)->Initialize(
        AUDCLNT_SHAREMODE_SHARED, streamFlags, static_cast<REFERENCE_TIME>(bufferDuration), 0, wave,
        nullptr));
}

CaptureResult WasapiLoopbackPlatform::captureService(LoopbackAudioClient* client,
                                                     LoopbackCaptureClient** capture) {
    IAudioCaptureClient* service = nullptr;
    // Succeeds only after initializeStream has succeeded on the same client.
    const HRESULT hr = from<IAudioClient>(client)->GetService(__uuidof(IAudioCaptureClient),
                                                              reinterpret_cast<void**>(&service));
    *capture = handle<LoopbackCaptureClient>(service);
    return resultOf(hr);
}

CaptureResult WasapiLoopbackPlatform::start(LoopbackAudioClient* client) {
    return resultOf(from<IAudioClient>(client)->Start());
}

CaptureResult WasapiLoopbackPlatform::stop(LoopbackAudioClient* client) {
    return resultOf(from<IAudioClient>(client)->Stop());
}

CaptureResult WasapiLoopbackPlatform::nextPacketSize(LoopbackCaptureClient* capture,
                                                     std::uint32_t* frames) {
    UINT32 size = 0;
    const HRESULT hr = from<IAudioCaptureClient>(capture)->GetNextPacketSize(&size);
    *frames = size;
    return resultOf(hr);
}

CaptureResult WasapiLoopbackPlatform::buffer(LoopbackCaptureClient* capture,
                                             const std::uint8_t** data, std::uint32_t* frames,
                                             std::uint32_t* flags) {
    BYTE* bytes = nullptr;
    UINT32 count = 0;
    DWORD bufferFlags = 0;
    // The data stays valid until releaseBuffer, which must follow a successful call before the
    // next packet is fetched. An empty buffer gives the success code AUDCLNT_S_BUFFER_EMPTY with a
    // count of 0. The two null arguments decline the device position and the timestamp.
    const HRESULT hr = from<IAudioCaptureClient>(capture)->GetBuffer(&bytes, &count, &bufferFlags,
                                                                     nullptr, nullptr);
    *data = bytes;
    *frames = count;
    *flags = bufferFlags;
    return resultOf(hr);
}

CaptureResult WasapiLoopbackPlatform::releaseBuffer(LoopbackCaptureClient* capture,
                                                    std::uint32_t frames) {
    // WASAPI takes either the full count from buffer or 0; with 0 the same packet is delivered
    // again.
    return resultOf(from<IAudioCaptureClient>(capture)->ReleaseBuffer(frames));
}

void WasapiLoopbackPlatform::release(LoopbackCaptureClient* capture) {
    if (capture)
        from<IAudioCaptureClient>(capture)->Release();
}

void WasapiLoopbackPlatform::release(LoopbackAudioClient* client) {
    if (client)
        from<IAudioClient>(client)->Release();
}

void WasapiLoopbackPlatform::release(LoopbackEndpoint* endpoint) {
    if (endpoint)
        from<IMMDevice>(endpoint)->Release();
}

void WasapiLoopbackPlatform::release(LoopbackEnumerator* enumerator) {
    if (enumerator)
        from<IMMDeviceEnumerator>(enumerator)->Release();
}
