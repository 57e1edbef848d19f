// The type descriptions of the navigation modules' node objects: the selectable (made in its own pool),
// the trigger and the rollover.
#include <new>

#include "foundation/BoundingBox.h"
#include "foundation/String.h"
#include "object/MetaClassTable.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaObjectFunctions.h"
#include "scene/nav/Rollover.h"
#include "scene/nav/Selectable.h"
#include "scene/nav/Trigger.h"

namespace {

// A selectable's storage comes from the "Selectable" pool whichever way it is made.
void* NewSelectable() {
    return new Selectable;
}
// Takes only what NewSelectable returned; an object built in place by ConstructSelectable or
// CopySelectable ends with DestroySelectable instead.
void DeleteSelectable(void* p) {
    delete static_cast<Selectable*>(p);
}
// Builds in storage the caller supplies, which must be large enough and aligned for a Selectable.
// The global placement form keeps the class's own allocation out of it.
void ConstructSelectable(void* p) {
    if (p)
        ::new (p) Selectable();
}
// Copies into raw storage, not over a live Selectable: an object already at p would be overwritten
// without its destructor running. If p or s is null, p is left unconstructed.
void CopySelectable(void* p, const void* s) {
    if (p && s)
        ::new (p) Selectable(*static_cast<const Selectable*>(s));
}
// Runs the destructor only; the memory stays with whoever supplied it.
void DestroySelectable(void* p) {
    if (p)
        static_cast<Selectable*>(p)->~Selectable();
}

// Filled by position, in the same order as the NavCam table.
constexpr MetaObjectFunctionTable kSelectableFunctions{NewSelectable,  DeleteSelectable,  ConstructSelectable,
                                                       CopySelectable, DestroySelectable, nullptr};

} // namespace

// Only the three listed fields are described; a field added to Selectable stays out of the
// description until it gets an entry.
template <> struct MetaTypeTable<Selectable> {
    static constexpr const char* kName = "Selectable";
    static constexpr const MetaObjectFunctionTable* kFunctions = &kSelectableFunctions;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Selectable::mbGameSelectable>("mbGameSelectable"),
        MetaMember<&Selectable::mSelectionOrder>("mSelectionOrder"),
        MetaMember<&Selectable::mBoundingBox>("mBoundingBox"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<Selectable>() {
    return MetaClassDescriptionFromTable<Selectable>();
}

// Has no kFunctions, unlike Selectable, so the table names no functions of its own for making or
// ending a Trigger.
template <> struct MetaTypeTable<Trigger> {
    static constexpr const char* kName = "Trigger";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Trigger::mEnteredCallback>("mEnteredCallback"),
        MetaMember<&Trigger::mExitedCallback>("mExitedCallback"),
        MetaMember<&Trigger::mTargetName>("mTargetName"),
        MetaMember<&Trigger::mbEnabled>("mbEnabled"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<Trigger>() {
    return MetaClassDescriptionFromTable<Trigger>();
}

// A name alone is enough for a table: kFunctions and kMembers are both optional, and Rollover
// describes no fields.
template <> struct MetaTypeTable<Rollover> { static constexpr const char* kName = "Rollover"; };

template <> MetaClassDescription* GetMetaClassDescription<Rollover>() {
    return MetaClassDescriptionFromTable<Rollover>();
}
