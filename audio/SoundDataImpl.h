// The back end of a sound data: the sound file read by its extension (".wav" RIFF PCM, ".aud" audio
// data), its length, and the mixer sounds it plays from, either a sample decoded once and kept or a
// stream read from the file again for every channel.
#pragma once
#include <cstdint>
#include <vector>

#include "audio/WaveFormat.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"

struct AudioSound;

class SoundDataImpl : public PtrCountedOwning {
public:
    // Sound files larger than this are refused before they are read.
    static constexpr uint32_t kMaxFileBytes = 64u << 20;

    // The back end of the named file, chosen by its extension ("wav" or "aud", any case); with `sample`
    // the samples are decoded now and kept. Null, with one console error naming the file and the reason,
    // for an unknown extension, a file that cannot be read, or a damaged or unplayable one.
    static Ptr<SoundDataImpl> Create(const String& name, bool sample);
    // Whether a back end exists for the name's extension.
    static bool HasBackEnd(const String& name);

    ~SoundDataImpl() override;

    bool IsSample() const { return mbSample; }
    float GetLength() const { return mFormat.GetLength(mDataSize); }
    const WaveFormat& GetFormat() const { return mFormat; }

    // A mixer sound of the samples: a sample's own (kept by the back end; made at the first call, again
    // with `remake` after the mixer let it go), or a stream's new one read from the file now. Null, with
    // a console line, when it cannot be had. Every sound opened goes back through CloseSound.
    AudioSound* OpenSound(bool remake = false);
    void CloseSound(AudioSound* sound);

private:
    SoundDataImpl() = default;
    // Reads and decodes the file into `samples`; false (with the reason in `error`) when it cannot.
    bool Decode(std::vector<int16_t>* samples, const char** error);

    String mName;
    WaveFormat mFormat;
    uint32_t mDataSize = 0;
    bool mbSample = false;
    std::vector<int16_t> mSamples; // a sample's decoded frames
    AudioSound* mpSound = nullptr; // a sample's mixer sound
};
