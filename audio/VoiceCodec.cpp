// The speech codec's states under the voice lock, with the engine's allocation hooks installed first.
#include "audio/VoiceCodec.h"

#include "audio/VoiceData.h"
#include "foundation/CriticalSection.h"
#include "foundation/LibraryHeap.h"

#include <algorithm>
#include <cmath>
#include <speex/speex.h>

namespace {

// Guards the codec's global hooks and the making and destroying of its states.
CriticalSection gVoiceLock;

constexpr int32_t kMaxQuality = 10;
// The largest frame of either mode (wideband's 320 samples).
constexpr int32_t kMaxFrameSize = 320;

const SpeexMode* ModeOf(int32_t mode) {
    switch (mode) {
    case VoiceData::eMode_Narrowband:
        return speex_lib_get_mode(SPEEX_MODEID_NB);
    case VoiceData::eMode_Wideband:
        return speex_lib_get_mode(SPEEX_MODEID_WB);
    default:
        return nullptr;
    }
}

// A bit buffer from the codec's own allocation (so from the global heap too); null when it has none.
SpeexBits* NewBits() {
    auto* const bits = static_cast<SpeexBits*>(SpeexHookedAlloc(int(sizeof(SpeexBits))));
    if (!bits)
        return nullptr;
    speex_bits_init(bits);
    if (!bits->chars) {
        SpeexHookedFree(bits);
        return nullptr;
    }
    return bits;
}

void DeleteBits(void* bits) {
    if (!bits)
        return;
    speex_bits_destroy(static_cast<SpeexBits*>(bits));
    SpeexHookedFree(bits);
}

// Makes a codec state of the mode with `init`, and its bit buffer, under the voice lock with the engine's
// hooks installed first. False for an unknown mode, a state already made, or no memory.
bool MakeState(int32_t mode, void* (*init)(const SpeexMode*), void*& state, void*& bits) {
    const SpeexMode* const speexMode = ModeOf(mode);
    if (!speexMode || state)
        return false;
    CriticalSectionLock lock(&gVoiceLock);
    InstallEngineSpeexHooks();
    state = init(speexMode);
    bits = state ? NewBits() : nullptr;
    return bits != nullptr;
}

} // namespace

int16_t VoiceSampleFromFloat(float sample) {
    if (std::isnan(sample))
        return 0;
    constexpr float kHighest = 32767.0f;
    constexpr float kLowest = -32768.0f;
    if (sample >= kHighest)
        return int16_t(kHighest);
    if (sample <= kLowest)
        return int16_t(kLowest);
    // Rounded half up, as the codec's own conversion does, so undamaged voices decode as before.
    return int16_t(std::floor(sample + 0.5f));
}

VoiceDecoder::~VoiceDecoder() {
    CriticalSectionLock lock(&gVoiceLock);
    DeleteBits(mpBits);
    if (mpState)
        speex_decoder_destroy(mpState);
}

bool VoiceDecoder::Open(int32_t mode) {
    if (!MakeState(mode, speex_decoder_init, mpState, mpBits))
        return false;
    speex_decoder_ctl(mpState, SPEEX_GET_FRAME_SIZE, &mFrameSize);
    return mFrameSize == VoiceData::GetModeFrameSize(mode);
}

bool VoiceDecoder::DecodePacket(const uint8_t* packet, int32_t bytes, int32_t frames, int16_t* out) {
    if (!mpBits || !packet || bytes <= 0 || bytes > VoiceData::kMaxPacketBytes || frames <= 0 ||
        mFrameSize <= 0 || mFrameSize > kMaxFrameSize)
        return false;
    SpeexBits* const bits = static_cast<SpeexBits*>(mpBits);
    // The codec reads from a buffer it may write to; the packet stays the caller's.
    speex_bits_read_from(bits, reinterpret_cast<const char*>(packet), bytes);
    // Decoded as floats and converted here: a damaged packet can drive the codec's filters to NaN or
    // past the sample range, which the codec's own conversion to 16 bits leaves undefined.
    float decoded[kMaxFrameSize];
    for (int32_t f = 0; f < frames; ++f) {
        if (speex_bits_remaining(bits) <= 0 || speex_decode(mpState, bits, decoded) != 0)
            return false;
        int16_t* const frame = out + int64_t(f) * mFrameSize;
        for (int32_t i = 0; i < mFrameSize; ++i)
            frame[i] = VoiceSampleFromFloat(decoded[i]);
    }
    return true;
}

VoiceEncoder::~VoiceEncoder() {
    CriticalSectionLock lock(&gVoiceLock);
    DeleteBits(mpBits);
    if (mpState)
        speex_encoder_destroy(mpState);
}

bool VoiceEncoder::Open(int32_t mode, int32_t quality) {
    if (!MakeState(mode, speex_encoder_init, mpState, mpBits))
        return false;
    int32_t q = std::clamp(quality, 0, kMaxQuality);
    speex_encoder_ctl(mpState, SPEEX_SET_QUALITY, &q);
    speex_encoder_ctl(mpState, SPEEX_GET_FRAME_SIZE, &mFrameSize);
    return mFrameSize == VoiceData::GetModeFrameSize(mode);
}

int32_t VoiceEncoder::EncodePacket(const int16_t* in, int32_t frames, uint8_t* out, int32_t capacity) {
    if (!mpBits || !in || frames <= 0)
        return -1;
    SpeexBits* const bits = static_cast<SpeexBits*>(mpBits);
    speex_bits_reset(bits);
    for (int32_t f = 0; f < frames; ++f)
        speex_encode_int(mpState, const_cast<int16_t*>(in + int64_t(f) * mFrameSize), bits);
    if (speex_bits_nbytes(bits) > capacity)
        return -1;
    return speex_bits_write(bits, reinterpret_cast<char*>(out), capacity);
}
