// DlgNodeCriteria: a filter that passes or fails a node by its kind's type id and class flags.
#pragma once
#include <cstdint>

#include "foundation/Set.h"
#include "object/MetaCoreTypes.h"

class DlgNode;

class DlgNodeCriteria {
public:
    struct EnumTestT {
        enum : int32_t { eRequired = 1, eForbidden = 2 };
        int32_t mVal = eRequired;
    };
    struct EnumThresholdT {
        enum : int32_t { eAny = 1, eAll = 2 };
        int32_t mVal = eAny;
    };
    struct EnumDefaultResultT {
        enum : int32_t { eDefaultToPass = 1, eDefaultToNotPass = 2, eDefaultToNotPassUnlessTransparent = 3 };
        int32_t mVal = eDefaultToNotPass;
    };

    // Class ids: every node kind.
    static constexpr int32_t kAllKinds = 20;

    // Null fails. The class-id and class-flag criteria each count when in use (ids listed, flags not 0);
    // the test type, default result and criteria threshold decide from how many passed.
    bool Test(DlgNode* node) const;
    void AddClassID(int32_t typeID) { mClassIDs.insert(typeID); }
    void ClearClassCriteria();
    // Empties the set, then adds the type id of each registered kind whose prototype passes.
    void CollectPassingKinds(Set<int32_t>& out) const;

    EnumTestT mTestType;
    EnumThresholdT mFlagsThreshold;
    EnumThresholdT mCriteriaThreshold;
    EnumDefaultResultT mDefaultResult;
    Flags mClassFlags;
    Set<int32_t> mClassIDs;
};

// The look-aheads' usual filter: eRequired, eAny flags, eAny criteria, the given default result
// (EnumDefaultResultT), no class ids or flags yet.
DlgNodeCriteria DlgRequiredAnyCriteria(int32_t defaultResult);

// "class DlgNodeCriteria": "mTestType", "mFlagsThreshold", "mCriteriaThreshold", "mDefaultResult",
// "mClassFlags", "mClassIDs"; the three enumerations with their value names.
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeCriteria>();
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeCriteria::EnumTestT>();
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeCriteria::EnumThresholdT>();
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeCriteria::EnumDefaultResultT>();
