// Wave audio as the sound back ends read it: the 18-byte format header, the RIFF WAVE reader that finds
// it and the sample data, and the decoding of 8- and 16-bit PCM into the mixer's 16-bit samples.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The format header as files lay it out (18 bytes, little-endian, in this order).
struct WaveFormat {
    static constexpr uint16_t kFormatPcm = 1;
    static constexpr uint32_t kBytes = 18;

    uint16_t mFormatTag = 0;
    uint16_t mChannels = 0;
    uint32_t mSamplesPerSec = 0;
    uint32_t mAvgBytesPerSec = 0;
    uint16_t mBlockAlign = 0;
    uint16_t mBitsPerSample = 0;
    uint16_t mExtraSize = 0; // bytes of format-specific data after the header; 0 for PCM

    bool operator==(const WaveFormat&) const = default;

    // The header of plain PCM: block size and byte rate follow from the others.
    static WaveFormat MakePcm(uint16_t channels, uint32_t rate, uint16_t bits);

    // Plain PCM the mixer plays: format 1, 1 or 2 channels, 8 or 16 bits, a rate in [1, kMaxRate] and
    // a block of exactly one sample per channel. Otherwise false and the reason in `error`.
    bool IsPlayablePcm(const char** error) const;
    // Whole frames in `dataBytes` of samples (a partial frame at the end is dropped).
    uint32_t GetFrameCount(uint32_t dataBytes) const;
    // Seconds those frames last; 0 for a header that is not playable.
    float GetLength(uint32_t dataBytes) const;
    // The 18 bytes, and back; reading needs all 18.
    void Write(uint8_t out[kBytes]) const;
    static WaveFormat Read(const uint8_t in[kBytes]);

    // Rates above this are taken as damage (the widest professional rate is 384 kHz).
    static constexpr uint32_t kMaxRate = 384000;
};

// Where a RIFF WAVE file keeps its samples.
struct WaveFileInfo {
    WaveFormat mFormat;
    uint32_t mDataOffset = 0;
    uint32_t mDataSize = 0;
};

// Reads the RIFF header and walks the chunks: "fmt " (at least the 16 bytes of PCM) and "data" must
// both be there, and every size (the RIFF size, each chunk's) must fit the bytes left. The format must be
// playable PCM. False, with the reason in `error`, for anything else; the bytes are never read past
// `size`.
bool ParseWaveFile(const uint8_t* bytes, size_t size, WaveFileInfo& info, const char** error);

// Decodes playable PCM into interleaved 16-bit samples (8-bit samples are unsigned, centred on 128).
// False for a format that is not playable PCM.
bool DecodePcmSamples(const WaveFormat& format, const uint8_t* data, uint32_t dataBytes,
                      std::vector<int16_t>& out);

// A RIFF WAVE file of 16-bit PCM holding the interleaved samples (for our tools and tests).
std::vector<uint8_t> WritePcmWaveFile(const int16_t* samples, uint32_t frameCount, uint16_t channels,
                                      uint32_t sampleRate);
