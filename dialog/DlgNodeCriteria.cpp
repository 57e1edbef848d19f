// The node criteria test and its stored form.
#include "dialog/DlgNodeCriteria.h"

#include "dialog/DlgClassInfo.h"
#include "dialog/DlgNode.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaEnumOperations.h"
#include "object/MetaIntrinsics.h"

namespace {

// Decides whether a node passes a filter made of two optional criteria, a list of type ids and a
// mask of class flags. Test first counts how many criteria are in use and how many of them passed,
// then lets the test type, default result and threshold turn the two counts into an answer.
// CollectPassingKinds runs the same test over the prototypes of the registered kinds. The tables
// at the end describe the filter and its enumerations for the stored form, so their names and
// values belong to that form.
constexpr int32_t kJumpTypeID = 7;

constexpr MetaValueEntry kTestTypes[] = {{"eRequired", 1}, {"eForbidden", 2}};
constexpr MetaValueEntry kThresholds[] = {{"eAny", 1}, {"eAll", 2}};
constexpr MetaValueEntry kDefaultResults[] = {
    {"eDefaultToPass", 1}, {"eDefaultToNotPass", 2}, {"eDefaultToNotPassUnlessTransparent", 3}};

using Criteria = DlgNodeCriteria;

} // namespace

// Until the caller adds an id or flag, neither criterion is in use and the default result alone
// decides: with eDefaultToNotPass (2) the filter fails every node, with eDefaultToPass (1) it
// passes every node.
DlgNodeCriteria DlgRequiredAnyCriteria(int32_t defaultResult) {
    DlgNodeCriteria criteria;
    criteria.mTestType.mVal = DlgNodeCriteria::EnumTestT::eRequired;
    criteria.mFlagsThreshold.mVal = DlgNodeCriteria::EnumThresholdT::eAny;
    criteria.mCriteriaThreshold.mVal = DlgNodeCriteria::EnumThresholdT::eAny;
    criteria.mDefaultResult.mVal = defaultResult;
    return criteria;
}

bool DlgNodeCriteria::Test(DlgNode* node) const {
    if (!node)
        return false;
    // Both counts run from 0 to 2, and passed never exceeds inUse. An unused criterion raises
    // neither, so it cannot count as a failure.
    int inUse = 0;
    int passed = 0;
    const int32_t typeID = node->GetTypeID();
    const uint32_t flags = node->GetClassFlags();
    if (!mClassIDs.empty()) {
        ++inUse;
        // The conditional applies to the whole || expression, so a list holding both the node's id
        // and kAllKinds still adds just 1.
        passed += mClassIDs.count(typeID) || mClassIDs.count(kAllKinds) ? 1 : 0;
    }
    if (mClassFlags.mFlags != 0) {
        ++inUse;
        const uint32_t wanted = mClassFlags.mFlags;
        // With wanted 0x5 and a node whose flags are 0x4, eAny passes and eAll does not. A
        // threshold of any other value leaves the criterion in use but not passed.
        if (mFlagsThreshold.mVal == EnumThresholdT::eAny)
            passed += (flags & wanted) != 0 ? 1 : 0;
        else if (mFlagsThreshold.mVal == EnumThresholdT::eAll)
            passed += (flags & wanted) == wanted ? 1 : 0;
    }
    // This threshold combines the two criteria, while mFlagsThreshold above combines the bits
    // inside one of them.
    const int32_t threshold = mCriteriaThreshold.mVal;
    const bool any = threshold == EnumThresholdT::eAny;
    const bool all = threshold == EnumThresholdT::eAll;
    if (mTestType.mVal == EnumTestT::eRequired) {
        switch (mDefaultResult.mVal) {
        case EnumDefaultResultT::eDefaultToPass:
            // No criterion in use means a pass here. With 2 in use and 1 passed, eAny passes and
            // eAll fails.
            if (any)
                return !(inUse >= 1 && passed == 0);
            if (all)
                return !(inUse >= 1 && passed < inUse);
            return true;
        case EnumDefaultResultT::eDefaultToNotPassUnlessTransparent:
            if (typeID == kJumpTypeID && node->GetChoiceTransparency() != 0)
                return false;
            [[fallthrough]];
        case EnumDefaultResultT::eDefaultToNotPass:
            // Here at least one criterion must be in use. The eAll branch has to check that
            // itself, since with nothing in use 0 == 0 would otherwise pass the node.
            if (any)
                return passed >= 1;
            if (all)
                return inUse >= 1 && passed == inUse;
            return false;
        default:
            return false;
        }
    }
    if (mTestType.mVal == EnumTestT::eForbidden) {
        switch (mDefaultResult.mVal) {
        case EnumDefaultResultT::eDefaultToPass:
            // Forbidden turns the match round: with 2 in use and 1 passed, eAny fails the node and
            // eAll still passes it, because only a full match is forbidden.
            if (any)
                return passed == 0;
            if (all)
                return !(inUse >= 1 && passed == inUse);
            return true;
        case EnumDefaultResultT::eDefaultToNotPass:
            // The inUse check keeps an empty filter from passing, as passed == 0 also holds when
            // nothing was tested.
            if (any)
                return inUse >= 1 && passed == 0;
            if (all)
                return inUse >= 1 && passed < inUse;
            return false;
        default:
            // eDefaultToNotPassUnlessTransparent has no forbidden rule: no caller combines them, and the
            // test fails as written.
            return false;
        }
    }
    return false;
}

