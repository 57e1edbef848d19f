// The sequence node's run: building the order (sequential or shuffled, pinned first and last elements),
// using elements up, moving on and building new orders, and keeping all of it in the state set.
#include "dialog/DlgSequenceInstance.h"

#include "dialog/DlgClassInfo.h"
#include "dialog/DlgContextVisitor.h"
#include "dialog/DlgInstance.h"
#include "foundation/EngineRandom.h"
#include "object/MetaContainers.h"
#include "object/PropertySet.h"

namespace {

// The type numbers under which InstallDlgSequenceRuntime registers the two makers below.
constexpr int32_t kTypeSequence = 10;
constexpr int32_t kTypeSequenceElement = 103;
// The uses an element's repeat gives at most (eSix).
constexpr int32_t kMaxRepeatUses = 6;
// A shuffle draw that lands on the element it must avoid draws again this often at most; then the next
// element is taken, so that a generator that keeps answering one value cannot hold the frame.
constexpr int kMaxShuffleRedraws = 16;
// Orders AdvanceToNextElement may build in one call.
constexpr int kMaxRebuildsPerAdvance = 2;

using Element = DlgNodeSequence::Element;
using ElemData = DlgSequenceElemInstanceData;

void MakeSequence(DlgNode& node, Ptr<DlgNodeInstance>& out, const Ptr<DlgContext>& parent,
                  const Handle<Dlg>& dlg) {
    DlgMakeNodeInstance<DlgNodeInstanceSequence>(out, parent, dlg, &node);
}

void MakeElement(DlgChild&, Ptr<DlgChildInstance>& out, const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                 DlgNode* ownerNode, const DlgObjID& childID) {
    DlgMakeChildInstance<DlgNodeInstanceSequence::ElemInstance>(out, parent, dlg, ownerNode, childID);
}

// Must follow the same rule as BuildOrder: pinned elements are in any order, the others only when
// the playback is sequential or shuffled. If the two differ, SavedOrderMatchesNode refuses good
// saves.
bool InOrder(const DlgNodeSequence& node, const Element& element) {
    const bool pinned = element.mPlayPosition == Element::eFirst || element.mPlayPosition == Element::eLast;
    return pinned || node.mPlaybackMode == DlgNodeSequence::eSequential ||
           node.mPlaybackMode == DlgNodeSequence::eShuffle;
}

// How many element instances an order built for the node holds.
int CountOrderedElements(const DlgNodeSequence& node) {
    // With five elements, one pinned first and one pinned last, the count is 5 for sequential or
    // shuffled playback and 2 for any other mode.
    int count = 0;
    for (int i = 0; i < node.mElements.GetNumChildren(); ++i)
        if (const Element* const element = dynamic_cast<const Element*>(node.mElements.GetChild(i)))
            count += InOrder(node, *element) ? 1 : 0;
    return count;
}

// Only these modes use elements up. In the others GetNextChildID reports the element and leaves
// its uses alone.
bool Executes(int32_t mode) {
    return mode == eDlgMode_Run || mode == eDlgMode_Text;
}

} // namespace

DlgNodeSequence::Element* DlgNodeInstanceSequence::ElemInstance::GetElement() const {
    return dynamic_cast<Element*>(GetChild());
}

DlgNodeInstanceSequence::DlgNodeInstanceSequence(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                                 DlgNode* node)
    : DlgNodeInstance(parent, dlg, node) {}

DlgNodeInstanceSequence::~DlgNodeInstanceSequence() {
    mElemInstances.Clear();
}

void DlgNodeInstanceSequence::AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) {
    visitor->VisitSequence(Ptr<DlgNodeInstanceSequence>(this));
}

DlgNodeSequence* DlgNodeInstanceSequence::GetSequenceNode() const {
    return dynamic_cast<DlgNodeSequence*>(GetNode());
}

