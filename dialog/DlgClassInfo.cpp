// The lists of registered Dlg node and child kinds and their lookups.
#include "dialog/DlgClassInfo.h"

#include "foundation/Map.h"

namespace {

// Holds the registered kind records in registration order and finds them by walking the lists,
// with a map in front of the node lookup by type id. Everything sits in one function-local static,
// built on first use, so registration does not depend on the order in which other statics are set
// up.
struct ClassInfoLists {
    DCArray<Ptr<DlgNodeClassInfo>> mNodes;
    DCArray<Ptr<DlgChildClassInfo>> mChildren;
    Map<int32_t, Ptr<DlgNodeClassInfo>> mNodesByTypeID;
};

ClassInfoLists& Lists() {
    static ClassInfoLists lists;
    return lists;
}

} // namespace

DCArray<Ptr<DlgNodeClassInfo>>& GetDlgNodeClassInfoList() {
    return Lists().mNodes;
}

DCArray<Ptr<DlgChildClassInfo>>& GetDlgChildClassInfoList() {
    return Lists().mChildren;
}

void ClearDlgClassRegistry() {
    ClassInfoLists& lists = Lists();
    lists.mNodes.Clear();
    lists.mChildren.Clear();
    // A record found by type id before the lists were emptied is no longer registered.
    lists.mNodesByTypeID.clear();
}

DlgNodeClassInfo* FindDlgNodeClassInfo(const Symbol& name) {
    for (const Ptr<DlgNodeClassInfo>& info : Lists().mNodes)
        if (info && info->mName == name)
            return info.get();
    return nullptr;
}

DlgNodeClassInfo* FindDlgNodeClassInfoByTypeID(int32_t typeID) {
    ClassInfoLists& lists = Lists();
    const auto hit = lists.mNodesByTypeID.find(typeID);
    // A hit is answered without a look at the list, which is why emptying the lists must empty the
    // map too.
    if (hit != lists.mNodesByTypeID.end())
        return hit->second.get();
    for (const Ptr<DlgNodeClassInfo>& info : lists.mNodes)
        if (info && info->mTypeID == typeID) {
            // Only hits are kept, so a kind that was asked for too early is still found once it is
            // registered.
            lists.mNodesByTypeID[typeID] = info;
            return info.get();
        }
    return nullptr;
}

DlgChildClassInfo* FindDlgChildClassInfoByTypeID(int32_t typeID) {
    for (const Ptr<DlgChildClassInfo>& info : Lists().mChildren)
        if (info && info->mTypeID == typeID)
            return info.get();
    return nullptr;
}
