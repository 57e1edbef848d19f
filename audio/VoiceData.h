// VoiceData: a voice line compressed with the speech codec, and its ".vox" file: a record through a
// plain meta stream ("mLength", "mSampleRate", "mMode", "mFramesPerPacket", "mbEncrypted",
// "mPacketSizes"), then the packets back to back. When enciphered, every eighth packet (index 0, 8,
// ...) longer than 8 bytes has its whole 8-byte blocks enciphered with the archive block cipher under
// the default key.
//
// The ".vox" layout is this engine's own, written by its pack tool; ".vox" files of other writers may
// not load.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/DCArray.h"
#include "foundation/String.h"
#include "object/MetaClassGetter.h"

class VoiceData {
public:
    enum Mode : int32_t {
        eMode_Narrowband = 0, // 8000 Hz, 160 samples a frame
        eMode_Wideband = 1,   // 16000 Hz, 320 samples a frame
    };
    // Packets hold a few frames; a longer one is damage (the codec's bit buffer takes no more).
    static constexpr const char* kExtension = "vox";
    static constexpr int32_t kMaxPacketBytes = 2000;
    static constexpr int32_t kMaxFramesPerPacket = 16;

    // The sample rate and samples per frame of a mode; 0 for an unknown mode.
    static int32_t GetModeRate(int32_t mode);
    static int32_t GetModeFrameSize(int32_t mode);

    // Reads a ".vox" file: the record, then the packets. The mode, its rate, the frames per packet and
    // every packet size are checked, and the packets must fit the bytes after the record, before
    // anything is decoded. False (the record unchanged), with the reason in `error`, otherwise.
    bool ReadFile(std::vector<uint8_t>& bytes, const char** error);
    // The whole ".vox" file in memory (packets as they are held: enciphered when mbEncrypted). False
    // when the record does not match its packets or the stream could not be written.
    bool WriteFile(std::vector<uint8_t>& out);

    // The decoded voice, mono 16-bit at mSampleRate, cut to mLength: packets deciphered when enciphered,
    // each decoded by a decoder made under the voice lock (packets wholly past mLength are not). False,
    // with the reason in `error`, when the codec refuses a packet or no decoder can be made.
    bool Decode(std::vector<int16_t>& samples, const char** error) const;
    // The samples the packets decode to before the cut: packets x frames per packet x frame size.
    uint64_t GetDecodedFrameCount() const;

    float mLength = 0.0f;
    int32_t mSampleRate = 0;
    int32_t mMode = eMode_Narrowband;
    int32_t mFramesPerPacket = 1;
    bool mbEncrypted = false;
    DCArray<int32_t> mPacketSizes;
    std::vector<uint8_t> mPackets;
};

// Compresses mono 16-bit samples at the mode's rate into `voice` (quality 0..10 of the codec),
// `framesPerPacket` frames a packet, the last frame filled with silence; enciphers the chosen packets
// when asked. False for an unknown mode, a frame count outside 1..kMaxFramesPerPacket, no samples, or
// no encoder.
bool EncodeVoice(const int16_t* samples, uint32_t count, int32_t mode, int32_t framesPerPacket,
                 int32_t quality, bool encipher, VoiceData& voice);

// Seconds of the voice line of this name, loaded when needed: the mLength of a name whose record is voice
// data, else the length of the name's sound data (the line as it plays, within half a sample of its
// mLength), so that asking never keeps the line from playing. 0 when neither can be loaded; a name that
// has no record yet and no sound back end reads answers 0 without one being made for it.
float GetVoiceLength(const String& name);

// "class VoiceData": the six members, operations 25 (load a ".vox" file) and 20 (serialise).
// It registers no extension.
template <> MetaClassDescription* GetMetaClassDescription<VoiceData>();
