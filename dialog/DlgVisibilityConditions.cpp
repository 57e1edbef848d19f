// Visibility data: the rule made on demand, copies and merges, and the stored form (the members, then the
// rule while its bit is set; an empty rule is written as none).
#include "dialog/DlgVisibilityConditions.h"

#include "dialog/DlgClassInfo.h"
#include "game/logic/GameLogic.h"
#include "game/logic/Rule.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperationData.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"

namespace {

// Rule flags of a visibility rule: it is not kept active by default (0x2) and it tests only (0x4).
constexpr uint32_t kRuleFlagActiveByDefault = 0x2;
// GetRule sets this bit and clears 0x2 on each rule it makes: flags of 0x3 would become 0x5.
constexpr uint32_t kRuleFlagVisibility = 0x4;

} // namespace

// Both stored forms share the hiding of an empty rule for their duration.
struct DlgVisibilityConditionsAccess {
    // Runs `members` (operation 20 or 15 over the members), then `rule` on the rule while the bit is set.
    template <class Members, class OnRule>
    static int Run(DlgVisibilityConditions& vis, bool writing, Members members, OnRule rule) {
        // The pointer and flags are kept because the hiding below changes the live object, and
        // both are put back once the form is written.
        Rule* const keptRule = vis.mpRule;
        const uint32_t keptFlags = vis.mFlags.mFlags;
        // GetRule sets the bit even when nobody fills the rule afterwards, so a set bit alone does
        // not mean there is something worth storing.
        const bool hide = writing && (keptFlags & DlgVisibilityConditions::kFlagHasRule) &&
                          (!keptRule || keptRule->IsEmpty());
        if (hide) {
            vis.mpRule = nullptr;
            // The bit must be cleared before the members run, since the flags are one of them: a
            // stored bit without a rule behind it would make a reader take the following bytes for
            // a rule.
            vis.mFlags.mFlags &= ~DlgVisibilityConditions::kFlagHasRule;
        }
        const int result = members();
        // On a read the flags now hold the stored value, so the bit tells whether a rule follows,
        // and GetRule makes one if none is held. On a write the rule exists here, as a missing one
        // was hidden above.
        if (vis.mFlags.mFlags & DlgVisibilityConditions::kFlagHasRule)
            rule(*vis.GetRule());
        else if (!writing)
            vis.DropRule(); // read without a rule: one held before goes
        // Only a write restores. After a read the flags and the rule are the new content and have
        // to stay.
        if (writing) {
            vis.mpRule = keptRule;
            vis.mFlags.mFlags = keptFlags;
        }
        return result;
    }
};

namespace {

int VisSerialize(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    MetaStream& s = *static_cast<MetaStream*>(ud);
    return DlgVisibilityConditionsAccess::Run(
        *static_cast<DlgVisibilityConditions*>(obj), s.IsWrite(),
        [&] { return DefaultMetaOperation_Serialize(obj, desc, member, ud); },
        [&](Rule& rule) {
            RunMetaOperation(&rule, GetMetaClassDescription<Rule>(), nullptr, eMetaOp_Serialize, ud);
        });
}

int VisCheckState(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* ud) {
    if (!obj)
        return eMetaOp_Fail;
    // Passing true for writing makes the check see the same form that VisSerialize writes, with an
    // empty rule left out, and leaves the object's own rule and flags as they were.
    return DlgVisibilityConditionsAccess::Run(
        *static_cast<DlgVisibilityConditions*>(obj), true,
        [&] { return DefaultMetaOperation_CheckState(obj, desc, member, ud); },
        [&](Rule& rule) {
            RunMetaOperation(&rule, GetMetaClassDescription<Rule>(), nullptr, eMetaOp_CheckState, ud);
        });
}

} // namespace

// Type ids start at 1 and bits at 0, so type 4 is bit 3 (0x8). The range test comes first and
// keeps the shift count from going negative for id 0.
bool DlgDownstreamVisibilityConditions::HasNodeType(int32_t typeID) const {
    return typeID >= 1 && typeID <= kDlgLastNodeTypeID && (mNodeTypeFlags.mFlags >> (typeID - 1)) & 1u;
}

// Ids outside the range are ignored and the other types' bits are kept: with flags 0x8, turning on
// type 1 gives 0x9.
void DlgDownstreamVisibilityConditions::SetNodeType(int32_t typeID, bool on) {
    if (typeID < 1 || typeID > kDlgLastNodeTypeID)
        return;
    const uint32_t bit = 1u << (typeID - 1);
    mNodeTypeFlags.mFlags = on ? (mNodeTypeFlags.mFlags | bit) : (mNodeTypeFlags.mFlags & ~bit);
}

DlgVisibilityConditions::DlgVisibilityConditions(const DlgVisibilityConditions& other)
    : WeakPointerID(other) {
    // CopyFrom drops the held rule first, so `mpRule` must already be null at this point.
    CopyFrom(other);
}