// eOne gives 1 and each following value one more, up to eSix. A value outside the enumeration
// falls back to a single use.
int32_t DlgNodeInstanceSequence::UsesForRepeat(int32_t repeat) {
    if (repeat == Element::eIndefinitely)
        return kDlgSeqUsesUnlimited;
    if (repeat >= Element::eOne && repeat <= Element::eSix)
        return repeat - Element::eOne + 1;
    return 1;
}

void DlgNodeInstanceSequence::Initialise() {
    DlgNodeInstance::Initialise();
    SetState(eDlgNodeState_Created);
    mCurElemIndex = 0;
    mbFinished = false;
    mCompleteCycles = 0;
    mElemUsesInCycle = 0;
    mFinalShuffleElem = DlgObjID::Null();
    // Has to come before HasSavedState, LoadState and SaveState: until a key is registered,
    // GetStateKey answers the empty Symbol.
    RegisterStateKeys();
    if (HasSavedState())
        LoadState();
    else
        Rebuild();
    // Only for its side effect: an unusable current element is moved on (and saved).
    DlgObjID start;
    DlgObjID element;
    // Evaluate mode takes no use, so preparing the node does not spend its first element.
    GetNextChildID(start, eDlgMode_Evaluate, element, false, false, nullptr);
    SaveState();
}

int32_t DlgNodeInstanceSequence::Update() {
    if (!StartUpdate(true))
        return eDlgNodeState_Retired;
    return Advance(*this);
}

Ptr<DlgNodeInstanceSequence::ElemInstance> DlgNodeInstanceSequence::MakeElemInstance(const DlgObjID& elemID) {
    DlgNodeSequence* const node = GetSequenceNode();
    if (!node)
        return nullptr;
    Ptr<DlgChildInstance> out;
    DlgMakeChildInstance<ElemInstance>(out, Ptr<DlgContext>(this), GetDlg(), node, elemID);
    return Ptr<ElemInstance>(static_cast<ElemInstance*>(out.get()));
}

Ptr<DlgChildInstance> DlgNodeInstanceSequence::CreateChildInstance(const DlgObjID& elemID) {
    return MakeElemInstance(elemID);
}

void DlgNodeInstanceSequence::StopWithChildren() {
    GetExecutor().StopAll();
    Stop();
}

// The answer depends on the link target, not on the element: a usable element whose link has no
// target sets elemID but still returns false.
bool DlgNodeInstanceSequence::GetNextChildForEvaluation(DlgObjID& elemID) {
    DlgObjID start;
    GetNextChildID(start, eDlgMode_Evaluate, elemID, false, false, nullptr);
    return !start.IsNull();
}

// A finished sequence is hidden whatever its conditions say. The conditions are evaluated first in
// either case.
bool DlgNodeInstanceSequence::IsVisible(DlgStatePropKeyOwner* owner, DlgContext* context) {
    const bool visible = DlgVisibilityConditionsOwnerInstance::IsVisible(owner, context);
    return visible && !mbFinished;
}

// ---- state ----

void DlgNodeInstanceSequence::RegisterStateKeys() {
    DlgNodeSequence* const node = GetSequenceNode();
    if (!node)
        return;
    // The node's own id begins each key, so sequences sharing one state set keep separate entries.
    const Symbol id = node->mDlgObjID.mID;
    node->RegisterStateKey(id, kDlgSeqKey_CompleteCycles, String(kDlgSeqKeyName_CompleteCycles));
    node->RegisterStateKey(id, kDlgSeqKey_CurElemIndex, String(kDlgSeqKeyName_CurElemIndex));
    node->RegisterStateKey(id, kDlgSeqKey_Finished, String(kDlgSeqKeyName_Finished));
    node->RegisterStateKey(id, kDlgSeqKey_FinalShuffle, String(kDlgSeqKeyName_FinalShuffle));
    node->RegisterStateKey(id, kDlgSeqKey_ElemData, String(kDlgSeqKeyName_ElemData));
    node->RegisterStateKey(id, kDlgSeqKey_ElemUsesInCycle, String(kDlgSeqKeyName_ElemUsesInCycle));
}

