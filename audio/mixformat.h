#pragma once

#include <cstdint>

// The sub-format identifier of an extensible mix format: a GUID split into
// its fields.
struct MixSubFormat {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};
};

// Description of the output mix as the platform reports it: the fields of a
// wave format header plus the extensible part. `native` points at the
// platform's own structure when there is one, so the very same description
// can be handed back to it when the stream is initialised.
struct MixFormat {
    static constexpr std::uint16_t tagPcm = 1;
    static constexpr std::uint16_t tagIeeeFloat = 3;
    static constexpr std::uint16_t tagExtensible = 0xFFFE;

    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSecond = 0;
    std::uint32_t averageBytesPerSecond = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0; // the container size of one sample
    // Extensible part, meaningful when formatTag is tagExtensible.
    std::uint16_t validBitsPerSample = 0;
    std::uint32_t channelMask = 0;
    MixSubFormat subFormat;

    const void* native = nullptr;
};

// The two extensible sub-formats a mix can carry: integer PCM (first field 1)
// and IEEE float (first field 3), sharing the remaining fields.
inline MixSubFormat mixSubFormat(std::uint32_t firstField) {
    MixSubFormat guid;
    guid.data1 = firstField;
    guid.data2 = 0x0000;
    guid.data3 = 0x0010;
    const std::uint8_t tail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    for (int i = 0; i < 8; ++i)
        guid.data4[i] = tail[i];
    return guid;
}
