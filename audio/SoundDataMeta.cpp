// The description of SoundData: its load (the file's header read and checked through the back end), its
// locate, its length, and the operations other users register that do nothing for sounds.
#include "audio/SoundData.h"

#include "anim/AnimationPlay.h"
#include "audio/Sound.h"
#include "filesys/FileSysBase.h"
#include "foundation/Symbol.h"
#include "object/MetaClassTable.h"
#include "object/MetaOperation.h"
#include "object/MetaSerialize.h"

namespace {

// Ids other subsystems give a meaning; for a sound they do nothing and answer success.
constexpr int32_t kSoundDataQuietOperations[] = {2, 17, 59, 30, 16, 39, 53};

// A name no folder holds loads nothing and is no failure; a file that is there must have a back end that
// reads it (a damaged file fails the load with one console error from the back end).
int LoadSoundData(void*, MetaClassDescription* desc, MetaMemberDescription*, void* ud) {
    bool present = false;
    MetaLoadRequest* const request = BeginSoundFileLoad(desc, ud, present);
    if (!request)
        return eMetaOp_Fail;
    if (!present)
        return eMetaOp_Succeed;
    SoundData* const data = static_cast<SoundData*>(desc->New());
    if (!data)
        return eMetaOp_Fail;
    data->SetName(*request->mpName);
    if (!data->EnsureImpl()) {
        desc->Delete(data);
        return eMetaOp_Fail;
    }
    request->mpObject = data;
    request->mbLoaded = true;
    request->mBytesConsumed = uint32_t(sizeof(SoundData));
    return eMetaOp_Succeed;
}

int GetSoundDataLength(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    *static_cast<float*>(ud) = static_cast<SoundData*>(obj)->GetLength();
    return eMetaOp_Succeed;
}

int SetSoundDataObjectInfo(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    if (obj)
        static_cast<SoundData*>(obj)->SetHandleObjectInfo(static_cast<HandleObjectInfo*>(ud));
    return eMetaOp_Succeed;
}

// The sound as one resource of a playing chore: a Sound on the record's controller (under the empty name),
// steered by the resource's control animation. Only sound data the cache holds can play: the sound locks
// its record while it plays.
int PlaySoundDataOnController(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    const auto* const record = static_cast<const AnimationPlayRecord*>(ud);
    if (!obj || !record || !record->mpController)
        return eMetaOp_Fail;
    HandleObjectInfo* const info = static_cast<SoundData*>(obj)->GetHandleObjectInfo();
    if (!info)
        return eMetaOp_Fail;
    const Handle<SoundData> handle(info);
    Sound* const sound = Sound::Start(handle, record->mpController, Symbol());
    if (!sound)
        return eMetaOp_Fail;
    sound->SetControlResource(record->mpChoreResource);
    return eMetaOp_Succeed;
}

} // namespace

MetaLoadRequest* BeginSoundFileLoad(MetaClassDescription* desc, void* ud, bool& present) {
    auto* const request = static_cast<MetaLoadRequest*>(ud);
    present = false;
    if (!request || !request->mpName || !desc)
        return nullptr;
    request->mpObject = nullptr;
    request->mbLoaded = false;
    FileSysBase* const fs = FileSysBase::Get();
    present = fs && fs->ExistFile(*request->mpName);
    return request;
}

template <> struct MetaTypeTable<SoundData> {
    static constexpr const char* kName = "class SoundData";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Load, LoadSoundData},
        {eMetaOp_Locate, DefaultMetaOperation_Locate},
        {eMetaOp_GetLength, GetSoundDataLength},
        {eMetaOp_SetObjectInfo, SetSoundDataObjectInfo},
        {kSoundDataQuietOperations[0], MetaOperationAnswerDone},
        {eMetaOp_PlayOnController, PlaySoundDataOnController},
        {kSoundDataQuietOperations[1], MetaOperationAnswerDone},
        {kSoundDataQuietOperations[2], MetaOperationAnswerDone},
        {kSoundDataQuietOperations[3], MetaOperationAnswerDone},
        {eMetaOp_LoadDependentResources, MetaOperationAnswerDone},
        {kSoundDataQuietOperations[4], MetaOperationAnswerDone},
        {kSoundDataQuietOperations[5], MetaOperationAnswerDone},
        {kSoundDataQuietOperations[6], MetaOperationAnswerDone},
    };
};

template <> MetaClassDescription* GetMetaClassDescription<SoundData>() {
    return MetaClassDescriptionFromTable<SoundData>();
}