bool DlgNodeInstanceSequence::HasSavedState() {
    DlgNodeSequence* const node = GetSequenceNode();
    PropertySet* const state = GetStateProps();
    // One key stands for the whole state, because SaveState writes the cycle count along with all
    // the others.
    return node && state && state->ExistKey(node->GetStateKey(kDlgSeqKey_CompleteCycles), true);
}

void DlgNodeInstanceSequence::SaveState() {
    DlgNodeSequence* const node = GetSequenceNode();
    PropertySet* const state = GetStateProps();
    if (!node || !state)
        return;
    state->SetKeyValue(node->GetStateKey(kDlgSeqKey_CompleteCycles), mCompleteCycles);
    state->SetKeyValue(node->GetStateKey(kDlgSeqKey_CurElemIndex), mCurElemIndex);
    state->SetKeyValue(node->GetStateKey(kDlgSeqKey_Finished), mbFinished);
    state->SetKeyValue(node->GetStateKey(kDlgSeqKey_FinalShuffle), mFinalShuffleElem);
    state->SetKeyValue(node->GetStateKey(kDlgSeqKey_ElemUsesInCycle), mElemUsesInCycle);
    // The array's order is the play order, so a shuffled order comes back as it was. Each entry
    // needs only the element's id and its remaining uses; the rest comes from the node.
    DCArray<ElemData> data;
    data.Reserve(mElemInstances.GetSize());
    for (const Ptr<ElemInstance>& elem : mElemInstances) {
        ElemData& entry = data.PushBackDefault();
        entry.mElemID = elem->GetElemID();
        entry.miCurNumUsesRemaining = elem->miCurNumUsesRemaining;
    }
    state->SetKeyValue(node->GetStateKey(kDlgSeqKey_ElemData), data);
}

void DlgNodeInstanceSequence::LoadState() {
    DlgNodeSequence* const node = GetSequenceNode();
    PropertySet* const state = GetStateProps();
    if (!node || !state)
        return;
    state->GetKeyValue(node->GetStateKey(kDlgSeqKey_CompleteCycles), mCompleteCycles, true);
    state->GetKeyValue(node->GetStateKey(kDlgSeqKey_CurElemIndex), mCurElemIndex, true);
    state->GetKeyValue(node->GetStateKey(kDlgSeqKey_Finished), mbFinished, true);
    state->GetKeyValue(node->GetStateKey(kDlgSeqKey_FinalShuffle), mFinalShuffleElem, true);
    state->GetKeyValue(node->GetStateKey(kDlgSeqKey_ElemUsesInCycle), mElemUsesInCycle, true);
    mElemInstances.Clear();
    // A save game may carry this array: only its entries are made, each checked below before use.
    if (const DCArray<ElemData>* const data =
            state->GetKeyValuePtr<DCArray<ElemData>>(node->GetStateKey(kDlgSeqKey_ElemData), true)) {
        mElemInstances.Reserve(data->GetSize());
        for (const ElemData& entry : *data) {
            const Ptr<ElemInstance> elem = MakeElemInstance(entry.mElemID);
            // A skipped entry makes the order shorter, and the size check in SavedOrderMatchesNode
            // then notices it.
            if (!elem)
                continue;
            elem->miCurNumUsesRemaining = entry.miCurNumUsesRemaining;
            mElemInstances.PushBack(elem);
        }
    }
    // The checks run on the instances just made, and either one failing starts a new order at
    // index 0. The cycle count, the finished flag and the last shuffled element keep their loaded
    // values. The loaded index is not checked here, because GetCurrentElem tests its range on each
    // call.
    if (IsSavedOrderStale() || !SavedOrderMatchesNode())
        Rebuild();
}

