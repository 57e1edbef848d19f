// Sound back ends: reading a sound file by its extension, decoding it, and the mixer sounds made of it.
#include "audio/SoundDataImpl.h"

#include "audio/AudioData.h"
#include "audio/AudioMixer.h"
#include "audio/VoiceData.h"
#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"
#include "foundation/Console.h"

#include <algorithm>
#include <cmath>

namespace {

// Voices decode to mono 16-bit samples.
constexpr uint16_t kVoiceSampleBits = 16;

enum class BackEnd { eNone, eWave, eAudioData, eVoice };

// The extension is compared without its dot and in any case, so "Door.WAV" gives eWave. Anything
// else, a name with no extension included, gives eNone, which HasBackEnd and Decode both test for.
BackEnd BackEndOf(const String& name) {
    const String extension = name.GetExtension();
    if (extension.EqualsIgnoreCase("wav"))
        return BackEnd::eWave;
    if (extension.EqualsIgnoreCase("aud"))
        return BackEnd::eAudioData;
    if (extension.EqualsIgnoreCase("vox"))
        return BackEnd::eVoice;
    return BackEnd::eNone;
}

} // namespace

bool SoundDataImpl::ReadFileBytes(const String& name, std::vector<uint8_t>& bytes, const char** error) {
    FileSysBase* const fs = FileSysBase::Get();
    FileInterface* file = fs ? fs->OpenFile(name, eFileRead, FileSysBase::eSource_Any) : nullptr;
    if (!file) {
        *error = "cannot be opened";
        return false;
    }
    // The size is signed: zero and negative values are turned away before the cast to unsigned, so
    // neither the limit test nor the resize sees a negative size wrapped to a huge one.
    const int32_t size = file->GetSize();
    bool read = false;
    if (size <= 0)
        *error = "is empty";
    else if (uint32_t(size) > SoundDataImpl::kMaxFileBytes)
        *error = "is too large";
    else {
        bytes.resize(size_t(size));
        read = file->Read(bytes.data(), size) == size;
        if (!read)
            *error = "cannot be read";
    }
    // Every path after a successful open comes through here, so the file goes back to the file
    // system on failure too.
    fs->ReleaseFile(file);
    return read;
}

bool SoundDataImpl::HasBackEnd(const String& name) {
    return BackEndOf(name) != BackEnd::eNone;
}

Ptr<SoundDataImpl> SoundDataImpl::Create(const String& name, bool sample) {
    Ptr<SoundDataImpl> impl(new SoundDataImpl);
    impl->mName = name;
    impl->mbSample = sample;
    const char* error = nullptr;
    // A stream passes no sample buffer: its file is still read and checked, which fills the format
    // and data size that GetLength needs, but no samples are kept.
    if (!impl->Decode(sample ? &impl->mSamples : nullptr, &error)) {
        ConsoleLine(eConsoleError, kAudioConsoleChannel) << "The sound " << name.c_str() << " " << error;
        return Ptr<SoundDataImpl>();
    }
    return impl;
}

SoundDataImpl::~SoundDataImpl() {
    AudioMixer::ReleaseSound(mpSound);
}

// Sets mFormat and mDataSize whether or not `samples` is given. Create runs it once; a stream runs
// it again at each OpenSound, so both then follow the file as it is at that moment.
bool SoundDataImpl::Decode(std::vector<int16_t>* samples, const char** error) {
    const BackEnd backEnd = BackEndOf(mName);
    if (backEnd == BackEnd::eNone) {
        *error = "has no back end for its extension";
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(mName, bytes, error))
        return false;
    if (backEnd == BackEnd::eVoice)
        return DecodeVoice(bytes, samples, error);
    const uint8_t* data = nullptr;
    // Declared outside the branch because `data` is taken from it and is still read by the
    // decoding below; `bytes` must stay alive as long for the wave case.
    AudioData audio;
    if (backEnd == BackEnd::eWave) {
        WaveFileInfo info;
        if (!ParseWaveFile(bytes.data(), bytes.size(), info, error))
            return false;
        mFormat = info.mFormat;
        mDataSize = info.mDataSize;
        data = bytes.data() + info.mDataOffset;
    } else {
        audio.mFilename = mName;
        if (!audio.ReadFile(bytes, error))
            return false;
        mFormat = audio.mWaveFormat;
        mDataSize = audio.mDataSize;
        data = audio.GetSampleBytes();
    }
    // mDataSize stays the size in the file's own format, not that of the 16-bit result, so it must
    // be paired with mFormat to get frames or seconds.
    if (samples && !DecodePcmSamples(mFormat, data, mDataSize, *samples)) {
        *error = "cannot be decoded";
        return false;
    }
    return true;
}

bool SoundDataImpl::DecodeVoice(std::vector<uint8_t>& bytes, std::vector<int16_t>* samples,
                                const char** error) {
    VoiceData voice;
    if (!voice.ReadFile(bytes, error))
        return false;
    mFormat = WaveFormat::MakePcm(1, uint32_t(voice.mSampleRate), kVoiceSampleBits);
    // What decoding will give, known before decoding: the packets' frames, cut to the voice's length. The
    // codec makes a byte into many samples, so the decoded voice is held to what a sound file may hold.
    const uint64_t frames = std::min<uint64_t>(
        voice.GetDecodedFrameCount(), uint64_t(std::llround(double(voice.mLength) * voice.mSampleRate)));
    // With 2 bytes a frame the limit of 67,108,864 bytes allows 33,554,432 frames. Passing this
    // test also means the size fits the 32-bit mDataSize.
    if (frames * sizeof(int16_t) > kMaxFileBytes) {
        *error = "decodes to more samples than a sound file may hold";
        return false;
    }
    if (samples) {
        if (!voice.Decode(*samples, error))
            return false;
        // Taken from what the codec really gave, so the frame count OpenSound derives from it
        // matches the buffer.
        mDataSize = uint32_t(samples->size() * sizeof(int16_t));
        return true;
    }
    // For example, 2.5 seconds at 16000 Hz is 40000 frames; if the packets hold 40320, the smaller
    // count wins and the size is 80000 bytes.
    mDataSize = uint32_t(frames * sizeof(int16_t));
    return true;
}

AudioSound* SoundDataImpl::OpenSound() {
    if (mbSample) {
        // A stopped mixer freed every sound it held: this one is gone, with nothing left to release.
        if (mpSound && !AudioMixer::IsSoundHeld(mpSound))
            mpSound = nullptr;
        // A failed creation leaves mpSound null, so the next call tries again.
        if (!mpSound)
            mpSound = AudioMixer::CreateSound(mSamples.data(), mFormat.GetFrameCount(mDataSize),
                                              mFormat.mChannels, mFormat.mSamplesPerSec);
        return mpSound;
    }
    std::vector<int16_t> samples;
    const char* error = nullptr;
    if (!Decode(&samples, &error)) {
        ConsoleLine(eConsoleError, kAudioConsoleChannel) << "The sound " << mName.c_str() << " " << error;
        return nullptr;
    }
    return AudioMixer::CreateSound(samples.data(), mFormat.GetFrameCount(mDataSize), mFormat.mChannels,
                                   mFormat.mSamplesPerSec);
}

// A sample's shared sound is left alone, since other channels may still play from it; the
// destructor releases it. A stream never sets mpSound, so each sound it opened is released here.
void SoundDataImpl::CloseSound(AudioSound* sound) {
    if (sound && sound != mpSound)
        AudioMixer::ReleaseSound(sound);
}
