// The run-time instance of a sequence node: one element's chain per visit, in an order that is
// sequential or shuffled (with "first" and "last" elements pinned), each element used a number of times
// in a row; when the order is used up the sequence finishes for good or builds a new one. Everything a
// later visit needs (position, uses, cycles, the last shuffled element) lives in the dialog's state set
// under the node's keys.
#pragma once
#include <cstdint>

#include "dialog/DlgContainerNodes.h"
#include "dialog/DlgElemInstanceData.h"
#include "dialog/DlgInstance.h"
#include "dialog/DlgNodeInstance.h"
#include "dialog/DlgNodeInstanceOrganizer.h"

// The state keys of a sequence node (key id, and the name the node id is continued with).
inline constexpr int32_t kDlgSeqKey_CompleteCycles = 1;
inline constexpr int32_t kDlgSeqKey_CurElemIndex = 2;
inline constexpr int32_t kDlgSeqKey_Finished = 4;
inline constexpr int32_t kDlgSeqKey_FinalShuffle = 5;
inline constexpr int32_t kDlgSeqKey_ElemData = 6;
inline constexpr int32_t kDlgSeqKey_ElemUsesInCycle = 7;
inline constexpr const char* kDlgSeqKeyName_CompleteCycles = "complete cycles";
inline constexpr const char* kDlgSeqKeyName_CurElemIndex = "cur elem index";
inline constexpr const char* kDlgSeqKeyName_Finished = "finished";
inline constexpr const char* kDlgSeqKeyName_FinalShuffle = "final shuffle";
inline constexpr const char* kDlgSeqKeyName_ElemData = "elem data";
inline constexpr const char* kDlgSeqKeyName_ElemUsesInCycle = "elem uses in cycle";

// Uses remaining that never run out.
inline constexpr int32_t kDlgSeqUsesUnlimited = -1;

class DlgNodeInstanceSequence final : public DlgNodeInstance, public DlgNodeInstanceOrganizer {
public:
    // One element of the current order: its child instance, with the uses it has left.
    class ElemInstance final : public DlgChildInstance {
    public:
        using DlgChildInstance::DlgChildInstance;
        // The element in the sequence node; null when gone or of another kind.
        DlgNodeSequence::Element* GetElement() const;
        const DlgObjID& GetElemID() const { return GetChildID(); }

        int32_t miCurNumUsesRemaining = 0; // kDlgSeqUsesUnlimited: unlimited
    };
    using ElemInstanceData = DlgSequenceElemInstanceData;

    DlgNodeInstanceSequence(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node);
    ~DlgNodeInstanceSequence() override;

    void AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) override;
    // Loads the saved order (or builds one), moves an unusable current element on, and saves.
    void Initialise() override;
    // The chosen element's chain runs as a nested instance; the node finishes when it has ended, or at
    // once when no element is usable.
    int32_t Update() override;
    Ptr<DlgNodeInstance> GetLeafInstance() override { return GetNestedLeafInstance(); }
    Ptr<DlgChildInstance> CreateChildInstance(const DlgObjID& elemID) override;
    void StopWithChildren() override;
    Ptr<DlgInstance> GetNestedInstance() override { return DlgNodeInstanceOrganizer::GetNestedInstance(); }
    // The element the next visit would play, without using it up (the position may still move on).
    bool GetNextChildForEvaluation(DlgObjID& elemID) override;
    void LoadState() override;
    void SaveState() override;
    bool HasSavedState() override;
    void RegisterStateKeys() override;
    // A sequence that finished for good is not visible.
    bool IsVisible(DlgStatePropKeyOwner* owner, DlgContext* context) override;

    // Modes 1 and 3 execute (use up the element); `runBeginCallbacks` marks a used-up element visited.
    DlgObjID GetNextChildID(DlgObjID& outStart, int32_t mode, DlgObjID& outElement, bool notifyVisitors,
                            bool runBeginCallbacks, Handle<Dlg>* outDlg) override;

    DlgNodeSequence* GetSequenceNode() const;
    // Null when finished or the position lies outside the order.
    Ptr<ElemInstance> GetCurrentElem() const;
    bool IsElemUsable(ElemInstance& elem);
    bool IsCurrentElemUsable();
    // Uses one use of the current element; answers whether it had one.
    bool ConsumeCurrentElemUse(bool markVisited);
    // Moves to the next usable element, building new orders as the lifetime mode allows (at most twice).
    bool AdvanceToNextElement();
    // A new order, the cycle's uses at 0, saved.
    void Rebuild();
    void BuildOrder();
    // A saved order that can no longer be trusted: an element gone, unlimited uses where the node gives
    // none, or a use count no element can have.
    bool IsSavedOrderStale();
    // The saved order holds each element an order of the node holds (all of them, or only the pinned ones
    // under a playback mode the node does not know) exactly once.
    bool SavedOrderMatchesNode();

    const DCArray<Ptr<ElemInstance>>& GetElemInstances() const { return mElemInstances; }
    int32_t GetCurElemIndex() const { return mCurElemIndex; }
    int32_t GetCompleteCycles() const { return mCompleteCycles; }
    int32_t GetElemUsesInCycle() const { return mElemUsesInCycle; }
    bool IsFinished() const { return mbFinished; }
    const DlgObjID& GetFinalShuffleElem() const { return mFinalShuffleElem; }

    // The uses an element's repeat gives: -1 for eIndefinitely, 1 to 6 for eOne to eSix; any other value
    // (eMaxPlusOne, damaged data) counts as eOne.
    static int32_t UsesForRepeat(int32_t repeat);

private:
    Ptr<ElemInstance> MakeElemInstance(const DlgObjID& elemID);
    void ShuffleInto(DCArray<Ptr<ElemInstance>>& middle, DCArray<Ptr<ElemInstance>>& order);

    int32_t mCurElemIndex = 0;
    int32_t mCompleteCycles = 0;
    bool mbFinished = false;
    int32_t mElemUsesInCycle = 0;
    DlgObjID mFinalShuffleElem;
    DCArray<Ptr<ElemInstance>> mElemInstances;
};

// Installs the makers of the sequence node and its element (false removes them).
void InstallDlgSequenceRuntime(bool install);