// Tells whether any entry holds something BuildOrder and ConsumeCurrentElemUse could not have
// left: an element that is gone, a count outside the range, or unlimited uses the element is not
// entitled to. A count of 0 is accepted, as it marks an element that is used up.
bool DlgNodeInstanceSequence::IsSavedOrderStale() {
    DlgNodeSequence* const node = GetSequenceNode();
    const int count = mElemInstances.GetSize();
    for (int i = 0; i < count; ++i) {
        ElemInstance& elem = *mElemInstances[i];
        const Element* const element = elem.GetElement();
        if (!element)
            return true;
        const int32_t uses = elem.miCurNumUsesRemaining;
        if (uses < kDlgSeqUsesUnlimited || uses > kMaxRepeatUses)
            return true;
        // In this lifetime mode BuildOrder gives the final element unlimited uses whatever its
        // repeat is, so a final element with repeat eOne must not be refused for them.
        const bool finalRepeats =
            i == count - 1 && node && node->mLifetimeMode == DlgNodeSequence::eSingleSequenceRepeatFinal;
        if (element->mRepeat != Element::eIndefinitely && uses == kDlgSeqUsesUnlimited && !finalRepeats)
            return true;
    }
    return false;
}

bool DlgNodeInstanceSequence::SavedOrderMatchesNode() {
    DlgNodeSequence* const node = GetSequenceNode();
    // With no node there is nothing to compare with, and Rebuild could only empty the order.
    if (!node)
        return true;
    const DlgChildSet& elements = node->mElements;
    // Compared with what an order of the node holds: a playback mode that leaves the middle elements out
    // would otherwise never match, and every visit would start the order again at its first element.
    if (mElemInstances.GetSize() != CountOrderedElements(*node))
        return false;
    // With the sizes equal, a repeated id means that another element is missing: three elements
    // saved as A, B, A fail at the second A.
    Set<DlgObjID, DlgObjIDLess> seen;
    for (const Ptr<ElemInstance>& elem : mElemInstances)
        if (!elements.FindChild(elem->GetElemID()) || !seen.insert(elem->GetElemID()).second)
            return false;
    return true;
}

// ---- the order ----

void DlgNodeInstanceSequence::Rebuild() {
    mElemInstances.Clear();
    BuildOrder();
    mElemUsesInCycle = 0;
    SaveState();
}

void DlgNodeInstanceSequence::BuildOrder() {
    DlgNodeSequence* const node = GetSequenceNode();
    if (!node)
        return;
    // Three groups keep the pinned elements at the ends. Within the first and last groups, the
    // elements keep the node's child order.
    DCArray<Ptr<ElemInstance>> first;
    DCArray<Ptr<ElemInstance>> middle;
    DCArray<Ptr<ElemInstance>> last;
    for (int i = 0; i < node->mElements.GetNumChildren(); ++i) {
        const Element* const element = dynamic_cast<Element*>(node->mElements.GetChild(i));
        if (!element)
            continue;
        const Ptr<ElemInstance> elem = MakeElemInstance(element->mDlgObjID);
        if (!elem)
            continue;
        elem->miCurNumUsesRemaining = UsesForRepeat(element->mRepeat);
        if (element->mPlayPosition == Element::eFirst)
            first.PushBack(elem);
        else if (element->mPlayPosition == Element::eLast)
            last.PushBack(elem);
        else
            middle.PushBack(elem);
    }
    DCArray<Ptr<ElemInstance>> order;
    for (const Ptr<ElemInstance>& elem : first)
        order.PushBack(elem);
    // Any other playback mode leaves the middle elements out, as InOrder assumes.
    if (node->mPlaybackMode == DlgNodeSequence::eSequential)
        for (const Ptr<ElemInstance>& elem : middle)
            order.PushBack(elem);
    else if (node->mPlaybackMode == DlgNodeSequence::eShuffle)
        ShuffleInto(middle, order);
    for (const Ptr<ElemInstance>& elem : last)
        order.PushBack(elem);
    // Done after the order is complete, so it reaches whichever element ended up last, also a
    // shuffled one when none is pinned last.
    if (node->mLifetimeMode == DlgNodeSequence::eSingleSequenceRepeatFinal && order.GetSize() > 0)
        order[order.GetSize() - 1]->miCurNumUsesRemaining = kDlgSeqUsesUnlimited;
    mElemInstances.Swap(order);
    // The index belongs to the order just swapped out, so it goes back to the start with the new
    // one.
    mCurElemIndex = 0;
}

