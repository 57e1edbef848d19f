// The RIFF WAVE reader and writer and PCM decoding: every chunk size is checked against the bytes left.
#include "audio/WaveFormat.h"

#include "audio/AudioReadFailure.h"
#include "foundation/ByteOrder.h"

#include <cstring>

namespace {

constexpr uint32_t kRiffHeaderBytes = 12; // "RIFF", size, "WAVE"
constexpr uint32_t kChunkHeaderBytes = 8; // id, size
// The PCM format chunk without its extra-size field.
constexpr uint32_t kPcmFormatChunkBytes = 16;
constexpr uint32_t k8BitCentre = 128;
constexpr uint32_t k8BitShift = 8;

// Compares exactly four bytes without the terminator, so `p` needs four readable bytes and the
// space in "fmt " counts.
bool IdIs(const uint8_t* p, const char* id) {
    return std::memcmp(p, id, 4) == 0;
}

} // namespace

// Stereo 16-bit at 44100 gives a block of 2 * (16 / 8) = 4 bytes and 176400 bytes a second.
// Nothing is checked here; `IsPlayablePcm` does that.
WaveFormat WaveFormat::MakePcm(uint16_t channels, uint32_t rate, uint16_t bits) {
    WaveFormat f;
    f.mFormatTag = kFormatPcm;
    f.mChannels = channels;
    f.mSamplesPerSec = rate;
    f.mBitsPerSample = bits;
    f.mBlockAlign = uint16_t(channels * (bits / 8));
    f.mAvgBytesPerSec = rate * f.mBlockAlign;
    return f;
}

bool WaveFormat::IsPlayablePcm(const char** error) const {
    if (mFormatTag != kFormatPcm)
        return FailWithReason(error, "not PCM (compressed or unknown format)");
    if (mChannels < 1 || mChannels > 2)
        return FailWithReason(error, "neither mono nor stereo");
    if (mBitsPerSample != 8 && mBitsPerSample != 16)
        return FailWithReason(error, "neither 8- nor 16-bit samples");
    // The lower bound also keeps `GetLength` from dividing by zero.
    if (mSamplesPerSec < 1 || mSamplesPerSec > kMaxRate)
        return FailWithReason(error, "sample rate out of range");
    // `DecodePcmSamples` derives its sample count from the block size but steps through the data
    // by sample size, so the two must agree or it would read the wrong number of bytes. The
    // average byte rate and extra size are not checked.
    if (mBlockAlign != mChannels * (mBitsPerSample / 8))
        return FailWithReason(error, "block size does not match the channels and sample size");
    return true;
}

// The zero test lets this be called on a header not yet checked. With 4-byte blocks, 10 bytes hold
// 2 frames.
uint32_t WaveFormat::GetFrameCount(uint32_t dataBytes) const {
    return mBlockAlign ? dataBytes / mBlockAlign : 0;
}

float WaveFormat::GetLength(uint32_t dataBytes) const {
    if (!IsPlayablePcm(nullptr))
        return 0.0f;
    return float(double(GetFrameCount(dataBytes)) / double(mSamplesPerSec));
}

// Stored field by field at fixed offsets, since the struct in memory may carry padding that the
// 18-byte layout does not have.
void WaveFormat::Write(uint8_t out[kBytes]) const {
    StoreLE16(out + 0, mFormatTag);
    StoreLE16(out + 2, mChannels);
    StoreLE32(out + 4, mSamplesPerSec);
    StoreLE32(out + 8, mAvgBytesPerSec);
    StoreLE16(out + 12, mBlockAlign);
    StoreLE16(out + 14, mBitsPerSample);
    StoreLE16(out + 16, mExtraSize);
}

WaveFormat WaveFormat::Read(const uint8_t in[kBytes]) {
    WaveFormat f;
    f.mFormatTag = LoadLE16(in + 0);
    f.mChannels = LoadLE16(in + 2);
    f.mSamplesPerSec = LoadLE32(in + 4);
    f.mAvgBytesPerSec = LoadLE32(in + 8);
    f.mBlockAlign = LoadLE16(in + 12);
    f.mBitsPerSample = LoadLE16(in + 14);
    f.mExtraSize = LoadLE16(in + 16);
    return f;
}

