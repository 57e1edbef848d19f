// The root answers of the animated-value interfaces, their flag and kind helpers and their descriptions.
#include "anim/values/AnimationValueInterfaceBase.h"

#include "foundation/Set.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaObjectFunctions.h"
#include "object/MetaSerialize.h"

namespace {

// What a value without keys reports as its key range: the first key after any time, the last before it.
constexpr float kNoFirstKeyTime = 10000.0f;
constexpr float kNoLastKeyTime = 0.0f;

// Bits that belong to one holder of a value and never pass to a value taking over its flags.
constexpr uint32_t kHolderFlags = eValueOwnedByMixer | eValueNeedsSort;

// The concrete object behind a pointer to one of the two interfaces, and its description: the answers of
// the interface's own two slots.
template <class Interface>
MetaClassDescription* CastInterfaceToConcrete(void** object, MetaClassDescription** description) {
    if (!object || !*object)
        return nullptr;
    auto* const view = static_cast<Interface*>(*object);
    MetaClassDescription* const concrete = view->GetMetaClassDescription();
    *object = view->GetDescribedObject();
    if (description)
        *description = concrete;
    return concrete;
}

// Values are made by their concrete classes: reflection only ends them through the virtual destructor
// and finds the concrete object behind an interface pointer.
void DeleteValue(void* object) {
    delete static_cast<AnimationValueInterfaceBase*>(object);
}
void DestroyValue(void* object) {
    if (object)
        static_cast<AnimationValueInterfaceBase*>(object)->~AnimationValueInterfaceBase();
}
// The keyframed view is a class of its own: reflection makes bare views (no samples, no name) from the
// engine heap and ends them, and any keyframed value it reaches, through the virtual destructor.
using KeyframedViewObject = MetaClassObjectFunctions<KeyframedValueInterface>;
// A copy of a view is a bare view: the view holds nothing a copy could take.
void ConstructKeyframedViewCopy(void* storage, const void*) {
    KeyframedViewObject::Construct(storage);
}

constexpr MetaObjectFunctionTable kValueFunctions{
    nullptr, DeleteValue, nullptr, nullptr, DestroyValue, AnimationValueInterfaceBase::CastToConcrete};
constexpr MetaObjectFunctionTable kKeyframedViewFunctions{
    KeyframedViewObject::New,   KeyframedViewObject::Delete,  KeyframedViewObject::Construct,
    ConstructKeyframedViewCopy, KeyframedViewObject::Destroy, KeyframedValueInterface::CastToConcrete};

} // namespace

template <> struct MetaTypeTable<AnimationValueInterfaceBase> {
    static constexpr const char* kName = "class AnimationValueInterfaceBase";
    static constexpr const MetaObjectFunctionTable* kFunctions = &kValueFunctions;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&AnimationValueInterfaceBase::mName>("mName"),
        MetaMember<&AnimationValueInterfaceBase::mFlags, int32_t>("mFlags"),
    };
};
template <> struct MetaTypeTable<KeyframedValueInterface> {
    static constexpr const char* kName = "class KeyframedValueInterface";
    // The view holds no data: nothing of it is stored, and it adds nothing to a layout checksum.
    static constexpr uint32_t kFlags = eMetaFlag_NotSerialized;
    static constexpr const MetaObjectFunctionTable* kFunctions = &kKeyframedViewFunctions;
};

template <> MetaClassDescription* GetMetaClassDescription<AnimationValueInterfaceBase>() {
    return MetaClassDescriptionFromTable<AnimationValueInterfaceBase>();
}
template <> MetaClassDescription* GetMetaClassDescription<KeyframedValueInterface>() {
    return MetaClassDescriptionFromTable<KeyframedValueInterface>();
}

// ---- AnimationSerializeContext ----

void* AnimationSerializeContext::AllocateFromBuffer(uint32_t n) {
    const uint64_t rounded = (uint64_t(n) + 3) & ~uint64_t(3);
    if (!mpBuffer || uint64_t(mBufferUsed) + rounded > mBufferSize)
        return nullptr;
    void* const block = static_cast<char*>(mpBuffer) + mBufferUsed;
    mBufferUsed += uint32_t(rounded);
    return block;
}