// Draws elements at random, each removed from middle as it is taken, so each appears once. With A,
// B, C and C last time, a first draw of index 2 is repeated; a draw of 0 then puts A first, and
// the other two follow in any order.
void DlgNodeInstanceSequence::ShuffleInto(DCArray<Ptr<ElemInstance>>& middle,
                                          DCArray<Ptr<ElemInstance>>& order) {
    // Kept now because the loop empties middle, and the count is needed again after it.
    const int k = middle.GetSize();
    // The element that ended the last shuffled middle part does not begin this one when there is a choice.
    bool avoid = k >= 2 && !mFinalShuffleElem.IsNull();
    int redraws = 0;
    while (middle.GetSize() > 0) {
        const int m = middle.GetSize();
        int index = EngineRandomPick(m);
        if (avoid && middle[index]->GetElemID() == mFinalShuffleElem) {
            if (++redraws <= kMaxShuffleRedraws)
                continue;
            // Reached on the 17th draw of the avoided element. At least two elements are left
            // then, so the neighbour is a different one; index 2 of 3 wraps round to 0.
            index = (index + 1) % m;
        }
        // Only the first pick is restricted; later the avoided element may come up anywhere.
        avoid = false;
        order.PushBack(middle[index]);
        middle.RemoveElement(index);
    }
    // The elements pinned last are appended after this call, so the end of order is still the last
    // shuffled element. With an empty middle part the old value stays, because order may hold only
    // elements pinned first.
    if (k >= 1)
        mFinalShuffleElem = order[order.GetSize() - 1]->GetElemID();
}

// ---- using elements ----

Ptr<DlgNodeInstanceSequence::ElemInstance> DlgNodeInstanceSequence::GetCurrentElem() const {
    // The range test covers an index that ran past the end as well as one loaded from the state
    // set, so callers need only check for null.
    if (mbFinished || mCurElemIndex < 0 || mCurElemIndex >= mElemInstances.GetSize())
        return nullptr;
    return mElemInstances[mCurElemIndex];
}

// A hidden element counts as unusable now but keeps its remaining uses, so it can still be played
// in this order if it shows again before the position passes it.
bool DlgNodeInstanceSequence::IsElemUsable(ElemInstance& elem) {
    Element* const element = elem.GetElement();
    if (!element || !elem.IsVisible(element, &elem))
        return false;
    return elem.miCurNumUsesRemaining > 0 || elem.miCurNumUsesRemaining == kDlgSeqUsesUnlimited;
}

bool DlgNodeInstanceSequence::IsCurrentElemUsable() {
    const Ptr<ElemInstance> elem = GetCurrentElem();
    return elem && IsElemUsable(*elem);
}

// Takes one use from the current element and returns false when there was none to take. With 2
// uses the first call leaves 1; the second leaves 0 and, if asked, marks the element visited.
// Unlimited uses are not reduced, so such an element is never marked here.
bool DlgNodeInstanceSequence::ConsumeCurrentElemUse(bool markVisited) {
    const Ptr<ElemInstance> elem = GetCurrentElem();
    if (!elem)
        return false;
    Element* const element = elem->GetElement();
    if (!element)
        return false;
    bool moreUses = false;
    if (elem->miCurNumUsesRemaining > 0) {
        moreUses = --elem->miCurNumUsesRemaining > 0;
    } else if (elem->miCurNumUsesRemaining == kDlgSeqUsesUnlimited) {
        moreUses = true;
    } else {
        return false;
    }
    if (!moreUses && markVisited)
        elem->MarkVisited(element, elem.get());
    // AdvanceToNextElement reads this count to tell whether anything was played from the order.
    mElemUsesInCycle = DlgCountOneMore(mElemUsesInCycle);
    return true;
}

