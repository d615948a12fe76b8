#pragma once

#include <cstdint>

// 32-bit result codes of the loopback platform layer. They follow the Windows
// convention (bit 31 set = failure) so the Windows back end passes its HRESULTs
// through unchanged; the other back ends map their own errors into codes of
// the same shape.
using CaptureResult = std::uint32_t;

namespace captureresult {

constexpr CaptureResult ok = 0x00000000u;
// Success, but the platform was already initialised on this thread.
constexpr CaptureResult alreadyInitialised = 0x00000001u;
// The thread already runs another threading model; usable as it is.
constexpr CaptureResult changedMode = 0x80010106u;
constexpr CaptureResult failed = 0x80004005u;
constexpr CaptureResult invalidArgument = 0x80070057u;
constexpr CaptureResult pointerInvalid = 0x80004003u;
constexpr CaptureResult deviceInvalidated = 0x88890004u;
constexpr CaptureResult notInitialised = 0x88890001u;

inline bool succeeded(CaptureResult result) {
    return (result & 0x80000000u) == 0;
}

} // namespace captureresult
