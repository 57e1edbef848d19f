// The description of AudioData: its two members and its serialise and save operations.
#include "audio/AudioData.h"

#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"

namespace {

// Operation 29 is the audio library's own: the save of a record to its file with its samples after it.
constexpr int32_t kMetaOp_SaveAudioData = 29;

// A null object or stream fails before anything is touched. The default operation handles the
// described members first and SerializeTail runs after them on the same stream, so members precede
// the tail; a failure in either one fails the whole record.
int SerializeAudioData(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    const int members = DefaultMetaOperation_Serialize(obj, desc, member, ud);
    if (members == eMetaOp_Fail)
        return eMetaOp_Fail;
    return static_cast<AudioData*>(obj)->SerializeTail(*static_cast<MetaStream*>(ud)) ? eMetaOp_Succeed
                                                                                      : eMetaOp_Fail;
}

// The user data is optional here: a String names the target file, and without one the record is
// saved under its own mFilename.
int SaveAudioData(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    if (!obj)
        return eMetaOp_Fail;
    AudioData& data = *static_cast<AudioData*>(obj);
    // Both arms are lvalues, so no string is copied: name refers either to the caller's String or
    // to the record's own member.
    const String& name = ud ? *static_cast<const String*>(ud) : data.mFilename;
    return data.SaveAs(name) ? eMetaOp_Succeed : eMetaOp_Fail;
}

} // namespace

template <> struct MetaTypeTable<AudioData> {
    static constexpr const char* kName = "class AudioData";
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, SerializeAudioData},
                                                         {kMetaOp_SaveAudioData, SaveAudioData}};
    // The default serialise step works from this table; what the stream holds beyond these entries
    // is up to SerializeTail.
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&AudioData::mFilename>("mFilename"),
                                                   MetaMember<&AudioData::mLength>("mLength")};
};

template <> MetaClassDescription* GetMetaClassDescription<AudioData>() {
    return MetaClassDescriptionFromTable<AudioData>();
}