// Moves to the next usable element, first through the rest of the present order and then through a
// new one. In A, B, C at B it tries C, then builds a new order and tries all of that. The number
// of passes is limited, since with all elements hidden the search would not end.
bool DlgNodeInstanceSequence::AdvanceToNextElement() {
    DlgNodeSequence* const node = GetSequenceNode();
    if (!node || node->mElements.GetNumChildren() == 0)
        return false;
    if (!GetCurrentElem()) {
        Rebuild();
        if (!GetCurrentElem())
            return false;
        // The first element of a new order has not been tried yet, so it is tested before the step
        // below would pass it.
        if (IsCurrentElemUsable())
            return true;
    }
    ++mCurElemIndex;
    for (int rebuilds = 0; rebuilds < kMaxRebuildsPerAdvance; ++rebuilds) {
        for (; mCurElemIndex < mElemInstances.GetSize(); ++mCurElemIndex)
            if (IsElemUsable(*mElemInstances[mCurElemIndex]))
                return true;
        // An order from which nothing was used is not a completed cycle. Rebuild sets the count to
        // 0, so a second pass over hidden elements adds nothing.
        if (mElemUsesInCycle > 0)
            mCompleteCycles = DlgCountOneMore(mCompleteCycles);
        // A single sequence ends here instead of starting over. From then on GetCurrentElem gives
        // null and IsVisible false, and the flag is saved by the callers.
        if (node->mLifetimeMode == DlgNodeSequence::eSingleSequence) {
            mbFinished = true;
            mCurElemIndex = 0;
            return false;
        }
        // Sets the index back to 0, from where the next pass searches. After the last pass the new
        // order stays in place for a later call.
        Rebuild();
    }
    return false;
}

// Gives the current element and the start of its chain, and in an executing mode also spends a use
// and moves on. Both ids are null when nothing is usable, and outDlg is left untouched once the
// sequence has finished.
DlgObjID DlgNodeInstanceSequence::GetNextChildID(DlgObjID& outStart, int32_t mode, DlgObjID& outElement,
                                                 bool notifyVisitors, bool runBeginCallbacks,
                                                 Handle<Dlg>* outDlg) {
    const bool executing = Executes(mode);
    outElement = DlgObjID::Null();
    outStart = DlgObjID::Null();
    if (mbFinished)
        return outStart;
    if (outDlg)
        *outDlg = GetDlg();
    bool usable = IsCurrentElemUsable();
    // This step runs in evaluate mode too, so merely asking can move the position, build a new
    // order or finish the sequence. It is saved at once so that the state set agrees.
    if (!usable) {
        usable = AdvanceToNextElement();
        SaveState();
    }
    if (usable) {
        const Ptr<ElemInstance> elem = GetCurrentElem();
        if (Element* const element = elem ? elem->GetElement() : nullptr) {
            if (notifyVisitors)
                elem->NotifyVisitors();
            // Taken before the use is spent below, since advancing may change the current element
            // or replace the whole order.
            outStart = element->mLink.GetTarget();
            outElement = element->mDlgObjID;
        }
    }
    if (executing) {
        if (usable) {
            ConsumeCurrentElemUse(runBeginCallbacks);
            // The position saved is already that of the next play. With A and B at one use each,
            // the first executing call returns A's chain and saves index 1, so a state loaded
            // while A plays goes on with B.
            if (!IsCurrentElemUsable())
                AdvanceToNextElement();
        }
        SaveState();
    }
    return outStart;
}

void InstallDlgSequenceRuntime(bool install) {
    SetDlgNodeInstanceMaker(kTypeSequence, install ? &MakeSequence : nullptr);
    SetDlgChildInstanceMaker(kTypeSequenceElement, install ? &MakeElement : nullptr);
}