DlgVisibilityConditions& DlgVisibilityConditions::operator=(const DlgVisibilityConditions& other) {
    if (this != &other)
        CopyFrom(other);
    return *this;
}

DlgVisibilityConditions::~DlgVisibilityConditions() {
    delete mpRule;
}

// Asking for the rule also marks it as present, even if it stays empty. Use HasRule to look
// without making one. The object keeps ownership, and the pointer ends with DropRule, a copy into
// this object, or a merge that brings a rule.
Rule* DlgVisibilityConditions::GetRule() {
    if (!mpRule) {
        mpRule = new Rule;
        mpRule->SetTargetProps(GameLogic::GetPropsHandle());
        mpRule->mFlags.mFlags = (mpRule->mFlags.mFlags & ~kRuleFlagActiveByDefault) | kRuleFlagVisibility;
    }
    mFlags.mFlags |= kFlagHasRule;
    return mpRule;
}

// With `nonEmpty` false the bit alone decides; with true there must also be a rule with content,
// which is the same test that decides whether a rule gets stored.
bool DlgVisibilityConditions::HasRule(bool nonEmpty) const {
    if (!(mFlags.mFlags & kFlagHasRule))
        return false;
    return !nonEmpty || (mpRule && !mpRule->IsEmpty());
}

void DlgVisibilityConditions::DropRule() {
    delete mpRule;
    mpRule = nullptr;
    mFlags.mFlags &= ~kFlagHasRule;
}

// The copy gets its own rule and never shares the pointer, as both destructors delete theirs.
// `other` must be a different object, since its rule would be deleted by the first step.
void DlgVisibilityConditions::CopyFrom(const DlgVisibilityConditions& other) {
    DropRule();
    if (other.mFlags.mFlags & kFlagHasRule) {
        Rule* const own = GetRule();
        // A source with the bit set but no rule gives a new, empty one here.
        if (other.mpRule)
            own->Assign(*other.mpRule);
    }
    mFlags = other.mFlags;
    mbDiesOff = other.mbDiesOff;
    mDownstreamVisCond = other.mDownstreamVisCond;
    mScriptVisCond = other.mScriptVisCond;
}

// What `other` leaves unset changes nothing here. A rule with content replaces this one whole
// instead of being combined with it, `mbDiesOff` can only be turned on, and a script replaces the
// old one only when it is not empty.
void DlgVisibilityConditions::MergeFrom(const DlgVisibilityConditions& other) {
    if (other.HasRule(true)) {
        DropRule();
        GetRule()->Assign(*other.mpRule);
    }
    if (other.mbDiesOff)
        mbDiesOff = true;
    if (!other.mScriptVisCond.empty())
        mScriptVisCond = other.mScriptVisCond;
    mDownstreamVisCond.Merge(other.mDownstreamVisCond);
}

template <> struct MetaTypeTable<DlgDownstreamVisibilityConditions> {
    static constexpr const char* kName = "struct DlgDownstreamVisibilityConditions";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&DlgDownstreamVisibilityConditions::mNodeTypeFlags>("mNodeTypeFlags"),
        MetaMember<&DlgDownstreamVisibilityConditions::mMaxNumNodeEvals>("mMaxNumNodeEvals"),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgDownstreamVisibilityConditions>() {
    return MetaClassDescriptionFromTable<DlgDownstreamVisibilityConditions>();
}

template <> struct MetaTypeTable<DlgVisibilityConditions> {
    static constexpr const char* kName = "class DlgVisibilityConditions";
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, VisSerialize},
                                                         {eMetaOp_CheckState, VisCheckState},
                                                         {kMetaOpMarker4, MetaOperationAnswerDone}};
    // The rule is not listed, because Run handles it after these members. `mFlags` has to stay in
    // the list, as its bit tells a reader whether a rule follows.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&DlgVisibilityConditions::mbDiesOff>("mbDiesOff"),
        MetaMember<&DlgVisibilityConditions::mFlags>("mFlags"),
        MetaMember<&DlgVisibilityConditions::mDownstreamVisCond>("mDownstreamVisCond"),
        MetaMember<&DlgVisibilityConditions::mScriptVisCond>("mScriptVisCond"),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgVisibilityConditions>() {
    return MetaClassDescriptionFromTable<DlgVisibilityConditions>();
}

template <> struct MetaTypeTable<DlgVisibilityConditionsOwner> {
    static constexpr const char* kName = "class DlgVisibilityConditionsOwner";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&DlgVisibilityConditionsOwner::mVisCond>("mVisCond")};
};
template <> MetaClassDescription* GetMetaClassDescription<DlgVisibilityConditionsOwner>() {
    return MetaClassDescriptionFromTable<DlgVisibilityConditionsOwner>();
}
