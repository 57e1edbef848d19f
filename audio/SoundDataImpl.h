// The back end of a sound data: the sound file read by its extension (".wav" RIFF PCM, ".aud" audio
// data, ".vox" voice data), its length, and the mixer sounds it plays from, either a sample decoded once and
// kept or a stream read from the file again for every channel.
#pragma once
#include <cstdint>
#include <vector>

#include "audio/WaveFormat.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"

struct AudioSound;

class SoundDataImpl : public PtrCountedOwning {
public:
    // Sound files larger than this are refused before they are read, and voices that would decode to more
    // before they are decoded.
    static constexpr uint32_t kMaxFileBytes = 64u << 20;

    // The back end of the named file, chosen by its extension ("wav", "aud" or "vox", any case); with
    // `sample` the samples are decoded now and kept. Null, with one console error naming the file and the
    // reason, for an unknown extension, a file that cannot be read, or a damaged or unplayable one.
    static Ptr<SoundDataImpl> Create(const String& name, bool sample);
    // The whole file of the name through the file system, at most kMaxFileBytes; false, with the reason
    // in `error`, when it is missing, empty, too large or cannot be read.
    static bool ReadFileBytes(const String& name, std::vector<uint8_t>& bytes, const char** error);
    // Whether a back end exists for the name's extension.
    static bool HasBackEnd(const String& name);

    ~SoundDataImpl() override;

    bool IsSample() const { return mbSample; }
    float GetLength() const { return mFormat.GetLength(mDataSize); }
    const WaveFormat& GetFormat() const { return mFormat; }

    // A mixer sound of the samples: a sample's own (kept by the back end and shared by every channel of
    // it; made at the first call, and again once the mixer has stopped and freed it), or a stream's new
    // one read from the file now. Null, with a console line, when it cannot be had. Every sound opened
    // goes back through CloseSound.
    AudioSound* OpenSound();
    void CloseSound(AudioSound* sound);

private:
    SoundDataImpl() = default;
    // Reads and decodes the file into `samples`; false (with the reason in `error`) when it cannot.
    bool Decode(std::vector<int16_t>* samples, const char** error);
    // The ".vox" back end of Decode: the packets decoded by the speech codec.
    bool DecodeVoice(std::vector<uint8_t>& bytes, std::vector<int16_t>* samples, const char** error);

    String mName;
    WaveFormat mFormat;
    uint32_t mDataSize = 0;
    bool mbSample = false;
    std::vector<int16_t> mSamples; // a sample's decoded frames
    AudioSound* mpSound = nullptr; // a sample's mixer sound
};
