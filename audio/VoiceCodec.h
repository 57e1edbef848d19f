// The speech codec's decoder and encoder states, made and destroyed under the voice lock with the
// engine's codec allocation hooks installed first, so that the codec's memory is the global heap's.
#pragma once
#include <cstdint>

// A decoded sample as a 16-bit one: rounded half up and held to -32768..32767; NaN gives 0.
int16_t VoiceSampleFromFloat(float sample);

class VoiceDecoder {
public:
    VoiceDecoder() = default;
    VoiceDecoder(const VoiceDecoder&) = delete;
    VoiceDecoder& operator=(const VoiceDecoder&) = delete;
    ~VoiceDecoder();

    // A decoder of the mode (VoiceData::Mode); false for an unknown mode or when the codec has no memory.
    bool Open(int32_t mode);
    bool IsOpen() const { return mpState != nullptr; }
    // Decodes `frames` frames of one packet into `out` (frames x the mode's frame size samples). False
    // when the packet is damaged or runs out before the last frame.
    bool DecodePacket(const uint8_t* packet, int32_t bytes, int32_t frames, int16_t* out);

private:
    void* mpState = nullptr;
    void* mpBits = nullptr;
    int32_t mFrameSize = 0;
};

class VoiceEncoder {
public:
    VoiceEncoder() = default;
    VoiceEncoder(const VoiceEncoder&) = delete;
    VoiceEncoder& operator=(const VoiceEncoder&) = delete;
    ~VoiceEncoder();

    // An encoder of the mode at a quality 0..10 (held there); false for an unknown mode or no memory.
    bool Open(int32_t mode, int32_t quality);
    // Encodes `frames` frames of the mode's frame size from `in` into one packet of at most `capacity`
    // bytes; its size, or -1 when it does not fit.
    int32_t EncodePacket(const int16_t* in, int32_t frames, uint8_t* out, int32_t capacity);

private:
    void* mpState = nullptr;
    void* mpBits = nullptr;
    int32_t mFrameSize = 0;
};
