// AnimOrChore: naming, locking and copying the animation-or-chore value.
#include "anim/AnimOrChore.h"

#include "foundation/String.h"
#include "object/MetaClassDescription.h"
#include "object/MetaOperation.h"

namespace {
constexpr const char* kChoreExtension = "chore";
} // namespace

MetaClassDescription* anim_or_chore::AnimationType() {
    return MetaClassDescription::FindByName("Animation");
}

MetaClassDescription* anim_or_chore::ChoreType() {
    return MetaClassDescription::FindByName("Chore");
}

// The copied flag alone holds no lock, so the copy adds one to each record itself; its destructor
// later takes away exactly that one.
AnimOrChore::AnimOrChore(const AnimOrChore& other)
    : mhAnim(other.mhAnim), mhChore(other.mhChore), mbLocked(other.mbLocked) {
    if (mbLocked)
        LockHalves(1);
}

AnimOrChore& AnimOrChore::operator=(const AnimOrChore& other) {
    if (this == &other)
        return *this;
    // The new records are locked before the old ones are let go: a record both values name never falls
    // to no lock on the way.
    if (other.mbLocked)
        other.LockHalves(1);
    // mbLocked and the handles still describe the old value here, so the lock comes off the old
    // records. If both values are locked on one record, its count goes 2, 3, 2.
    if (mbLocked)
        LockHalves(-1);
    mhAnim = other.mhAnim;
    mhChore = other.mhChore;
    mbLocked = other.mbLocked;
    return *this;
}

AnimOrChore::~AnimOrChore() {
    Unlock();
}

// Changes only the records' counts and neither reads nor sets mbLocked, so each caller must keep
// the flag in step.
void AnimOrChore::LockHalves(int delta) const {
    HandleBase::ModifyLockCount(mhAnim.GetHandleObjectInfo(), delta);
    HandleBase::ModifyLockCount(mhChore.GetHandleObjectInfo(), delta);
}

void AnimOrChore::Lock() {
    if (mbLocked)
        return;
    mbLocked = true;
    LockHalves(1);
}

void AnimOrChore::Unlock() {
    if (!mbLocked)
        return;
    mbLocked = false;
    LockHalves(-1);
}

// The unlock must come before the handles change, because LockHalves works on whichever records
// they name at that moment. The flag is saved first since Unlock clears it.
void AnimOrChore::Replace(const HandleBase& animation, const HandleBase& chore) {
    const bool locked = mbLocked;
    Unlock();
    static_cast<HandleBase&>(mhAnim) = animation;
    static_cast<HandleBase&>(mhChore) = chore;
    if (locked)
        Lock();
}

// "walk.CHORE" binds the chore half, while "walk.anm" or a name with no extension binds the
// animation half.
void AnimOrChore::SetName(const String& name) {
    HandleBase animation;
    HandleBase chore;
    if (!name.empty()) {
        if (name.GetExtension().EqualsIgnoreCase(kChoreExtension))
            chore.SetObjectByName(name, anim_or_chore::ChoreType());
        else
            animation.SetObjectByName(name, anim_or_chore::AnimationType());
    }
    Replace(animation, chore);
}

void AnimOrChore::SetAnimation(const Handle<Animation>& animation) {
    Replace(animation, HandleBase());
}

void AnimOrChore::SetChore(const Handle<Chore>& chore) {
    Replace(HandleBase(), chore);
}

// Unlike Replace, this leaves the value unlocked, so a later SetName does not lock what it binds.
void AnimOrChore::Clear() {
    Unlock();
    mhAnim.Clear();
    mhChore.Clear();
}

void* AnimOrChore::GetObject(MetaClassDescription** type) const {
    for (const HandleBase* half :
         {static_cast<const HandleBase*>(&mhAnim), static_cast<const HandleBase*>(&mhChore)})
        if (void* const object = half->GetObject()) {
            if (type)
                *type = half->GetTypeDescription();
            return object;
        }
    if (type)
        *type = nullptr;
    return nullptr;
}

float AnimOrChore::GetLength() const {
    MetaClassDescription* type = nullptr;
    void* const object = GetObject(&type);
    float length = 0.0f;
    // A failed operation may have left something in length, so it is reset to 0.
    if (object && type && RunMetaOperation(object, type, nullptr, eMetaOp_GetLength, &length) == eMetaOp_Fail)
        length = 0.0f;
    return length;
}

// Goes by the stored name, not by what loads: an animation that does not resolve still gives its
// name here, while GetObject moves on to the chore.
String AnimOrChore::GetName() const {
    const String& animation = mhAnim.GetObjectName();
    return animation.empty() ? mhChore.GetObjectName() : animation;
}

bool AnimOrChore::operator==(const AnimOrChore& other) const {
    return GetName() == other.GetName();
}
