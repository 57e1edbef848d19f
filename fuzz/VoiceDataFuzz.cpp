// Fuzz target: the ".vox" voice file reader, and the speech codec decoding whatever packets it takes.
#include "audio/VoiceData.h"
#include "fuzz/support/FuzzDescriptions.h"
#include "fuzz/support/FuzzTarget.h"

#include <cmath>

namespace {

// The bytes after the record: also fed to the codec as packets of a valid record, so the fuzzer
// reaches the decoder without first finding a whole record.
void DecodeRawPackets(const uint8_t* data, size_t size) {
    if (size < 2)
        return;
    VoiceData voice;
    voice.mMode = data[0] & 1;
    voice.mSampleRate = VoiceData::GetModeRate(voice.mMode);
    voice.mFramesPerPacket = 1 + (data[1] & 3);
    voice.mbEncrypted = (data[1] & 4) != 0;
    size_t at = 2;
    while (at < size) {
        const size_t packet = std::min<size_t>(size - at, 1 + data[at] % 64);
        voice.mPacketSizes.PushBack(int32_t(packet));
        voice.mPackets.insert(voice.mPackets.end(), data + at, data + at + packet);
        at += packet;
    }
    voice.mLength = float(voice.GetDecodedFrameCount()) / float(voice.mSampleRate);
    std::vector<int16_t> samples;
    if (voice.Decode(samples, nullptr) && samples.size() > voice.GetDecodedFrameCount())
        FuzzFail("the voice decoded to more samples than its packets hold");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    EnsureMetaClassDescriptions();
    std::vector<uint8_t> bytes(data, data + size);
    VoiceData voice;
    const char* error = nullptr;
    if (voice.ReadFile(bytes, &error)) {
        uint64_t total = 0;
        for (const int32_t packet : voice.mPacketSizes)
            total += uint64_t(packet);
        if (total != voice.mPackets.size() || total > size)
            FuzzFail("the accepted packets do not match their table");
        if (!std::isfinite(voice.mLength) || voice.mLength < 0.0f)
            FuzzFail("an accepted voice has no length");
        // Long voices cost the fuzzer time without reaching more of the codec.
        if (voice.GetDecodedFrameCount() <= 16000 * 4) {
            std::vector<int16_t> samples;
            if (voice.Decode(samples, nullptr) && samples.size() > voice.GetDecodedFrameCount())
                FuzzFail("the voice decoded to more samples than its packets hold");
        }
    } else if (!error) {
        FuzzFail("a refused voice file gave no reason");
    }
    DecodeRawPackets(data, size);
    return 0;
}

void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    EnsureMetaClassDescriptions();
    std::vector<int16_t> samples(2400);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(8000.0 * std::sin(double(i) * 0.2));
    for (const int32_t mode : {0, 1}) {
        for (const bool encipher : {false, true}) {
            VoiceData voice;
            std::vector<uint8_t> file;
            if (EncodeVoice(samples.data(), uint32_t(samples.size()), mode, 1 + mode, 5, encipher, voice) &&
                voice.WriteFile(file))
                out.push_back(file);
        }
    }
}
