// AudioData: a record of raw audio (a file name, a length in seconds, the wave-format header and the
// sample bytes, a second name, the samples' offset and size) and its ".aud" file: the record through a
// meta stream, then the sample bytes appended.
//
// The ".aud" layout is this engine's own: the members "mFilename" and "mLength" as a plain (not
// enciphered) meta stream serialises them, then the 18-byte wave header, the second name and the data size
// (u32); the sample bytes follow the stream and end the file, so they start at file size - data size.
#pragma once
#include <cstdint>
#include <vector>

#include "audio/WaveFormat.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"
#include "object/MetaClassGetter.h"

class MetaStream;

// The sample bytes a record holds, shared by its copies and freed with the last of them.
struct AudioSampleBytes : PtrCountedOwning {
    std::vector<uint8_t> mBytes;
};

class AudioData {
public:
    // Empty names, length 0, an empty header, no samples.
    AudioData() = default;
    // A copy shares the sample bytes (one more reference) and copies every other field.
    AudioData(const AudioData&) = default;
    AudioData& operator=(const AudioData&) = default;
    virtual ~AudioData() = default;

    // Takes the samples in the header's format: the data size and the length follow from them.
    void SetSamples(const WaveFormat& format, std::vector<uint8_t> bytes);
    const uint8_t* GetSampleBytes() const { return mpSamples ? mpSamples->mBytes.data() : nullptr; }

    // The record after the members "mFilename" and "mLength" (both directions): header, second name,
    // data size. False when the stream failed.
    bool SerializeTail(MetaStream& stream);

    // The whole ".aud" file in memory: the record through a plain meta stream, then the samples.
    // False when the stream could not be written.
    bool WriteFile(std::vector<uint8_t>& out);
    // Reads a ".aud" file: the record, then the samples from the end of the file. The header must be
    // playable PCM and the data size must fit the bytes after the record. False (the record unchanged),
    // with the reason in `error`, for anything else.
    bool ReadFile(std::vector<uint8_t>& bytes, const char** error);
    // Writes the ".aud" file under `name` where the file system writes such a name. False, with a
    // console line, when it cannot.
    bool SaveAs(const String& name);

    String mFilename;
    float mLength = 0.0f;
    WaveFormat mWaveFormat;
    Ptr<AudioSampleBytes> mpSamples;
    // The record's second name, carried unchanged.
    String mSourceName;
    uint32_t mDataOffset = 0;
    uint32_t mDataSize = 0;
};

// "class AudioData": the members "mFilename" and "mLength", operations 20 (serialise, with the tail
// above) and 29 (save: the user data is the String name to write, or null for mFilename).
template <> MetaClassDescription* GetMetaClassDescription<AudioData>();