// Leaves the test type, thresholds and default result alone, so a filter can be refilled with
// other ids or flags and keep its rules.
void DlgNodeCriteria::ClearClassCriteria() {
    mClassFlags.mFlags = 0;
    mClassIDs.clear();
}

void DlgNodeCriteria::CollectPassingKinds(Set<int32_t>& out) const {
    out.clear();
    // The prototype stands for its whole kind, so the outcome reflects the prototype's state and
    // not that of any node in a dialog. Null list entries are skipped.
    for (const Ptr<DlgNodeClassInfo>& info : GetDlgNodeClassInfoList())
        if (info && Test(info->mpPrototype))
            out.insert(info->mTypeID);
}

// The wrapper table supplies everything but the name, which each of the three enumeration tables
// adds for itself.
template <>
struct MetaTypeTable<Criteria::EnumTestT> : MetaEnumWrapperTable<Criteria::EnumTestT, kTestTypes> {
    static constexpr const char* kName = "struct DlgNodeCriteria::EnumTestT";
};
template <>
struct MetaTypeTable<Criteria::EnumThresholdT> : MetaEnumWrapperTable<Criteria::EnumThresholdT, kThresholds> {
    static constexpr const char* kName = "struct DlgNodeCriteria::EnumThresholdT";
};
template <>
struct MetaTypeTable<Criteria::EnumDefaultResultT>
    : MetaEnumWrapperTable<Criteria::EnumDefaultResultT, kDefaultResults> {
    static constexpr const char* kName = "struct DlgNodeCriteria::EnumDefaultResultT";
};
template <> MetaClassDescription* GetMetaClassDescription<Criteria::EnumTestT>() {
    return MetaClassDescriptionFromTable<Criteria::EnumTestT>();
}
template <> MetaClassDescription* GetMetaClassDescription<Criteria::EnumThresholdT>() {
    return MetaClassDescriptionFromTable<Criteria::EnumThresholdT>();
}
template <> MetaClassDescription* GetMetaClassDescription<Criteria::EnumDefaultResultT>() {
    return MetaClassDescriptionFromTable<Criteria::EnumDefaultResultT>();
}

template <> struct MetaTypeTable<DlgNodeCriteria> {
    static constexpr const char* kName = "class DlgNodeCriteria";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Criteria::mTestType>("mTestType"),
        MetaMember<&Criteria::mFlagsThreshold>("mFlagsThreshold"),
        MetaMember<&Criteria::mCriteriaThreshold>("mCriteriaThreshold"),
        MetaMember<&Criteria::mDefaultResult>("mDefaultResult"),
        MetaMember<&Criteria::mClassFlags>("mClassFlags"),
        MetaMember<&Criteria::mClassIDs>("mClassIDs"),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeCriteria>() {
    return MetaClassDescriptionFromTable<DlgNodeCriteria>();
}
