// Collecting typed sub-objects (operation 28): the request record and the default member walk.
#include <cstring>
#include <new>

#include "foundation/GlobalHeap.h"
#include "object/MetaClassDescription.h"
#include "object/MetaOperationData.h"

// Gathers pointers to objects of a wanted type into a growing array while walking an object's
// members. The walk passes one request down as user data and appends matches to it. Without memory
// for the array header, Append answers false and Destroy does nothing.
CollectTypedArray::CollectTypedArray(MetaClassDescription* wanted) : mpWanted(wanted) {
    void* p = GlobalHeap::Alloc(sizeof(Items), alignof(Items));
    mpArray = p ? new (p) Items() : nullptr;
}

bool CollectTypedArray::Append(void* obj) {
    if (!mpArray)
        return false;
    Items& a = *mpArray;
    if (a.mCount == a.mCapacity) {
        // Capacity goes 0, 8, 16, 32. The old block is released only after the copy, so a failed
        // allocation leaves the collected pointers intact.
        const int32_t grown = a.mCapacity < 8 ? 8 : a.mCapacity * 2;
        void* p = GlobalHeap::Alloc(uint32_t(grown * sizeof(void*)), alignof(void*));
        if (!p)
            return false;
        if (a.mCount)
            std::memcpy(p, a.mpItems, a.mCount * sizeof(void*));
        if (a.mpItems)
            GlobalHeap::Free(a.mpItems);
        a.mpItems = static_cast<void**>(p);
        a.mCapacity = grown;
    }
    a.mpItems[a.mCount++] = obj;
    return true;
}

void CollectTypedArray::Destroy() {
    if (!mpArray)
        return;
    if (mpArray->mpItems)
        GlobalHeap::Free(mpArray->mpItems);
    GlobalHeap::Free(mpArray);
    mpArray = nullptr;
}

int DefaultMetaOperation_CollectTyped(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                                      void* userData) {
    auto* req = static_cast<CollectTypedArray*>(userData);
    if (!obj || !desc || !req)
        return eMetaOp_Fail;
    if (desc == req->mpWanted) {
        req->Append(obj);
        return eMetaOp_Succeed;
    }
    if ((req->mFlags & CollectTypedArray::eCollectDerived) && desc->IsDerivedFrom(req->mpWanted)) {
        // Stores the address of the wanted base inside the object, which can differ from obj.
        req->Append(desc->FindBaseSubobject(obj, req->mpWanted));
        return eMetaOp_Succeed;
    }
    // Reached only without a match, so a matched object's own members are not searched; the
    // fallback makes the walk recurse.
    return MetaClassDescription::PerformOperationOnMembers(obj, desc, member, eMetaOp_CollectTyped,
                                                           DefaultMetaOperation_CollectTyped, req)
               ? eMetaOp_Succeed
               : eMetaOp_Fail;
}
