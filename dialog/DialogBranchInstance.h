// DialogBranchInstance: one entry of a dialog branch: its enter item, the choices it offers and the items
// chosen, its exit item, and what it then asks of its dialog (leave the branch, leave the dialog, or jump
// to another branch).
#pragma once
#include <cstdint>
#include <memory>

#include "dialog/DialogBaseInstance.h"
#include "foundation/DCArray.h"
#include "foundation/Symbol.h"
#include "object/Handle.h"
#include "object/MetaClassGetter.h"

class C3Texture;
class DialogItemInstance;

// The cycle of an entry: at most one enter item (chosen afresh at every Continue until one has played),
// then choices offered again after each chosen item, then at most one exit item, then the branch ends.
// The flags are never reset: a branch entered again through a jump is a new instance. Main thread only.
//
// Scripts that the branch and its items run may select a choice or end the branch while an item of it
// is in a call: an item instance replaced meanwhile is kept until that call has returned.
class DialogBranchInstance : public DialogBaseInstance<DialogBranch> {
public:
    // mTransition: what the branch asks of its dialog.
    enum Transition : int32_t { eTransitionNone = 0, eTransitionEnded = 1, eTransitionJump = 2 };
    // Exit triggers (items, exchanges, mExitRequest): leave the branch, leave the dialog.
    static constexpr int32_t kExitBranch = 1;
    static constexpr int32_t kExitDialog = 2;
    // Item instances play at the branch's priority and this much above.
    static constexpr int32_t kItemPriorityStep = 10;

    DialogBranchInstance(const Ptr<DialogBranch>& branch, const String& name, int32_t dialogInstanceID,
                         int32_t priority);
    // Stops its background chore, drops its choices and its item instance.
    ~DialogBranchInstance() override;

    // Entering the branch and every resumption after an item: the first-entry item resets, the branch-begin
    // callbacks and the enter script (once), then an enter item, or the choices, or the exit.
    void Continue();
    // Plays the exit item when one is due, else ends the branch: exit script (once), branch-end callbacks,
    // the background chore popped, the exit request set and the branch marked ended.
    void StartExit();
    // Per frame: a pending jump without an item playing, else the item's update and, once it is finished,
    // the next step (exit, link, or the choices again).
    void Update();
    // The branch is left for a jump: its background chore stops unless the branch keeps it.
    void PrepareForJump();
    // "DialogJumpToBranch": taken at the next update, when no item plays or the playing one finishes
    // (replacing the item's own link).
    void RequestJump(const String& branchName) { mPendingJump = branchName; }
    // Its dialog has taken it off the stack (a script set another branch) while a call of it may still be
    // on the stack: that call finishes what it is doing, and the branch plays nothing more.
    void TakeOutOfPlay();

    // ---- choices (indices from 0; out of range: nothing, empty) ----
    int32_t GetNumChoices() const { return mChoices.GetSize(); }
    String GetChoiceDispText(int32_t index);
    String GetChoiceFirstLine(int32_t index);
    String GetChoiceName(int32_t index);
    Handle<C3Texture> GetChoiceTexture(int32_t index);
    Symbol GetChoiceUserdata(int32_t index);
    // Plays the chosen item. Refused (console line) while the playing item is in a call (a script of its
    // own, or one of its callbacks, selecting). Whether the item was played.
    bool SelectChoice(int32_t index);
    void ClearChoices();

    DialogItemInstance* GetCurrentItemInstance() const { return mpItemInstance.get(); }
    DialogBranch* GetBranch() const { return mpElem.get(); }
    int32_t GetTransition() const { return mTransition; }
    int32_t GetExitRequest() const { return mExitRequest; }
    const String& GetJumpTarget() const { return mJumpTarget; }

    // The timed text of the playing item's exchange has ended.
    void ExchangeDone();
    // The item played next: a new item instance at the item priority, executed.
    void ExecuteItem(const Ptr<DialogItem>& item);
    // The item's memory starts over (current exchange 0, a new shuffle round, visible).
    void ResetItemState(const Ptr<DialogItem>& item);
    // The first enter item that is available and no fallback item (the first one untested with the
    // enter-item behaviour switch on); null when none.
    Ptr<DialogItem> GetFirstEnterItem();
    // The same over the exit items; the first is taken untested in the game the preference
    // "Dialog - Untested Exit Item Game" names ("Tarv1" when it is missing), case ignored.
    Ptr<DialogItem> GetFirstExitItem();
    // The first available fallback enter (exit) item whose fallback input (1, or 3 for exit items, when it
    // is 0) passes TestFallbackInput; null when none.
    Ptr<DialogItem> FindFallbackEnterItem();
    Ptr<DialogItem> FindFallbackExitItem();
    // 1: no first enter item; 2: no choice that is available and no fallback; 3: no first exit item.
    bool TestFallbackInput(int32_t input);

    // A call of the branch, of its playing item or of an item it replaced.
    bool IsInCall() const override;
    void SuspendBackgroundChores() override;
    void ResumeBackgroundChores() override;
    MetaClassDescription* GetMetaClassDescription() override;

private:
    enum Phase : int32_t { ePhaseEnter = 0, ePhaseChoice = 1, ePhaseExit = 2 };

    // The first item of the list that is available and not a fallback item, or its first untested.
    Ptr<DialogItem> FirstOf(const DArray<int>& list, bool untested);
    Ptr<DialogItem> FindFallback(const DArray<int>& list, int32_t defaultInput);
    // A choice at the index, or null.
    Ptr<DialogItem> Choice(int32_t index) const;
    void NotifyRunOfChoices();

    bool mbItemsReset = false;
    bool mbBegun = false;
    bool mbExitScriptRun = false;
    bool mbEnterItemsDone = false;
    bool mbExitItemsDone = false;
    int32_t mTransition = eTransitionNone;
    int32_t mExitTrigger = 0;
    int32_t mExitRequest = 0;
    String mJumpTarget;
    int32_t mPhase = ePhaseEnter;
    std::unique_ptr<DialogItemInstance> mpItemInstance;
    DCArray<Ptr<DialogItem>> mChoices;
    String mPendingJump;
    bool mbOutOfPlay = false;
    RetiredInstances<DialogItemInstance> mRetired;
};

// "class DialogBaseInstance<class DialogBranch>", which branch instances answer as their description: as
// the item instance's.
template <> MetaClassDescription* GetMetaClassDescription<DialogBaseInstance<DialogBranch>>();
