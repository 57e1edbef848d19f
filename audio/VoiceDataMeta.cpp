// The description of VoiceData: its six members and its load of a ".vox" file.
#include "audio/AudioMixer.h"
#include "audio/SoundData.h"
#include "audio/SoundDataImpl.h"
#include "audio/VoiceData.h"
#include "foundation/Console.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaSerialize.h"

namespace {

// A name no folder holds loads nothing and is no failure; a file that is there must be a whole voice.
int LoadVoiceData(void*, MetaClassDescription* desc, MetaMemberDescription*, void* ud) {
    bool present = false;
    // A null request fails the load. A request with `present` still false succeeds early, with
    // neither `mpObject` nor `mbLoaded` set by this function.
    MetaLoadRequest* const request = BeginSoundFileLoad(desc, ud, present);
    if (!request)
        return eMetaOp_Fail;
    if (!present)
        return eMetaOp_Succeed;
    std::vector<uint8_t> bytes;
    const char* error = nullptr;
    // Made through the description, so the failure path below hands it back through
    // `desc->Delete`. This function owns it until `mpObject` takes it.
    VoiceData* const voice = static_cast<VoiceData*>(desc->New());
    if (!voice)
        return eMetaOp_Fail;
    // The order matters: `ReadFile` parses `bytes` only once `ReadFileBytes` has succeeded in
    // filling it.
    if (!SoundDataImpl::ReadFileBytes(*request->mpName, bytes, &error) || !voice->ReadFile(bytes, &error)) {
        ConsoleLine(eConsoleError, kAudioConsoleChannel)
            << "The voice " << request->mpName->c_str() << " " << error;
        desc->Delete(voice);
        return eMetaOp_Fail;
    }
    // The request is filled in only after the whole voice has been read, so a damaged file never
    // leaves a half-read object in it. The bytes consumed are the file's full size, record and
    // packets together, not the size of the decoded samples.
    request->mpObject = voice;
    request->mbLoaded = true;
    request->mBytesConsumed = uint32_t(bytes.size());
    return eMetaOp_Succeed;
}

} // namespace

template <> struct MetaTypeTable<VoiceData> {
    static constexpr const char* kName = "class VoiceData";
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Load, LoadVoiceData}};
    // `mPackets` has no entry because it is not part of the record: `ReadFile` and `WriteFile`
    // move the packet bytes themselves, straight after it.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&VoiceData::mLength>("mLength"),
        MetaMember<&VoiceData::mSampleRate>("mSampleRate"),
        MetaMember<&VoiceData::mMode>("mMode"),
        MetaMember<&VoiceData::mFramesPerPacket>("mFramesPerPacket"),
        MetaMember<&VoiceData::mbEncrypted>("mbEncrypted"),
        MetaMember<&VoiceData::mPacketSizes>("mPacketSizes"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<VoiceData>() {
    return MetaClassDescriptionFromTable<VoiceData>();
}
