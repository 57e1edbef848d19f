// Animation: the ".anm" resource, a named set of animated values with a length. It loads its values and
// hands them to a player; it does not play them itself. Procedural animations derive from it.
#pragma once
#include <cstdint>

#include "foundation/DCArray.h"
#include "foundation/Ptr.h"
#include "foundation/Symbol.h"
#include "object/MetaClassGetter.h"
#include "object/MetaCoreTypes.h"

class AnimationValueInterfaceBase;
class HandleObjectInfo;
class MetaStream;
struct AnimationPlayRecord;

class Animation {
public:
    static constexpr const char* kExtension = "anm";
    // The layout this engine writes: typed groups whose values are constructed in one block.
    static constexpr int32_t kCurrentVersion = 4;

    // Bits of a value's flags that only the animation reads.
    enum : uint32_t {
        eValueLoadedMain = 0x80000, // given to a loaded value that carries neither load mark
        eValueLoadedTransient = 0x100000,
    };

    // No values, no storage, length 0, no name, version 0.
    Animation();
    // Moving hands the values over (MoveFrom): values are owned once. There is no copy, not even from a
    // modifiable animation, so nothing empties an animation by accident; reflection's copy moves
    // explicitly.
    Animation(Animation&& other);
    Animation(Animation&) = delete;
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;
    virtual ~Animation();

    // Ends every owned value (in place when it lives in the value storage), empties the list, frees both
    // storage blocks and sets the length to 0. Values flagged eValueNotOwnedByAnimation are left alone.
    void Clear();
    // Clear, then takes the other's name, length, values and storage; the other keeps none of them.
    void MoveFrom(Animation& other);
    // Appends a value the animation will own (it must come from the heap, through new or its description).
    void AddValue(AnimationValueInterfaceBase* value);
    // The first value with that name whose value type is `valueType` (any when null) and whose kind is
    // `kind` (any when 0); null when none is.
    AnimationValueInterfaceBase* FindAnimatedValue(const Symbol& name, const MetaClassDescription* valueType,
                                                   int32_t kind) const;
    // Takes the value out of the list (later ones move down), ends it as Clear does unless the animation
    // does not own it, and clears the caller's pointer. A value not in the list changes nothing.
    void RemoveAnimatedValue(AnimationValueInterfaceBase*& value);

    int32_t GetValueCount() const { return mValues.GetSize(); }
    AnimationValueInterfaceBase* GetValue(int32_t index) const { return mValues[index]; }
    // The object-cache record the animation was loaded through (operation 0).
    HandleObjectInfo* GetHandleObjectInfo() const;
    void SetHandleObjectInfo(HandleObjectInfo* info);
    // Whether the value lies in the block the loader constructed values in.
    bool IsInValueStorage(const void* value) const;

    // Operation 20. Writing stores the current layout: the members, then one block with the value count,
    // the groups of consecutive values of one type, the values, their flags and their names. Reading takes
    // every layout from version 0 on; a damaged file (an unknown or non-value type, a count or size past
    // the bytes left, packed names without the archive's code) fails the stream with one console error and
    // leaves the animation empty.
    bool Serialize(MetaStream& stream);
    // Operation 3: routes every value to the record's player (see AnimationPlay.h).
    bool PlayOnController(const AnimationPlayRecord& record);

    Flags mFlags;
    int32_t mVersion = 0;
    Symbol mName;
    float mLength = 0.0f;
    float mAdditiveMask = 0.0f;
    ToolProps mToolProps;

private:
    bool ReadValues(MetaStream& stream);
    bool WriteValues(MetaStream& stream);
    bool ReadNames(MetaStream& stream);
    void DestroyValue(AnimationValueInterfaceBase* value);

    DCArray<AnimationValueInterfaceBase*> mValues;
    // Values of a current-layout file are constructed in this block, each in a slot of its class size
    // rounded up to kValueSlotAlignment; their sample data come from the second block.
    void* mValueStorage = nullptr;
    uint32_t mValueStorageSize = 0;
    void* mSampleStorage = nullptr;
    uint32_t mSampleStorageSize = 0;
    Ptr<HandleObjectInfo> mpHandleInfo;
};

// "class Animation", extension "anm": the members mVersion, mFlags, mName, mLength, mAdditiveMask,
// mValues (written by operation 20 itself) and mToolProps; operations 0, 3, 11, 15, 20 and 22.
template <> MetaClassDescription* GetMetaClassDescription<Animation>();
