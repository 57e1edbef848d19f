// Lines and line collections of exchange nodes, and their descriptions.
#include "dialog/DlgLine.h"

#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperationData.h"

namespace {

// Member-wise: the default compares raw bytes, which would make the equality depend on the layout.
int LineEquivalence(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    // The other line and the answer both travel in the MetaEquivalence behind ud, so without it
    // there is nowhere to put a result and the operation itself fails.
    auto* const e = static_cast<MetaEquivalence*>(ud);
    if (!e)
        return eMetaOp_Fail;
    const auto* const a = static_cast<const DlgLine*>(obj);
    const auto* const b = static_cast<const DlgLine*>(e->mpOther);
    // Null on either side, even on both, gives unequal, yet the operation still succeeds: the
    // verdict is in mbEqual, not in the return value. Lines with id 5 and proxy ids 7 and 7 are
    // equal; with 7 and 8 they are not.
    e->mbEqual = a && b && a->miUniqueID == b->miUniqueID && a->mLangResProxy.mID == b->mLangResProxy.mID;
    return eMetaOp_Succeed;
}

} // namespace

DlgLine* DlgLineCollection::FindLine(int32_t id) {
    // A find, not an index, so asking for an unknown id adds no empty line. The pointer leads into
    // the map and is dead once the line is erased, as by Clear().
    const auto hit = mLines.find(id);
    return hit == mLines.end() ? nullptr : &hit->second;
}

void DlgLineCollection::Clear() {
    mLines.clear();
    // Goes together with the erase: ids restart, so lines left in the map could share an id with
    // new ones.
    Reset();
}

template <> struct MetaTypeTable<DlgLine> {
    static constexpr const char* kName = "class DlgLine";
    // Sends comparisons to LineEquivalence, which does not read kMembers; a new member that should
    // count in equality has to be added there too.
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Equivalence, LineEquivalence}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgLine, UID::Owner>("Baseclass_UID::Owner"),
        MetaMember<&DlgLine::mLangResProxy>("mLangResProxy"),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgLine>() {
    return MetaClassDescriptionFromTable<DlgLine>();
}

template <> struct MetaTypeTable<DlgLineCollection> {
    static constexpr const char* kName = "class DlgLineCollection";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgLineCollection, UID::Generator>("Baseclass_UID::Generator"),
        MetaMember<&DlgLineCollection::mLines>("mLines"),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgLineCollection>() {
    return MetaClassDescriptionFromTable<DlgLineCollection>();
}
