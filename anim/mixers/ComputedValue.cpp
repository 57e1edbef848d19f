// What a property takes of a computed value, per value type, and the pools computed values live in.
#include "anim/mixers/ComputedValue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "anim/AnimOrChore.h"
#include "anim/values/DiscreteValueTypes.h"
#include "foundation/SizeClassPool.h"
#include "foundation/String.h"
#include "object/Handle.h"

namespace {

// Applying a record moves a property from its present value toward the mixed one by the record's
// contribution times the caller's factor. Numeric types move in proportion, rotations by Slerp,
// and types with nothing in between switch whole at a threshold; phoneme keys are left alone and
// handles are copied whatever the weight. Storage for records comes from the pool that fits their
// size, so freeing one needs the same byte count that allocated it.
constexpr const char* kComputedValuePoolTag = "ComputedValueDerived";
// A bool, a String or an AnimOrChore changes only when the weight reaches this.
constexpr float kSwitchWeight = 0.5f;

float Toward(float destination, float value, float weight) {
    return destination + (value - destination) * weight;
}

} // namespace

void* computed_value::Allocate(std::size_t bytes) noexcept {
    SizeClassPool* const pool = SizeClassPool::FindForSize(static_cast<int>(bytes));
    return pool ? pool->Alloc(static_cast<int>(bytes), kComputedValuePoolTag) : nullptr;
}

void computed_value::Free(void* p, std::size_t bytes) noexcept {
    // The pool is looked up again from the size; a different count could pick another pool than
    // the one the block came from.
    if (p)
        SizeClassPool::FindForSize(static_cast<int>(bytes))->Free(p);
}

// The larger part speaks for the whole record, so a transform that only rotates, with 0 and 0.6,
// still counts as 0.6.
float GetRecordContribution(const ComputedValue<Transform>& record) {
    return std::max(record.mTranslationContribution, record.mRotationContribution);
}

void ApplyComputedValue(float& destination, const ComputedValue<float>& record, float factor) {
    destination = Toward(destination, record.mValue, record.mContribution * factor);
}

int32_t computed_value::StepInt(int32_t from, float step) {
    const double whole = std::trunc(double(step));
    // A NaN would fail both range tests below and reach the integer cast, which is undefined for
    // it, so the value stays put.
    if (std::isnan(whole))
        return from;
    // A double holds every int32_t exactly, so the sum can pass the range and be clamped before
    // the cast. From 10, a step of -3.7 truncates to -3 and gives 7; an infinite step ends at a
    // limit.
    const double moved = double(from) + whole;
    return moved >= double(std::numeric_limits<int32_t>::max())   ? std::numeric_limits<int32_t>::max()
           : moved <= double(std::numeric_limits<int32_t>::min()) ? std::numeric_limits<int32_t>::min()
                                                                  : int32_t(moved);
}

// The step toward the value is truncated toward zero; a step past what an int holds stops at its end.
void ApplyComputedValue(int& destination, const ComputedValue<int>& record, float factor) {
    const float weight = record.mContribution * factor;
    // The difference is taken in 64 bits because two ints can lie further apart than an int holds,
    // as -2000000000 and 2000000000 do. From 0 toward 10 at weight 0.25 the step 2.5 becomes 2; a
    // step smaller than one leaves the destination unchanged.
    destination =
        computed_value::StepInt(destination, weight * float(int64_t(record.mValue) - int64_t(destination)));
}

void ApplyComputedValue(bool& destination, const ComputedValue<bool>& record, float factor) {
    // The threshold itself switches: 0.8 times 0.6 is 0.48 and keeps the old value, while 0.5
    // takes the new one.
    if (record.mContribution * factor >= kSwitchWeight)
        destination = record.mValue;
}

void ApplyComputedValue(Vector3& destination, const ComputedValue<Vector3>& record, float factor) {
    const float weight = record.mContribution * factor;
    destination.x = Toward(destination.x, record.mValue.x, weight);
    destination.y = Toward(destination.y, record.mValue.y, weight);
    destination.z = Toward(destination.z, record.mValue.z, weight);
}

// Angles move as plain numbers: no wrapping.
void ApplyComputedValue(Polar& destination, const ComputedValue<Polar>& record, float factor) {
    const float weight = record.mContribution * factor;
    // Halfway from an angle of 6.0 to 0.2 is 3.1, the plain midpoint, even where the way round
    // would be shorter.
    destination.mR = Toward(destination.mR, record.mValue.mR, weight);
    destination.mTheta = Toward(destination.mTheta, record.mValue.mTheta, weight);
    destination.mPhi = Toward(destination.mPhi, record.mValue.mPhi, weight);
}

void ApplyComputedValue(Color& destination, const ComputedValue<Color>& record, float factor) {
    const float weight = record.mContribution * factor;
    destination.r = Toward(destination.r, record.mValue.r, weight);
    destination.g = Toward(destination.g, record.mValue.g, weight);
    destination.b = Toward(destination.b, record.mValue.b, weight);
    // Alpha moves with the same weight as the colour channels, and no channel is clamped.
    destination.a = Toward(destination.a, record.mValue.a, weight);
}

void ApplyComputedValue(Quaternion& destination, const ComputedValue<Quaternion>& record, float factor) {
    // The destination is both the start and the output, so Slerp must cope with the two being the
    // same object.
    Slerp(destination, destination, record.mValue, record.mContribution * factor);
}

void ApplyComputedValue(Transform& destination, const ComputedValue<Transform>& record, float factor) {
    // Translation and rotation carry separate contributions, so a record with 1 and 0 replaces the
    // position and gives the rotation a weight of zero.
    const float translationWeight = record.mTranslationContribution * factor;
    destination.mTrans.x = Toward(destination.mTrans.x, record.mValue.mTrans.x, translationWeight);
    destination.mTrans.y = Toward(destination.mTrans.y, record.mValue.mTrans.y, translationWeight);
    destination.mTrans.z = Toward(destination.mTrans.z, record.mValue.mTrans.z, translationWeight);
    Slerp(destination.mRot, destination.mRot, record.mValue.mRot, record.mRotationContribution * factor);
}

void ApplyComputedValue(String& destination, const ComputedValue<String>& record, float factor) {
    if (record.mContribution * factor >= kSwitchWeight)
        destination = record.mValue;
}

void ApplyComputedValue(ScriptEnum& destination, const ComputedValue<ScriptEnum>& record, float factor) {
    // Enum values have no midpoint, so they follow the same switch rule as strings.
    if (record.mContribution * factor >= kSwitchWeight)
        destination = record.mValue;
}

void ApplyComputedValue(AnimOrChore& destination, const ComputedValue<AnimOrChore>& record, float factor) {
    if (record.mContribution * factor >= kSwitchWeight)
        destination = record.mValue;
}

// The empty overload lets code written for any value type make the same call; the destination
// keeps its key.
void ApplyComputedValue(PhonemeKey&, const ComputedValue<PhonemeKey>&, float) {}

// Neither the contribution nor the factor is read, so even a record with contribution 0 replaces
// the handle; a caller that wants the old one kept must not make the call.
void ApplyComputedValue(HandleBase& destination, const ComputedValue<HandleBase>& record, float) {
    destination = record.mValue;
}