bool ParseWaveFile(const uint8_t* bytes, size_t size, WaveFileInfo& info, const char** error) {
    // Clears what an earlier parse left. A later failure can still leave some fields filled, so
    // `info` counts only when the result is true.
    info = WaveFileInfo{};
    if (!bytes || size < kRiffHeaderBytes)
        return FailWithReason(error, "shorter than a RIFF header");
    if (!IdIs(bytes, "RIFF") || !IdIs(bytes + 8, "WAVE"))
        return FailWithReason(error, "not a RIFF WAVE file");
    // The RIFF size counts from the "WAVE" id on; a file cut short holds fewer bytes than it says.
    const uint64_t riffEnd = uint64_t(LoadLE32(bytes + 4)) + kChunkHeaderBytes;
    // A RIFF size of 136 puts the end at 144. Bytes in the buffer beyond that end are ignored.
    if (riffEnd > size)
        return FailWithReason(error, "RIFF size past the end of the file");
    bool haveFormat = false;
    bool haveData = false;
    uint64_t at = kRiffHeaderBytes;
    // The two chunks may come in either order, others are stepped over, and the walk stops once
    // both are found. Fewer than 8 bytes left cannot hold a chunk header and end it too. `at` is
    // 64-bit so that adding a large chunk size cannot wrap.
    while (at + kChunkHeaderBytes <= riffEnd && !(haveFormat && haveData)) {
        const uint8_t* const chunk = bytes + at;
        const uint32_t chunkSize = LoadLE32(chunk + 4);
        const uint64_t body = at + kChunkHeaderBytes;
        // The loop condition guarantees that `body` is at most `riffEnd`, so this subtraction
        // cannot go below zero.
        if (chunkSize > riffEnd - body)
            return FailWithReason(error, "chunk size past the end of the file");
        if (IdIs(chunk, "fmt ")) {
            if (chunkSize < kPcmFormatChunkBytes)
                return FailWithReason(error, "format chunk too short");
            // Zeroed first, so a 16-byte chunk reads back with an extra size of 0. Of a longer
            // chunk only the first 18 bytes are taken.
            uint8_t header[WaveFormat::kBytes] = {};
            std::memcpy(header, bytes + body,
                        chunkSize < WaveFormat::kBytes ? chunkSize : WaveFormat::kBytes);
            info.mFormat = WaveFormat::Read(header);
            haveFormat = true;
        } else if (IdIs(chunk, "data")) {
            info.mDataOffset = uint32_t(body);
            info.mDataSize = chunkSize;
            haveData = true;
        }
        // Chunks start on even offsets: an odd-sized chunk is followed by a pad byte.
        at = body + chunkSize + (chunkSize & 1u);
    }
    if (!haveFormat)
        return FailWithReason(error, "no format chunk");
    if (!haveData)
        return FailWithReason(error, "no data chunk");
    return info.mFormat.IsPlayablePcm(error);
}

bool DecodePcmSamples(const WaveFormat& format, const uint8_t* data, uint32_t dataBytes,
                      std::vector<int16_t>& out) {
    out.clear();
    if (!format.IsPlayablePcm(nullptr))
        return false;
    // Counts samples across channels: 10 bytes of 16-bit stereo are 2 frames, so 4 samples, and
    // the last 2 bytes are left unread.
    const uint32_t samples = format.GetFrameCount(dataBytes) * format.mChannels;
    out.resize(samples);
    if (format.mBitsPerSample == 8) {
        // 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
        for (uint32_t i = 0; i < samples; ++i)
            out[i] = int16_t((int32_t(data[i]) - int32_t(k8BitCentre)) * (1 << k8BitShift));
    } else {
        for (uint32_t i = 0; i < samples; ++i)
            out[i] = int16_t(LoadLE16(data + 2 * i));
    }
    return true;
}

std::vector<uint8_t> WritePcmWaveFile(const int16_t* samples, uint32_t frameCount, uint16_t channels,
                                      uint32_t sampleRate) {
    const WaveFormat f = WaveFormat::MakePcm(channels, sampleRate, 16);
    const uint32_t dataBytes = frameCount * f.mBlockAlign;
    // 44 bytes of headers and then the samples: 100 mono frames make 200 data bytes, a 244-byte
    // file and a RIFF size of 236.
    std::vector<uint8_t> file(kRiffHeaderBytes + kChunkHeaderBytes + kPcmFormatChunkBytes +
                              kChunkHeaderBytes + dataBytes);
    uint8_t* p = file.data();
    std::memcpy(p, "RIFF", 4);
    StoreLE32(p + 4, uint32_t(file.size() - kChunkHeaderBytes));
    std::memcpy(p + 8, "WAVE", 4);
    p += kRiffHeaderBytes;
    std::memcpy(p, "fmt ", 4);
    StoreLE32(p + 4, kPcmFormatChunkBytes);
    uint8_t header[WaveFormat::kBytes];
    f.Write(header);
    // Only the first 16 of the 18 bytes are copied; the extra size is left out, as the chunk size
    // stored above says.
    std::memcpy(p + kChunkHeaderBytes, header, kPcmFormatChunkBytes);
    p += kChunkHeaderBytes + kPcmFormatChunkBytes;
    std::memcpy(p, "data", 4);
    StoreLE32(p + 4, dataBytes);
    p += kChunkHeaderBytes;
    // `samples` must hold `frameCount * channels` values. 16-bit data always has an even size, so
    // no pad byte follows.
    for (uint32_t i = 0; i < frameCount * channels; ++i)
        StoreLE16(p + 2 * i, uint16_t(samples[i]));
    return file;
}
