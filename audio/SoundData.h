// SoundData: a named sound resource (".wav", ".aud" and the other sound extensions resolve to it), its
// load flags, its length asked once of its back end, the back end made and released on demand, and the
// list of sound data whose back end is in use.
#pragma once
#include <cstdint>

#include "foundation/LinkedList.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"
#include "object/MetaClassGetter.h"

class HandleObjectInfo;
class SoundDataImpl;
struct MetaLoadRequest;

class SoundData : public ListNode<SoundData> {
public:
    enum Flags : uint32_t {
        eSoundData_LoadWhole = 0x1, // decode the whole sound once and keep it (a sample)...
        eSoundData_Stream = 0x2,    // ...unless this asks for a stream read at every play
        eSoundData_KeepImpl = 0x4,  // ReleaseImpl keeps the back end
    };

    SoundData();
    // Copies the name and every value; the copy shares the back end (one more reference) and starts
    // outside the list of used sound data.
    SoundData(const SoundData& other);
    SoundData& operator=(const SoundData&) = delete;
    // Leaves the list of used sound data; the back end goes with its last holder.
    ~SoundData();

    const String& GetName() const { return mName; }
    void SetName(const String& name) { mName = name; }
    uint32_t GetFlags() const { return mFlags; }
    void SetFlags(uint32_t flags) { mFlags |= flags; }
    void ClearFlags(uint32_t flags) { mFlags &= ~flags; }
    // A sample only with eSoundData_LoadWhole set and eSoundData_Stream clear.
    bool WantsSample() const { return (mFlags & eSoundData_LoadWhole) && !(mFlags & eSoundData_Stream); }

    // Seconds, asked of the back end (made now when needed) the first time and kept from then on; 0,
    // and asked again next time, while there is no back end.
    float GetLength();
    // Gives the sound data its back end now, chosen by the name's extension: a sample or a stream as the
    // flags say (a back end of the other kind is replaced). Joins the list of used sound data. False,
    // with one console error, when no back end can be made.
    bool EnsureImpl();
    // Destroys the back end unless eSoundData_KeepImpl is set, and leaves the list of used sound data.
    void ReleaseImpl();
    SoundDataImpl* GetImpl() const { return mpImpl.get(); }

    // The object-cache record the sound data was loaded through (operation 0); null for a copy or a sound
    // data made by hand. The record owns the sound data, so it outlives it.
    HandleObjectInfo* GetHandleObjectInfo() const { return mpHandleInfo; }
    void SetHandleObjectInfo(HandleObjectInfo* info) { mpHandleInfo = info; }

    // How many sound data are in the list of used sound data.
    static int32_t GetUsedCount();

private:
    template <class> friend struct MetaTypeTable;

    String mName;
    uint32_t mFlags = 0;
    float mLength = 0.0f;
    bool mbLengthKnown = false;
    bool mbUsed = false;
    Ptr<SoundDataImpl> mpImpl;
    HandleObjectInfo* mpHandleInfo = nullptr;
};

// "class SoundData": no extension of its own (the sound extensions find it by name); operations 25
// (load: the file's header is read and checked), 44 (locate), 11 (length), 0 (the cache record kept),
// 3 (played as a chore resource: a Sound on the play record's controller, steered by the resource's
// control animation) and the others its users register, which do nothing.
template <> MetaClassDescription* GetMetaClassDescription<SoundData>();

// The start of a sound file's load operation (sound data, voice data): the request checked and its result
// cleared. Null for a request that cannot be served; `present` false when no folder holds the name, which
// loads nothing and is no failure.
MetaLoadRequest* BeginSoundFileLoad(MetaClassDescription* desc, void* ud, bool& present);
