// AnimOrChore: a value that names an animation or a chore (two handles and a lock state), as properties,
// phoneme tables, idles and the navigation camera hold what they play.
#pragma once
#include "object/Handle.h"

class Animation;
class Chore;
class String;

// At most one half is set by the naming operations. While mbLocked is set the value holds one lock on
// the record of each half, so the resources stay loaded; every locked value holds its own lock (a copy of
// a locked value locks once more, and each unlocks once when it goes). The halves bind names with the
// resource types "Animation" and "Chore" found by name (by the name's extension while a type is not
// described).
class AnimOrChore {
public:
    AnimOrChore() = default;
    AnimOrChore(const AnimOrChore& other);
    AnimOrChore& operator=(const AnimOrChore& other);
    ~AnimOrChore();

    // Empties both halves, then binds the chore half when the name's extension is "chore" (any case),
    // else the animation half; an empty name leaves both empty. A locked value moves its lock along.
    void SetName(const String& name);
    // One half takes the handle, the other is emptied; a locked value moves its lock along.
    void SetAnimation(const Handle<Animation>& animation);
    void SetChore(const Handle<Chore>& chore);
    // Unlocks a locked value, then empties both halves.
    void Clear();
    // The animation's name, else the chore's; empty when neither is set.
    String GetName() const;
    // Whether neither half resolves to an object (loading on demand); IsValid is the opposite.
    bool IsEmpty() const { return GetObject() == nullptr; }
    bool IsValid() const { return !IsEmpty(); }
    // The animation when its half resolves (loaded on demand, its record stamped as used), else the chore
    // the same way, else null; `type` (when given) receives the object's description.
    void* GetObject(MetaClassDescription** type = nullptr) const;
    // The length of the animation when it resolves, else the chore's (each type's operation 11); 0 when
    // neither resolves.
    float GetLength() const;
    // Both halves' records locked (once; a second Lock does nothing) or unlocked.
    void Lock();
    void Unlock();
    bool IsLocked() const { return mbLocked; }
    // Equal names (GetName), the lock state aside.
    bool operator==(const AnimOrChore& other) const;

    Handle<Animation> mhAnim;
    Handle<Chore> mhChore;

private:
    void LockHalves(int delta) const;
    // Replaces both halves, keeping the lock state.
    void Replace(const HandleBase& animation, const HandleBase& chore);

    bool mbLocked = false;
};

namespace anim_or_chore {
// The resource types the halves bind names with, found by name; null while a type is not described.
MetaClassDescription* AnimationType();
MetaClassDescription* ChoreType();
} // namespace anim_or_chore

// "class AnimOrChore": flag 0x4, the members "mhAnim" and "mhChore", operations 6 (from a String, another
// AnimOrChore, or an animation or chore handle), 9, 10 (SetName), 13 and 54 (handed to both halves) and 23
// (GetName).
template <> MetaClassDescription* GetMetaClassDescription<AnimOrChore>();
