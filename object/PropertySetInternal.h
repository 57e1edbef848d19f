// What the property-set units share: the guarded walk over parents and children, the console channel
// and the typed pools.
#pragma once
#include "object/PropertySet.h"

class SizeClassPool;

namespace property_set {

constexpr const char* kChannel = "PropertySet";

// The pool of a typed table row, looked up once.
SizeClassPool* Pool(const char* name);
void* PoolAlloc(const char* pool, size_t bytes, const char* label) noexcept;
void PoolFree(const char* pool, void* p);
// The set a handle's record holds now, without loading it.
PropertySet* PresentSet(const HandleBase& handle);

} // namespace property_set

// What the steps of one walk share. A walk that stays small only keeps off the sets on its path; once it
// has taken many steps (sets shared by several paths, a diamond repeated level after level, where
// following every path doubles the work with each level) it also keeps the sets it steps into from then
// on and passes them when met again: they were searched already. So a walk's work grows with the number
// of sets it can reach, not with the number of paths to them.
class PropertySet::WalkVisits {
public:
    WalkVisits() = default;
    WalkVisits(const WalkVisits&) = delete;
    WalkVisits& operator=(const WalkVisits&) = delete;
    ~WalkVisits();
    void Enter(const PropertySet* set) {
        if (++mSteps > kStepsWithoutMemory)
            Remember(set);
    }
    bool Passed(const PropertySet* set) const { return mpEntered && Remembers(set); }

private:
    void Remember(const PropertySet* set);
    bool Remembers(const PropertySet* set) const;

    // Steps a walk takes before it keeps the sets it enters: more than any plain graph of parents needs.
    static constexpr int kStepsWithoutMemory = 64;
    int mSteps = 0;
    Set<const PropertySet*>* mpEntered = nullptr;
};

// One set on the path of a walk over parents (or children). A walk steps into a set only when the set
// is not on its path already (which would be a cycle in the parent graph), was not passed already (see
// WalkVisits) and the path is not too deep.
struct PropertySet::WalkStep {
    // A walk of its own below `path`'s set: it keeps off the sets on the path, but not off the sets that
    // other walks from the same path passed through.
    struct Fresh {};

    const PropertySet* mpSet;
    const WalkStep* mpPrevious;
    int mDepth;

    WalkStep(const PropertySet* set, const WalkStep* previous)
        : mpSet(set), mpPrevious(previous), mDepth(previous ? previous->mDepth + 1 : 0),
          mpVisits(previous ? previous->mpVisits : &mOwnVisits) {
        mpVisits->Enter(set);
    }
    WalkStep(const WalkStep& path, Fresh)
        : mpSet(path.mpSet), mpPrevious(path.mpPrevious), mDepth(path.mDepth), mpVisits(&mOwnVisits) {}
    WalkStep(const WalkStep&) = delete;
    WalkStep& operator=(const WalkStep&) = delete;
    // Whether a walk standing here may step into `next`.
    bool MayVisit(const PropertySet* next) const;

private:
    WalkVisits* mpVisits;  // shared by every step of one walk
    WalkVisits mOwnVisits; // the first step's
};

// A callback run on the stack of a set: the set's destructor marks every run it is inside of, so that
// a callback deleting the set ends the runs instead of leaving them on freed memory. The set holds the
// guard's address only while the guard lives (its destructor takes it back). g++ cannot see that and
// warns of a dangling pointer; clang has no such warning (nor knows its name).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
struct PropertySet::RunGuard {
    PropertySet* mpSet;
    RunGuard* mpOuter;
    bool mbDestroyed = false;

    explicit RunGuard(PropertySet* set) : mpSet(set), mpOuter(set->mpRunGuards) { set->mpRunGuards = this; }
    ~RunGuard() {
        if (!mbDestroyed)
            mpSet->mpRunGuards = mpOuter;
    }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
