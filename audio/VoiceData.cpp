// VoiceData: its ".vox" file read and written in memory, its packets enciphered and deciphered, decoded
// and encoded, and the length of a voice resource by name.
#include "audio/VoiceData.h"

#include "audio/AudioReadFailure.h"
#include "audio/SoundData.h"
#include "audio/SoundDataImpl.h"
#include "audio/VoiceCodec.h"
#include "filesys/ArchiveBlockCipher.h"
#include "object/Handle.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/ObjCacheManager.h"

#include <cmath>

namespace {

constexpr int32_t kNarrowbandRate = 8000;
constexpr int32_t kWidebandRate = 16000;
constexpr int32_t kNarrowbandFrame = 160;
constexpr int32_t kWidebandFrame = 320;
// Packets enciphered in an enciphered voice: every this many, from the first.
constexpr size_t kCipheredPacketPeriod = 8;
constexpr size_t kCipherBlock = 8;
// Room for one encoded packet: the largest a packet may be.
constexpr int32_t kPacketCapacity = VoiceData::kMaxPacketBytes;

// Enciphers or deciphers the chosen packets of `packets` in place.
void CipherPackets(const DCArray<int32_t>& sizes, uint8_t* packets, bool encipher) {
    ArchiveBlockCipher cipher;
    cipher.SetKey();
    uint64_t offset = 0;
    for (int32_t i = 0; i < sizes.GetSize(); ++i) {
        const size_t size = size_t(sizes[i]);
        if (size_t(i) % kCipheredPacketPeriod == 0 && size > kCipherBlock) {
            const size_t whole = size / kCipherBlock * kCipherBlock;
            if (encipher)
                cipher.Encrypt(packets + offset, whole);
            else
                cipher.Decrypt(packets + offset, whole);
        }
        offset += size;
    }
}

} // namespace

int32_t VoiceData::GetModeRate(int32_t mode) {
    return mode == eMode_Narrowband ? kNarrowbandRate : mode == eMode_Wideband ? kWidebandRate : 0;
}

int32_t VoiceData::GetModeFrameSize(int32_t mode) {
    return mode == eMode_Narrowband ? kNarrowbandFrame : mode == eMode_Wideband ? kWidebandFrame : 0;
}

uint64_t VoiceData::GetDecodedFrameCount() const {
    return uint64_t(mPacketSizes.GetSize()) * uint64_t(std::max(mFramesPerPacket, 0)) *
           uint64_t(GetModeFrameSize(mMode));
}

bool VoiceData::ReadFile(std::vector<uint8_t>& bytes, const char** error) {
    VoiceData read;
    uint64_t afterRecord = 0;
    {
        MetaStreamMemoryFile file("voice", &bytes);
        MetaStream stream;
        if (!stream.OpenFromFile(&file, MetaStream::eMetaStream_Read))
            return FailWithReason(error, "not a meta stream");
        const bool ok = PerformMetaSerialize(stream, &read, GetMetaClassDescription<VoiceData>());
        afterRecord = stream.GetRemaining();
        stream.Close();
        if (!ok)
            return FailWithReason(error, "the record is damaged");
    }
    if (GetModeRate(read.mMode) == 0)
        return FailWithReason(error, "unknown codec mode");
    if (read.mSampleRate != GetModeRate(read.mMode))
        return FailWithReason(error, "sample rate does not match the codec mode");
    if (read.mFramesPerPacket < 1 || read.mFramesPerPacket > kMaxFramesPerPacket)
        return FailWithReason(error, "frames per packet out of range");
    if (!std::isfinite(read.mLength) || read.mLength < 0.0f)
        return FailWithReason(error, "length is not a time");
    uint64_t total = 0;
    for (const int32_t size : read.mPacketSizes) {
        if (size < 1 || size > kMaxPacketBytes)
            return FailWithReason(error, "packet size out of range");
        total += uint64_t(size);
    }
    if (total > afterRecord)
        return FailWithReason(error, "packet table past the end of the file");
    const uint8_t* const packets = bytes.data() + (bytes.size() - afterRecord);
    read.mPackets.assign(packets, packets + total);
    *this = std::move(read);
    return true;
}

bool VoiceData::WriteFile(std::vector<uint8_t>& out) {
    out.clear();
    uint64_t total = 0;
    for (const int32_t size : mPacketSizes)
        total += uint64_t(std::max(size, 0));
    if (total != mPackets.size())
        return false;
    MetaStreamMemoryFile file("voice", &out);
    MetaStream stream;
    if (!stream.OpenFromFile(&file, MetaStream::eMetaStream_Write))
        return false;
    // Plain: the block cipher's reader counts on the stream ending the file, and the packets follow it.
    stream.SetWriteEnciphered(false);
    PerformMetaSerialize(stream, this, GetMetaClassDescription<VoiceData>());
    if (!stream.Close())
        return false;
    out.insert(out.end(), mPackets.begin(), mPackets.end());
    return true;
}