// ---- AnimationValueInterfaceBase ----

AnimationValueInterfaceBase::~AnimationValueInterfaceBase() = default;

float AnimationValueInterfaceBase::GetFirstKeyTime() const {
    return kNoFirstKeyTime;
}

float AnimationValueInterfaceBase::GetLastKeyTime() const {
    return kNoLastKeyTime;
}

AnimationMixerBase* AnimationValueInterfaceBase::AsMixer() {
    return nullptr;
}

void AnimationValueInterfaceBase::CollectNames(Set<Symbol>& names) const {
    if (!HasFlags(eValueNameNotCollected))
        names.insert(mName);
}

int AnimationValueInterfaceBase::Serialize(AnimationSerializeContext& context, int) {
    MetaClassDescription* const description = GetMetaClassDescription();
    void* const object = GetDescribedObject();
    MetaOperationFn serialize = description ? description->GetOperation(eMetaOp_Serialize) : nullptr;
    if (!serialize)
        serialize = DefaultMetaOperation_Serialize;
    return serialize(object, description, nullptr, context.mpStream);
}

AnimationMixerBase* AnimationValueInterfaceBase::AddValue(PlaybackController*, AnimationValueInterfaceBase*,
                                                          const float*, int) {
    return nullptr;
}

bool AnimationValueInterfaceBase::RemoveController(PlaybackController*) {
    return false;
}

bool AnimationValueInterfaceBase::IsConstant() const {
    return false;
}

bool AnimationValueInterfaceBase::IsEmpty() const {
    return false;
}

int32_t AnimationValueInterfaceBase::GetKeys(DCArray<float>*, DCArray<int32_t>*, void*) const {
    return 0;
}

MetaClassDescription* AnimationValueInterfaceBase::GetMetaClassDescription() const {
    return ::GetMetaClassDescription<AnimationValueInterfaceBase>();
}

void* AnimationValueInterfaceBase::GetDescribedObject() {
    return this;
}

void AnimationValueInterfaceBase::SetFlagsTopByte(int32_t kind) {
    mFlags = (mFlags & ~kValueKindMask) | (uint32_t(kind) << kValueKindShift);
}

void AnimationValueInterfaceBase::TakeOverFlags(const AnimationValueInterfaceBase& other) {
    mFlags = other.mFlags & ~kHolderFlags;
}

MetaClassDescription* AnimationValueInterfaceBase::CastToConcrete(void** object,
                                                                  MetaClassDescription** description) {
    return CastInterfaceToConcrete<AnimationValueInterfaceBase>(object, description);
}

// ---- KeyframedValueInterface ----

KeyframedValueInterface::~KeyframedValueInterface() = default;

Symbol KeyframedValueInterface::GetName() const {
    return Symbol();
}

int32_t KeyframedValueInterface::GetNumSamples() const {
    return 0;
}

void* KeyframedValueInterface::GetSample(int32_t) {
    return nullptr;
}

MetaClassDescription* KeyframedValueInterface::GetSampleDescription() const {
    return nullptr;
}

void* KeyframedValueInterface::GetSampleValue(int32_t) {
    return nullptr;
}

MetaClassDescription* KeyframedValueInterface::GetValueDescription() const {
    return nullptr;
}

bool KeyframedValueInterface::TestFlags(uint32_t) const {
    return false;
}

void KeyframedValueInterface::SetFlags(uint32_t) {}

void KeyframedValueInterface::ClearFlags(uint32_t) {}

int32_t KeyframedValueInterface::GetKind() const {
    return eValueKind_Ordinary;
}

MetaClassDescription* KeyframedValueInterface::GetMetaClassDescription() const {
    return ::GetMetaClassDescription<KeyframedValueInterface>();
}

void* KeyframedValueInterface::GetDescribedObject() {
    return this;
}

MetaClassDescription* KeyframedValueInterface::CastToConcrete(void** object,
                                                              MetaClassDescription** description) {
    return CastInterfaceToConcrete<KeyframedValueInterface>(object, description);
}
