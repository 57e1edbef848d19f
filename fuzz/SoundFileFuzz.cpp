// Fuzz target: the sound files the back ends read, a RIFF WAVE file and a ".aud" audio data file.
#include "audio/AudioData.h"
#include "audio/WaveFormat.h"
#include "fuzz/support/FuzzDescriptions.h"
#include "fuzz/support/FuzzTarget.h"

namespace {

// A file the wave reader takes has its samples inside it and decodes to whole frames of its channels.
void ReadWave(const uint8_t* data, size_t size) {
    WaveFileInfo info;
    const char* error = nullptr;
    if (!ParseWaveFile(data, size, info, &error)) {
        if (!error)
            FuzzFail("a refused wave file gave no reason");
        return;
    }
    if (uint64_t(info.mDataOffset) + info.mDataSize > size)
        FuzzFail("the wave data lies past the end of the file");
    std::vector<int16_t> samples;
    if (!DecodePcmSamples(info.mFormat, data + info.mDataOffset, info.mDataSize, samples))
        FuzzFail("an accepted wave file does not decode");
    if (samples.size() != size_t(info.mFormat.GetFrameCount(info.mDataSize)) * info.mFormat.mChannels)
        FuzzFail("the decoded samples are not whole frames");
}

// A file the audio data reader takes holds as many sample bytes as its record says, inside the file.
void ReadAudioData(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    AudioData record;
    if (!record.ReadFile(bytes, nullptr)) {
        if (record.mDataSize != 0 || record.mpSamples)
            FuzzFail("a refused audio data file changed the record");
        return;
    }
    if (uint64_t(record.mDataOffset) + record.mDataSize != size ||
        (!record.GetSampleBytes() && record.mDataSize))
        FuzzFail("the audio data samples do not end the file");
    if (!record.mWaveFormat.IsPlayablePcm(nullptr))
        FuzzFail("an accepted audio data file is not playable");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    EnsureMetaClassDescriptions();
    ReadWave(data, size);
    ReadAudioData(data, size);
    return 0;
}

void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    EnsureMetaClassDescriptions();
    const int16_t stereo[] = {1, -1, 300, -300, 32767, -32768};
    out.push_back(WritePcmWaveFile(stereo, 3, 2, 22050));
    out.push_back(WritePcmWaveFile(stereo, 6, 1, 8000));
    AudioData record;
    record.mFilename = "seed.aud";
    record.mSourceName = "seed";
    record.SetSamples(WaveFormat::MakePcm(1, 11025, 8), {0, 64, 128, 192, 255});
    std::vector<uint8_t> file;
    if (record.WriteFile(file))
        out.push_back(file);
}