bool VoiceData::Decode(std::vector<int16_t>& samples, const char** error) const {
    samples.clear();
    const int32_t frameSize = GetModeFrameSize(mMode);
    if (frameSize == 0 || mFramesPerPacket < 1 || mFramesPerPacket > kMaxFramesPerPacket)
        return FailWithReason(error, "unknown codec mode");
    std::vector<uint8_t> packets = mPackets;
    if (mbEncrypted)
        CipherPackets(mPacketSizes, packets.data(), false);
    VoiceDecoder decoder;
    if (!decoder.Open(mMode))
        return FailWithReason(error, "no voice decoder");
    // The last packet's frames run on past the voice in silence: only the packets that reach into the
    // voice's length are decoded. The samples grow with the packets that decode, so that a packet table
    // promising more than its packets hold takes no memory for it.
    const uint64_t decodable = GetDecodedFrameCount();
    const double exact = std::round(double(mLength) * mSampleRate);
    const uint64_t wanted = exact < double(decodable) ? uint64_t(exact) : decodable;
    const uint64_t perPacket = uint64_t(mFramesPerPacket) * uint64_t(frameSize);
    uint64_t offset = 0;
    for (const int32_t size : mPacketSizes) {
        if (samples.size() >= wanted)
            break;
        const size_t at = samples.size();
        samples.resize(at + perPacket);
        if (size < 1 || offset + uint64_t(size) > packets.size() ||
            !decoder.DecodePacket(packets.data() + offset, size, mFramesPerPacket, samples.data() + at)) {
            samples.clear();
            return FailWithReason(error, "has a damaged voice packet");
        }
        offset += uint64_t(size);
    }
    if (wanted < samples.size())
        samples.resize(wanted);
    return true;
}

bool EncodeVoice(const int16_t* samples, uint32_t count, int32_t mode, int32_t framesPerPacket,
                 int32_t quality, bool encipher, VoiceData& voice) {
    const int32_t frameSize = VoiceData::GetModeFrameSize(mode);
    if (!samples || count == 0 || frameSize == 0 || framesPerPacket < 1 ||
        framesPerPacket > VoiceData::kMaxFramesPerPacket)
        return false;
    VoiceEncoder encoder;
    if (!encoder.Open(mode, quality))
        return false;
    const uint32_t perPacket = uint32_t(framesPerPacket * frameSize);
    std::vector<int16_t> block(perPacket);
    uint8_t packet[kPacketCapacity];
    VoiceData out;
    out.mMode = mode;
    out.mSampleRate = VoiceData::GetModeRate(mode);
    out.mFramesPerPacket = framesPerPacket;
    out.mLength = float(double(count) / out.mSampleRate);
    for (uint32_t at = 0; at < count; at += perPacket) {
        const uint32_t take = std::min(perPacket, count - at);
        std::copy(samples + at, samples + at + take, block.begin());
        std::fill(block.begin() + take, block.end(), int16_t(0));
        const int32_t size = encoder.EncodePacket(block.data(), framesPerPacket, packet, kPacketCapacity);
        if (size < 1)
            return false;
        out.mPacketSizes.PushBack(size);
        out.mPackets.insert(out.mPackets.end(), packet, packet + size);
    }
    if (encipher) {
        CipherPackets(out.mPacketSizes, out.mPackets.data(), true);
        out.mbEncrypted = true;
    }
    voice = std::move(out);
    return true;
}

float GetVoiceLength(const String& name) {
    ObjCacheManager* const cache = ObjCacheManager::Get();
    if (!cache)
        return 0.0f;
    // A line plays as the sound data of its name, and a name has one record: asking the length must not
    // make a voice-data record, which would keep the line from playing. Only a name whose record is voice
    // data already answers as voice data.
    HandleObjectInfo* const record = cache->FindObject(name);
    if (record != cache->GetNullObject() &&
        record->mpObjDescription == GetMetaClassDescription<VoiceData>()) {
        const Handle<VoiceData> voice(record);
        const VoiceData* const data = voice.GetObject();
        return data ? data->mLength : 0.0f;
    }
    // A name of no record yet that no sound back end reads is left alone: a sound-data record made for it
    // would keep the resource of that name from ever loading as what it is.
    if (record == cache->GetNullObject() && !SoundDataImpl::HasBackEnd(name))
        return 0.0f;
    Handle<SoundData> sound(name);
    SoundData* const data = sound.GetObject();
    return data ? data->GetLength() : 0.0f;
}
