// cvpack vox: a voice line's ".vox" file compressed by the speech codec from a 16-bit mono WAV file.
#include "audio/VoiceData.h"
#include "audio/WaveFormat.h"
#include "tools/PackTool.h"
#include "tools/PackToolFiles.h"

namespace {

// The codec's quality (0..10) and packet size the tool writes with: clear speech, 80 ms a packet.
constexpr int32_t kVoiceQuality = 8;
// By the 80 ms a packet noted above, a frame lasts 20 ms: 160 samples at 8000 Hz, 320 at 16000 Hz.
constexpr int32_t kFramesPerPacket = 4;
constexpr uint16_t kVoiceBits = 16;

} // namespace

// Each stage returns ePackTool_Failed as soon as it fails, and the target is written last, so
// input that cannot be read, parsed or encoded never reaches the write.
int MakeVoiceFile(const std::string& source, const std::string& target, bool encipher,
                  PackToolOutput& output) {
    std::string text;
    if (!ReadScriptFile(source, text, output))
        return ePackTool_Failed;
    // This points into text's own buffer, so text must stay alive and unchanged until the samples
    // are decoded.
    const auto* const bytes = reinterpret_cast<const uint8_t*>(text.data());
    WaveFileInfo info;
    const char* error = nullptr;
    if (!ParseWaveFile(bytes, text.size(), info, &error)) {
        output.mErr += source + ": " + error + "\n";
        return ePackTool_Failed;
    }
    // -1 means no codec mode has this rate. The match is exact: 11025 Hz leaves -1 and is refused
    // below, as nothing here resamples.
    int32_t mode = -1;
    for (const int32_t candidate : {VoiceData::eMode_Narrowband, VoiceData::eMode_Wideband})
        if (info.mFormat.mSamplesPerSec == uint32_t(VoiceData::GetModeRate(candidate)))
            mode = candidate;
    if (mode < 0 || info.mFormat.mChannels != 1 || info.mFormat.mBitsPerSample != kVoiceBits) {
        output.mErr += source + ": a voice is 16-bit mono at 8000 or 16000 Hz\n";
        return ePackTool_Failed;
    }
    std::vector<int16_t> samples;
    // The data offset counts from the start of the file. An empty result is refused too, so the
    // encoder gets at least one sample.
    if (!DecodePcmSamples(info.mFormat, bytes + info.mDataOffset, info.mDataSize, samples) ||
        samples.empty()) {
        output.mErr += source + ": no samples\n";
        return ePackTool_Failed;
    }
    VoiceData voice;
    std::vector<uint8_t> file;
    if (!EncodeVoice(samples.data(), uint32_t(samples.size()), mode, kFramesPerPacket, kVoiceQuality,
                     encipher, voice) ||
        !voice.WriteFile(file)) {
        output.mErr += source + ": the speech codec cannot encode it\n";
        return ePackTool_Failed;
    }
    if (!WriteWholeFile(target, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()),
                        output))
        return ePackTool_Failed;
    output.mOut += source + " -> " + target + "\n";
    return ePackTool_Done;
}
