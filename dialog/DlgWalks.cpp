// The Dlg resource's chain walks: back to the first node of a top-level chain, downstream depth first,
// and the chain-context type a walk meets. Links may form a circle in damaged data: each walk keeps the
// nodes it has visited and stops at one it meets again, with one console line.
#include <algorithm>
#include <unordered_set>

#include "dialog/Dlg.h"
#include "dialog/DlgClassInfo.h"
#include "foundation/Console.h"

namespace {

// The stack grows by the larger of this and its capacity.
constexpr int kVisitStackGrowth = 10;

// Only writes the line; ending or continuing the walk is left to the caller, which passes its bare
// method name.
void ReportCycle(const char* walk, const Dlg& dlg, const DlgNode& node) {
    ConsoleLine(eConsoleError, kDlgChannel)
        << "Dlg::" << walk << ": the links of " << dlg.mName.View() << " come back to node "
        << String(node.mDlgObjID.GetValue()).View() << "; the walk stops there";
}

const String& BrokenChainText() {
    static const String sText(
        "Error, node chain ended abruptly when traversing backwards in Dlg::FindChainFirstNode");
    return sText;
}

} // namespace

// Climbs the mPrev links. At a chain start the link is resolved through FindOwner: a folder means
// the chain is top-level, a node means the climb goes on from there. With A, B at top level and C
// starting a chain owned by B, C leads to B, B to A, and A is returned.
DlgNode* Dlg::FindChainFirstNode(const DlgObjID& id) const {
    DlgNode* node = FindNode(id);
    // An id that is no node itself starts from the node owning it; with neither, the loop is
    // skipped and null is returned without a console line.
    if (!node)
        FindOwner(id, &node, nullptr);
    std::unordered_set<const DlgNode*> visited;
    while (node) {
        // insert yields false for a node already passed; a circle has no first node, hence null.
        if (!visited.insert(node).second) {
            ReportCycle("FindChainFirstNode", *this, *node);
            return nullptr;
        }
        if (node->IsChainStart()) {
            DlgNode* owner = nullptr;
            DlgFolder* folder = nullptr;
            FindOwner(node->mPrev.GetTarget(), &owner, &folder);
            if (folder)
                return node;
            if (!owner) {
                ConsoleLine(eConsoleError, kDlgChannel) << BrokenChainText().View();
                return nullptr;
            }
            node = owner;
        } else {
            DlgNode* const prev = FindNode(node->mPrev.GetTarget());
            if (!prev) {
                ConsoleLine(eConsoleError, kDlgChannel) << BrokenChainText().View();
                return nullptr;
            }
            node = prev;
        }
    }
    return nullptr;
}

// Uses its own stack instead of recursion, so long chains do not deepen the call stack. An unknown
// start visits nothing.
void Dlg::VisitDownstream(const DlgObjID& start, const IDVisitor& visit) const {
    DCArray<DlgNode*> stack;
    if (DlgNode* const first = FindNode(start))
        stack.PushBack(first);
    std::unordered_set<const DlgNode*> visited;
    bool reported = false;
    DCArray<DlgObjID> downstream;
    while (!stack.IsEmpty()) {
        DlgNode* const node = stack[stack.GetSize() - 1];
        stack.PopBack();
        // Nodes are marked when popped, not when pushed, so one may wait on the stack twice. The
        // later pop is skipped and the remaining entries still run.
        if (!visited.insert(node).second) {
            if (!reported)
                ReportCycle("VisitDownstream", *this, *node);
            reported = true;
            continue;
        }
        visit(node->mDlgObjID);
        downstream.Clear();
        node->GetDownstreamIDs(downstream);
        // Pushed last to first, so the first id is popped first: for X, Y, all below X comes
        // before Y. Ids without a node are dropped.
        for (int i = downstream.GetSize() - 1; i >= 0; --i)
            if (DlgNode* const next = FindNode(downstream[i])) {
                // A full stack of capacity 4 grows to 14, then 28.
                if (stack.GetSize() == stack.GetCapacity())
                    stack.Reserve(stack.GetCapacity() + std::max(kVisitStackGrowth, stack.GetCapacity()));
                stack.PushBack(next);
            }
    }
}

// The walk has no early exit, so the last action or data node visited decides: data followed by
// action gives action. A node with both flags counts as action.
int32_t Dlg::GetChainContextTypeID(const DlgObjID& start) const {
    int32_t result = eDlgCC_Unspecified;
    VisitDownstream(start, [this, &result](const DlgObjID& id) {
        DlgNode* const node = FindNode(id);
        if (!node)
            return;
        const uint32_t flags = node->GetClassFlags();
        if (flags & eDlgClassFlag_Action)
            result = eDlgCC_Action;
        else if (flags & eDlgClassFlag_Data)
            result = eDlgCC_Data;
    });
    return result;
}

// An id that is no node takes the type of its owner's chain.
int32_t Dlg::GetChainContextTypeIDOf(const DlgObjID& id) const {
    if (FindNode(id))
        return GetChainContextTypeID(id);
    const DlgObjID owner = GetOwnerNodeID(id);
    return owner.IsNull() ? int32_t(eDlgCC_Unspecified) : GetChainContextTypeID(owner);
}
