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

// The sets one walk has stepped into. A set that a walk reaches again along another path was searched
// already (a shared ancestor): stepping in once keeps a walk over a diamond-shaped graph to the number of
// its sets, where following every path would double the work with each level.
class PropertySet::WalkVisits {
public:
    WalkVisits() = default;
    WalkVisits(const WalkVisits&) = delete;
    WalkVisits& operator=(const WalkVisits&) = delete;
    ~WalkVisits();
    bool Contains(const PropertySet* set) const;
    void Add(const PropertySet* set);

private:
    // Most walks meet a handful of sets: those need no allocation.
    static constexpr int kInline = 16;
    const PropertySet* mInline[kInline];
    int mInlineCount = 0;
    Set<const PropertySet*>* mpMore = nullptr;
};

// One set on the path of a walk over parents (or children). A walk steps into a set only when it has
// not stepped into it yet (on its path that would be a cycle in the parent graph) and the path is not
// too deep.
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
        mpVisits->Add(set);
    }
    WalkStep(const WalkStep& path, Fresh);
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
// guard's address only while the guard lives (its destructor takes it back).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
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
#pragma GCC diagnostic pop
