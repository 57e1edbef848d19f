// The Dlg resource's editing and inspection operations: id lists, paths, subtree walks, chain heads,
// kinds of nodes, property parents, language references and the console dump. Every walk passes over an
// object it has already met, so links that go round in a circle end it.
#include <unordered_set>

#include "dialog/Dlg.h"
#include "dialog/DlgClassInfo.h"
#include "foundation/Console.h"
#include "foundation/Set.h"
#include "object/MetaClassDescription.h"
#include "script/LanguageResProxy.h"

namespace {

// The modes of CollectIDs: what follows the object and what lies below it.
constexpr int kCollectChain = 1;
constexpr int kCollectChainAndBelow = 2;
constexpr int kCollectBelow = 3;

// Together with LooksBelow this splits a mode into two questions: 1 follows the chain only, 3
// looks below only, 2 does both, and 0 does neither, which leaves just the object's own id.
bool FollowsChain(int mode) {
    return mode == kCollectChain || mode == kCollectChainAndBelow;
}
bool LooksBelow(int mode) {
    return mode == kCollectChainAndBelow || mode == kCollectBelow;
}

using Seen = std::unordered_set<uint64_t>;

// The state of one CollectIDs walk. The three methods call one another and share mSeen, so an id
// comes out once however many links lead to it; mOut is only appended to.
struct IDCollector {
    const Dlg& mDlg;
    DCArray<DlgObjID>& mOut;
    Seen mSeen;

    // A chain from its first node: every node, each with what lies below it when asked.
    void Chain(const DlgObjID& first, bool below) {
        for (DlgNode* node = mDlg.FindNode(first); node; node = mDlg.FindNode(node->mNext.GetTarget())) {
            if (!mSeen.insert(node->mDlgObjID.GetValue()).second)
                return;
            mOut.PushBack(node->mDlgObjID);
            if (below)
                NodeBelow(*node);
        }
    }
    void NodeBelow(const DlgNode& node) {
        DCArray<DlgObjID> children;
        node.CollectChildIDs(children, false);
        for (const DlgObjID& id : children)
            Object(id, kCollectChainAndBelow);
    }
    void Object(const DlgObjID& id, int mode) {
        if (!mSeen.insert(id.GetValue()).second)
            return;
        // The id goes out before it is looked up, so an id that names no object is still listed.
        mOut.PushBack(id);
        if (DlgNode* const node = mDlg.FindNode(id)) {
            if (LooksBelow(mode))
                NodeBelow(*node);
            if (FollowsChain(mode))
                Chain(node->mNext.GetTarget(), mode == kCollectChainAndBelow);
        } else if (DlgChild* const child = mDlg.FindChild(id)) {
            // What a child leads to is its linked chain, so modes 1, 2 and 3 all take it, and only
            // 2 and 3 go below the chain's nodes.
            if (mode != 0)
                Chain(child->mLink.GetTarget(), LooksBelow(mode));
        } else if (DlgFolder* const folder = mDlg.FindFolder(id)) {
            if (LooksBelow(mode))
                for (const Ptr<DlgChild>& c : folder->mChildren)
                    Object(c->mDlgObjID, kCollectChainAndBelow);
        } else if (id == mDlg.mDlgObjID && LooksBelow(mode)) {
            for (const Ptr<DlgFolder>& f : mDlg.mFolders)
                Object(f->mDlgObjID, kCollectChainAndBelow);
        }
    }
};

} // namespace

// Say node A has a child C linked to X, and B follows A. Mode 0 gives A; mode 1 gives A, B; mode 2
// gives A, C, X, B; mode 3 gives A, C, X.
void Dlg::CollectIDs(const DlgObjID& id, DCArray<DlgObjID>& out, int mode) const {
    IDCollector{*this, out, {}}.Object(id, mode);
}

// Climbs from the object to the Dlg, then appends the path from the top down: for the second node
// of a chain that is Dlg, folder, child, first node, second node. On failure out is left
// untouched, because the ids are gathered in upward first.
bool Dlg::FindPath(const DlgObjID& id, DCArray<DlgObjID>& out) const {
    DCArray<DlgObjID> upward;
    Seen seen;
    DlgObjID current = id;
    for (;;) {
        if (!seen.insert(current.GetValue()).second)
            return false;
        upward.PushBack(current);
        if (current == mDlgObjID)
            break;
        if (const DlgNode* const node = FindNode(current)) {
            // For the first node of a chain mPrev names the child that links to it, so this one
            // step climbs both along a chain and out of it.
            current = node->mPrev.GetTarget();
            continue;
        }
        DlgNode* owner = nullptr;
        DlgFolder* folder = nullptr;
        // An id that is neither a node nor owned by something must be a folder, whose parent is
        // the Dlg itself; anything else has no path.
        if (!FindOwner(current, &owner, &folder)) {
            if (!FindFolder(current))
                return false;
            current = mDlgObjID;
            continue;
        }
        current = owner ? owner->mDlgObjID : folder->mDlgObjID;
    }
    for (int i = upward.GetSize() - 1; i >= 0; --i)
        out.PushBack(upward[i]);
    return true;
}

