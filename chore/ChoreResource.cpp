// ChoreResource: its end time and the control values its control animation is given.
#include "chore/ChoreResource.h"

#include <algorithm>
#include <vector>

#include "anim/values/AnimationValueInterfaceBase.h"
#include "anim/values/KeyframedValue.h"
#include "app/EngineKeys.h"
#include "object/MetaClassDescription.h"

namespace {
// One list shared by all resources. As a function's static it is built on the first call, so types
// can be added during static initialization whatever the order.
std::vector<MetaClassDescription*>& EmbeddedTypes() {
    static std::vector<MetaClassDescription*> types;
    return types;
}
} // namespace

// Null is never an embedded type, so this deletes the object and makes no new one.
ChoreResource::~ChoreResource() {
    SetEmbeddedObject(nullptr);
}

void ChoreResource::AddEmbeddedType(MetaClassDescription* type) {
    if (type && !IsEmbeddedType(type))
        EmbeddedTypes().push_back(type);
}

bool ChoreResource::IsEmbeddedType(const MetaClassDescription* type) {
    const std::vector<MetaClassDescription*>& types = EmbeddedTypes();
    return type && std::find(types.begin(), types.end(), type) != types.end();
}

void* ChoreResource::SetEmbeddedObject(MetaClassDescription* type) {
    // The old object goes first, through the type that made it. It is gone even when the new type
    // is refused, and asking for the same type again gives a fresh object.
    if (mpEmbeddedObject)
        mpEmbeddedType->Delete(mpEmbeddedObject);
    mpEmbeddedObject = nullptr;
    mpEmbeddedType = nullptr;
    if (!IsEmbeddedType(type))
        return nullptr;
    mpEmbeddedObject = type->New();
    // The type is set only with an object, so the two are either both set or both null.
    if (mpEmbeddedObject)
        mpEmbeddedType = type;
    return mpEmbeddedObject;
}

float ChoreResource::GetEndTime() const {
    // Starting at 0 keeps the result from being negative. Blocks ending at 2 and 3.5 with a last
    // key at 5 give 5; mResLength plays no part.
    float end = 0.0f;
    for (int32_t i = 0; i < mBlocks.GetSize(); ++i)
        end = std::max(end, mBlocks[i].mEndTime);
    for (int32_t i = 0; i < mControlAnimation.GetValueCount(); ++i)
        end = std::max(end, mControlAnimation.GetValue(i)->GetLastKeyTime());
    return end;
}

KeyframedValue<float>* ChoreResource::AddControlValue(const Symbol& name, int32_t kind) {
    auto* const value = new KeyframedValue<float>();
    value->mName = name;
    // The kind sits in the bits from kValueKindShift up; the assignment clears all other flags.
    value->mFlags = uint32_t(kind) << kValueKindShift;
    mControlAnimation.AddValue(value);
    return value;
}

void ChoreResource::EnsureControlValues() {
    // A value already there is kept with its range, so repeated calls add nothing, and a later
    // change of mResLength does not reach mMaxVal.
    if (!mControlAnimation.FindAnimatedValue(kAnimValueTime, nullptr, 0)) {
        KeyframedValue<float>* const time = AddControlValue(kAnimValueTime, eValueKind_Time);
        time->mMinVal = 0.0f;
        time->mMaxVal = mResLength;
    }
    if (!mControlAnimation.FindAnimatedValue(kAnimValueContribution, nullptr, 0)) {
        KeyframedValue<float>* const contribution =
            AddControlValue(kAnimValueContribution, eValueKind_Contribution);
        contribution->mMinVal = 0.0f;
        contribution->mMaxVal = 1.0f;
    }
}

// The callback form: the resource comes in the user data, and the object argument is ignored.
int ChoreResource::EnsureControlValues(void*, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    if (userData)
        static_cast<ChoreResource*>(userData)->EnsureControlValues();
    return 1;
}

AnimationValueInterfaceBase* ChoreResource::FindControlValue(const Symbol& name) const {
    return mControlAnimation.FindAnimatedValue(name, nullptr, 0);
}

// Exact match by pointer: a derived type does not count, and the value must not be null.
bool ChoreResource::IsOfClass(const AnimationValueInterfaceBase* value, const MetaClassDescription* type) {
    return value->GetMetaClassDescription() == type;
}

int DefaultMetaOperation_GetLength(void*, MetaClassDescription*, MetaMemberDescription*, void* length) {
    if (length)
        *static_cast<float*>(length) = 0.0f;
    return 0;
}
