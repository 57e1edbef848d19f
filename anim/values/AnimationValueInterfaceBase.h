// The animated-value interfaces: AnimationValueInterfaceBase (name, flags word with the kind in its top
// byte, the fixed order of virtual operations), AnimatedValueInterface<T> (the typed base) and
// KeyframedValueInterface (the untyped view of a keyframed value's samples and flags).
#pragma once
#include <cstdint>

#include "foundation/ContainersFwd.h"
#include "foundation/Symbol.h"
#include "object/MetaClassGetter.h"

class AnimationMixerBase;
class MetaStream;
class PlaybackController;

// Bits of AnimationValueInterfaceBase::mFlags below the kind byte.
enum AnimationValueFlag : uint32_t {
    eValueInactive = 0x1, // contributes nothing now (mixers keep such entries inactive)
    eValueNameNotCollected = 0x200,
    eValueForceApply = 0x2000,   // the next property update writes even an unchanged result
    eValueOwnedByMixer = 0x4000, // the mixer entry holding it destroys it
    eValueNeedsSort = 0x8000,    // a mixer whose entries changed: sorted before it is read
    eValueAdditive = 0x10000,
    eValueNotOwnedByAnimation = 0x20000,
    eMixerSkipFlaggedControllers = 0x40000, // mixers only: entries whose top controller is held are left out
    eValueMainTarget = 0x80000,
    eValueTransientTarget = 0x100000, // drives the agent's transient properties or second absolute node
};
// Kinds (bits 24 to 31 of mFlags): how a value is routed.
enum AnimationValueKind : int32_t {
    eValueKind_Ordinary = 0,
    eValueKind_Time = 1,         // a chore resource's "time" control value
    eValueKind_Contribution = 2, // a chore resource's "contribution" control value
    eValueKind_SkeletonNode = 3, // one skeleton node, named after it
    eValueKind_AbsoluteNode = 4, // the agent's own node ("absoluteNode")
    eValueKind_AgentProperty = 5,
    eValueKind_SkeletonPose = 8, // a whole pose ("SkeletonPose")
};
inline constexpr int kValueKindShift = 24;
inline constexpr uint32_t kValueKindMask = 0xFF000000u;

// What a value reads while an animation loads: the stream, and the animation's value buffer with the
// bytes of it handed out so far.
struct AnimationSerializeContext {
    MetaStream* mpStream = nullptr;
    void* mpBuffer = nullptr;
    uint32_t mBufferSize = 0;
    uint32_t mBufferUsed = 0;
};

// The root of every animated value. Values are made by their concrete classes and always destroyed
// through the virtual destructor. The slots keep this order; a root-class value answers as noted.
class AnimationValueInterfaceBase {
public:
    AnimationValueInterfaceBase() = default;
    AnimationValueInterfaceBase(const AnimationValueInterfaceBase&) = default;
    AnimationValueInterfaceBase& operator=(const AnimationValueInterfaceBase&) = default;
    virtual ~AnimationValueInterfaceBase();

    virtual float GetFirstKeyTime() const; // 10000.0
    virtual float GetLastKeyTime() const;  // 0.0
    virtual AnimationMixerBase* AsMixer(); // null: mixers answer themselves
    // Inserts mName unless eValueNameNotCollected is set (a name present already is not added again).
    virtual void CollectNames(Set<Symbol>& names) const;
    // The description of the value type; every concrete class answers it.
    virtual MetaClassDescription* GetValueDescription() const = 0;
    // Runs operation 20 of this object's description on it with the context's stream (the default
    // member serialisation when the description has none); answers that operation's result.
    virtual int Serialize(AnimationSerializeContext& context, int unused);
    // Writes the value at `time` into `result`, a ComputedValue<T> of the value type (a SkeletonPose for
    // pose values); `contribution` is the incoming weight (per bone for pose values).
    virtual void ComputeValue(void* result, PlaybackController* controller, float time,
                              const float* contribution) = 0;
    // Mixers only: binds a value with a controller and a weight; answers the value when it is itself a
    // mixer. Others do nothing and answer null.
    virtual AnimationMixerBase* AddValue(PlaybackController* controller, AnimationValueInterfaceBase* value,
                                         const float* weight, int unused);
    // Mixers only: unbinds every value of the controller; others answer false.
    virtual bool RemoveController(PlaybackController* controller);
    virtual bool IsConstant() const; // false
    virtual bool IsEmpty() const;    // false
    // The keys' times, tangent modes and values (a DCArray<T>*), each optional; answers the key count.
    // Root: 0, nothing written.
    virtual int32_t GetKeys(DCArray<float>* times, DCArray<int32_t>* modes, void* values) const;
    // The description of the object's concrete class, and the object it describes.
    virtual MetaClassDescription* GetMetaClassDescription() const;
    virtual void* GetDescribedObject();

    // Replaces the kind byte; bits 0 to 23 stay.
    void SetFlagsTopByte(int32_t kind);
    int32_t GetKind() const { return int32_t(mFlags >> kValueKindShift); }
    bool HasFlags(uint32_t flags) const { return (mFlags & flags) != 0; }
    // Takes another value's flags and kind, except the two that belong to one holder: ownership by a
    // mixer entry and the pending sort.
    void TakeOverFlags(const AnimationValueInterfaceBase& other);

    // The object function that finds the concrete object and its description behind a pointer to this
    // interface.
    static MetaClassDescription* CastToConcrete(void** object, MetaClassDescription** description);

    Symbol mName;
    uint32_t mFlags = 0;
};

// The typed base: the value type is T. Its ComputeValue does nothing.
template <class T> class AnimatedValueInterface : public AnimationValueInterfaceBase {
public:
    using ValueType = T;
    MetaClassDescription* GetValueDescription() const override { return ::GetMetaClassDescription<T>(); }
    void ComputeValue(void*, PlaybackController*, float, const float*) override {}
};

// The untyped view of a keyframed value, for code that does not know its value type. A keyframed value
// answers every slot; this interface's own answers are those of a value without samples or flags.
class KeyframedValueInterface {
public:
    KeyframedValueInterface() = default;
    KeyframedValueInterface(const KeyframedValueInterface&) = default;
    KeyframedValueInterface& operator=(const KeyframedValueInterface&) = default;
    virtual ~KeyframedValueInterface();

    virtual Symbol GetName() const;                                // the empty Symbol
    virtual int32_t GetNumSamples() const;                         // 0
    virtual void* GetSample(int32_t index);                        // null
    virtual MetaClassDescription* GetSampleDescription() const;    // null
    virtual void* GetSampleValue(int32_t index);                   // null
    virtual MetaClassDescription* GetValueDescription() const;     // null
    virtual bool TestFlags(uint32_t mask) const;                   // false
    virtual void SetFlags(uint32_t mask);                          // nothing
    virtual void ClearFlags(uint32_t mask);                        // nothing
    virtual int32_t GetKind() const;                               // 0
    virtual MetaClassDescription* GetMetaClassDescription() const; // KeyframedValueInterface's
    virtual void* GetDescribedObject();                            // the object itself

    static MetaClassDescription* CastToConcrete(void** object, MetaClassDescription** description);
};

// "class AnimationValueInterfaceBase": the members "mName" (Symbol) and "mFlags" (int).
template <> MetaClassDescription* GetMetaClassDescription<AnimationValueInterfaceBase>();
// "class KeyframedValueInterface": no members.
template <> MetaClassDescription* GetMetaClassDescription<KeyframedValueInterface>();