// Uses a stack of its own instead of recursion. A node with children A and B, where A links to n1
// then n2, is visited as node, A, n1, n2, B. The start node's own successors are not followed,
// since only a child brings in a chain.
void Dlg::VisitSubtree(const DlgObjID& id, const IDVisitor& visit) const {
    Seen seen;
    DCArray<DlgObjID> pending;
    pending.PushBack(id);
    // Depth first, the object before what lies below it, children and chains in their order.
    while (!pending.IsEmpty()) {
        const DlgObjID current = pending[pending.GetSize() - 1];
        pending.PopBack();
        if (!seen.insert(current.GetValue()).second)
            continue;
        visit(current);
        DCArray<DlgObjID> below;
        if (const DlgNode* const node = FindNode(current)) {
            node->CollectChildIDs(below, false);
        } else if (const DlgChild* const child = FindChild(current)) {
            // This set guards only the gathering of one chain; the outer one decides what is
            // visited, so a node gathered twice is still visited once.
            Seen chain;
            for (DlgNode* n = FindNode(child->mLink.GetTarget());
                 n && chain.insert(n->mDlgObjID.GetValue()).second; n = FindNode(n->mNext.GetTarget()))
                below.PushBack(n->mDlgObjID);
        } else if (const DlgFolder* const folder = FindFolder(current)) {
            folder->CollectChildIDs(below);
        }
        // Pushed last to first, so that the first one is on top of the stack and comes off next.
        for (int i = below.GetSize() - 1; i >= 0; --i)
            pending.PushBack(below[i]);
    }
}

// The id is tested before the stop, so the stop node itself can be found; nodes after it cannot.
DlgNode* Dlg::FindInChain(DlgNode* start, const DlgObjID& id, const DlgObjID& stopID) const {
    std::unordered_set<const DlgNode*> seen;
    for (DlgNode* node = start; node && seen.insert(node).second; node = FindNode(node->mNext.GetTarget())) {
        if (node->mDlgObjID == id)
            return node;
        if (node->mDlgObjID == stopID)
            return nullptr;
    }
    return nullptr;
}

bool Dlg::ContainsObject(const DlgObjID& id) const {
    return id == mDlgObjID || FindNode(id) || FindFolder(id) || FindChild(id);
}

// A child is its own answer. For a node the walk goes back along mPrev to the chain's first node,
// whose mPrev is the child; a folder or an unknown id gives null.
DlgChild* Dlg::FindChainHeadChild(const DlgObjID& id) const {
    if (DlgChild* const child = FindChild(id))
        return child;
    std::unordered_set<const DlgNode*> seen;
    for (DlgNode* node = FindNode(id); node && seen.insert(node).second;
         node = FindNode(node->mPrev.GetTarget()))
        if (node->IsChainStart())
            return FindChild(node->mPrev.GetTarget());
    return nullptr;
}

DlgChild* Dlg::FindChainHead(const DlgObjID& id) const {
    // A chain's first node names its child directly, which spares the search through folders and
    // containers.
    if (const DlgNode* const node = FindNode(id); node && node->IsChainStart())
        return FindChild(node->mPrev.GetTarget());
    for (const Ptr<DlgFolder>& folder : mFolders)
        if (DlgChild* const child = folder->FindChild(id))
            return child;
    for (const Ptr<DlgNode>& node : mNodes) {
        if (!(node->GetClassFlags() & eDlgClassFlag_Container))
            continue;
        Set<Ptr<DlgChild>> children;
        node->CollectChildren(children);
        for (const Ptr<DlgChild>& child : children)
            if (child->mLink.GetTarget() == id)
                return child.get();
    }
    return nullptr;
}

// Not const, because the Dlg's own id is answered by the Dlg's own description call; an unknown id
// gives null.
MetaClassDescription* Dlg::GetObjectClassDescription(const DlgObjID& id) {
    if (id == mDlgObjID)
        return GetMetaClassDescription();
    if (DlgNode* const node = FindNode(id))
        return node->GetMetaClassDescription();
    if (DlgFolder* const folder = FindFolder(id))
        return folder->GetMetaClassDescription();
    if (DlgChild* const child = FindChild(id))
        return child->GetMetaClassDescription();
    return nullptr;
}

// Goes through the whole node list, so nodes that no folder leads to are included. The ids are
// added to whatever out already holds.
void Dlg::CollectNodeIDsOfType(DlgObjIDSet& out, int32_t typeID) const {
    for (const Ptr<DlgNode>& node : mNodes)
        if (typeID == kAllNodeTypes || node->GetTypeID() == typeID)
            out.insert(node->mDlgObjID);
}

