// ChoreResource: one resource a chore plays (an animation, a sound, a property change), its time blocks
// and the control animation whose "time" and "contribution" values steer it.
#pragma once
#include <cstdint>

#include "anim/Animation.h"
#include "foundation/DCArray.h"
#include "foundation/MetaTypeSeam.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/PropertySet.h"

class MetaClassDescription;
class MetaMemberDescription;
class MetaStream;
template <class T> class KeyframedValue;

class ChoreResource : public PtrCountedOwning {
public:
    // A span of the chore's time during which the resource plays.
    struct Block {
        float mStartTime = 0.0f;
        float mEndTime = 0.0f;
        bool mbLoopingBlock = false;
        float mScale = 1.0f;
        bool operator==(const Block&) const = default;
    };

    ChoreResource() = default;
    ChoreResource(const ChoreResource&) = delete;
    ChoreResource& operator=(const ChoreResource&) = delete;
    ~ChoreResource();

    // The types a resource may embed an object of (the procedural look-at, the eyes, inverse kinematics):
    // their libraries add them at start-up. A stored object of any other type is damage, so a file cannot
    // make the engine build an arbitrary type.
    static void AddEmbeddedType(MetaClassDescription* type);
    static bool IsEmbeddedType(const MetaClassDescription* type);
    // Replaces the embedded object with a new default one of the type (one of the embedded types); null
    // clears it. Returns the new object, or null.
    void* SetEmbeddedObject(MetaClassDescription* type);
    void* GetEmbeddedObject() const { return mpEmbeddedObject; }
    MetaClassDescription* GetEmbeddedType() const { return mpEmbeddedType; }

    void SetPriority(int32_t priority) { mPriority = priority; }
    // The latest time the resource plays until: the latest of its blocks' ends and its control values'
    // last keys; 0 with neither.
    float GetEndTime() const;

    // Adds the control values "time" (kind 1, range 0 to mResLength) and "contribution" (kind 2, range 0
    // to 1) that the control animation lacks; values present stay as they are, whatever their type.
    void EnsureControlValues();
    // The fallback of a resource type's control-animation setup: the user data is the ChoreResource.
    // Returns 1.
    static int EnsureControlValues(void* object, MetaClassDescription* type, MetaMemberDescription* member,
                                   void* userData);
    // A new empty keyframed float value (no samples, flags 0) with the name and kind, appended to the
    // control animation (which owns it); its range is left to the caller.
    KeyframedValue<float>* AddControlValue(const Symbol& name, int32_t kind);
    // The control value of that name (the control animation's lookup by name only); null when none.
    AnimationValueInterfaceBase* FindControlValue(const Symbol& name) const;
    // The same when the value is of the class V itself (KeyframedValue<float>, told by comparing type
    // descriptions: a class whose description was never built has no values); null when there is none or
    // it is of another class.
    template <class V> V* FindControlValue(const Symbol& name) const {
        AnimationValueInterfaceBase* const value = FindControlValue(name);
        const MetaClassDescription* const type = MetaTypeSeam<V>::Get();
        return value && type && IsOfClass(value, type) ? static_cast<V*>(value) : nullptr;
    }

    // The resource's fields in this engine's own order; false with one console error on a damaged file.
    bool Serialize(MetaStream& stream);

    String mResName;
    int32_t mVersion = 0;
    bool mbEnabled = true;
    float mResLength = 0.0f;
    int32_t mPriority = 0;
    uint32_t mFlags = 0;
    DCArray<Block> mBlocks;
    Animation mControlAnimation;
    // The parameters of the resource's object (look-at and inverse-kinematics keys); its parents supply
    // the module defaults.
    PropertySet mResourceProperties;

private:
    bool SerializeEmbedded(MetaStream& stream);

    void* mpEmbeddedObject = nullptr; // owned; made and deleted through mpEmbeddedType
    MetaClassDescription* mpEmbeddedType = nullptr;

    static bool IsOfClass(const AnimationValueInterfaceBase* value, const MetaClassDescription* type);
};

// The length a resource type without its own length operation answers: 0.0 through `length`; returns 0.
int DefaultMetaOperation_GetLength(void* object, MetaClassDescription* type, MetaMemberDescription* member,
                                   void* length);

// "class ChoreResource" (the members mResName, mbEnabled, mResLength, mPriority, mFlags, mBlocks,
// mControlAnimation, mResourceProperties), its "struct ChoreResource::Block" and
// "class Ptr<class ChoreResource>" (never serialised: the chore writes its resources itself).
template <> MetaClassDescription* GetMetaClassDescription<ChoreResource>();
template <> MetaClassDescription* GetMetaClassDescription<ChoreResource::Block>();
template <> MetaClassDescription* GetMetaClassDescription<Ptr<ChoreResource>>();