// Unlike CollectNodeIDsOfType, this takes only nodes reached from the folders' children. Each
// child has its own walk and out is an array, so a node that two children lead to can appear
// twice.
void Dlg::CollectNodesOfType(DCArray<Ptr<DlgNode>>& out, int32_t typeID) const {
    // A type id outside 1 to kDlgLastNodeTypeID does not mean nothing matches: it turns the filter
    // off and lets every kind through.
    const bool oneKind = typeID >= 1 && typeID <= kDlgLastNodeTypeID;
    for (const Ptr<DlgFolder>& folder : mFolders)
        for (const Ptr<DlgChild>& child : folder->mChildren)
            VisitDownstream(child->mLink.GetTarget(), [&](const DlgObjID& id) {
                DlgNode* const node = FindNode(id);
                if (node && (!oneKind || node->GetTypeID() == typeID))
                    out.PushBack(Ptr<DlgNode>(node));
            });
}

// The first folder with the name wins. outIndex may be null, and it is written only on a match, so
// callers must test the result before using it.
DlgFolder* Dlg::FindFolderByName(const String& name, int* outIndex) const {
    const Symbol wanted(name);
    for (int i = 0; i < mFolders.GetSize(); ++i)
        if (mFolders[i]->mName == wanted) {
            if (outIndex)
                *outIndex = i;
            return mFolders[i].get();
        }
    return nullptr;
}

DlgFolder* Dlg::FindFolderOfChild(const DlgObjID& childID) const {
    for (const Ptr<DlgFolder>& folder : mFolders)
        if (folder->FindChild(childID))
            return folder.get();
    return nullptr;
}

// Covers every Dlg in the list, not one resource, and rebuilds the property parents of nodes and
// children; folders are not touched.
void Dlg::RefreshAllObjectProps() {
    for (Dlg* dlg = GetList().GetHead(); dlg; dlg = LinkedList<Dlg>::GetNext(dlg)) {
        for (const Ptr<DlgNode>& node : dlg->mNodes)
            node->mDlgObjectProps.RebuildParents(*node);
        dlg->ForEachChild(
            [](DlgChild& child, const DlgObjID&) { child.mDlgObjectProps.RebuildParents(child); });
    }
}

void Dlg::DumpObject(const DlgObjID& id) const {
    Symbol name;
    MetaClassDescription* desc = nullptr;
    if (DlgNode* const node = FindNode(id)) {
        name = node->mName;
        desc = node->GetMetaClassDescription();
    } else if (DlgChild* const child = FindChild(id)) {
        name = child->mName;
        desc = child->GetMetaClassDescription();
    } else if (DlgFolder* const folder = FindFolder(id)) {
        name = folder->mName;
        desc = folder->GetMetaClassDescription();
    } else {
        // An id that is no node, child or folder prints nothing, and that includes the Dlg's own
        // id.
        return;
    }
    ConsoleLine(eConsoleNotice, kDlgChannel)
        << "name " << String(name.GetCRC()).View() << ", class " << (desc ? desc->GetTypeName().View() : "?");
}

// For a child the next object is the first node of the chain it links to.
DlgObjID Dlg::GetNextID(const DlgObjID& id) const {
    if (const DlgNode* const node = FindNode(id))
        return node->mNext.GetTarget();
    if (const DlgChild* const child = FindChild(id))
        return child->mLink.GetTarget();
    return DlgObjID::Null();
}

void Dlg::CollectChildIDsOf(const DlgObjID& nodeID, DlgObjIDSet& out) const {
    // Emptied before the lookup, so an unknown node leaves an empty set rather than the caller's
    // old contents.
    out.clear();
    const DlgNode* const node = FindNode(nodeID);
    if (!node)
        return;
    DCArray<DlgObjID> ids;
    node->CollectChildIDs(ids, false);
    for (const DlgObjID& child : ids)
        out.insert(child);
}

// Returns how many ids were new, not how many were met: if out held 3 ids and holds 5 afterwards,
// the result is 2, even if the Dlg also refers to some of the first 3.
int Dlg::CollectLangResIDs(Set<uint32_t>& out) {
    const size_t before = out.size();
    // Proxies are gathered by address first, so one reported by several property sets is read
    // once.
    Set<LanguageResProxy*> proxies;
    for (const Ptr<DlgNode>& node : mNodes) {
        node->CollectLangResIDs(out);
        node->mDlgObjectProps.CollectLanguageResProxies(proxies);
    }
    ForEachChild([&proxies](DlgChild& child, const DlgObjID&) {
        child.mDlgObjectProps.CollectLanguageResProxies(proxies);
    });
    for (const LanguageResProxy* proxy : proxies)
        out.insert(proxy->mID);
    return int(out.size() - before);
}
