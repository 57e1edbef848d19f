// DialogInstance: one run of the legacy dialog system, a solo item or one or more dialogs of a dialog
// resource, owned by the dialog manager, which starts, updates, stops and deletes it and hands out its id;
// with the instances that play it, its background chores, and the callbacks through which scripts and the
// dialog user interface hear of new choices and of its end.
#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "foundation/CallbackList.h"
#include "foundation/DArray.h"
#include "foundation/Map.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/Handle.h"
#include "object/MetaClassGetter.h"

class C3Texture;
class DialogBranchInstance;
class DialogDialogInstance;
class DialogItemInstance;
class DialogResource;
class FunctionBase;
class PlaybackController;

// A run never plays a dialog and a solo item together. Dialogs it has entered stay with it: a continue to
// another dialog and back resumes the first where it stood. Nothing of the run outlives it but the
// elements' state sets (DialogBaseInstance). Main thread only.
class DialogInstance {
public:
    // The priority of the run's dialog and solo item instances.
    static constexpr int32_t kInstancePriority = -998;

    // One entry of the background-chore table: the priority of every push of the chore (the last in
    // force) and the controller that plays it, held once.
    struct BGChoreState {
        DArray<int> mPriorityStack;
        Ptr<PlaybackController> mChorePBC;
    };

    // Keeps the resource locked for the run's life; takes ownership of the callback (may be null).
    DialogInstance(const Handle<DialogResource>& resource, FunctionBase* newChoiceCallback);
    DialogInstance(const DialogInstance&) = delete;
    DialogInstance& operator=(const DialogInstance&) = delete;
    // Stops the acting begun under its id, pops every background chore once, deletes its instances and
    // lets the resource go.
    ~DialogInstance();

    // ---- what the manager does ----
    // Makes the dialog the active one and continues it (a dialog entered before resumes where it stood;
    // the branch matters only for a new one). Refused (console line) while a solo item plays; a resource
    // that cannot be had stops the run, and so does a dialog it lacks when the run has entered none yet. A
    // stopped run starts nothing.
    void StartDialog(const String& dialogName, const String& branchName);
    // Plays the solo item. Refused (console line) once the run has entered a dialog; a resource that
    // cannot be had, or an item that is missing or not available, stops the run. A stopped run starts
    // nothing.
    void StartSoloItem(const String& itemName);
    // One frame: the active dialog (its end ends the run and deletes every dialog of it) or the solo
    // item (its end ends the run).
    void Update();
    // Marks the run finished, runs the end callbacks with its id and forgets the active dialog. May run
    // more than once; only the first runs the callbacks. The manager deletes a finished run at its next
    // update.
    void Stop();

    // ---- steering ----
    // "DialogSetBranch": the dialog's branch stack becomes that branch (the dialog instance made when the
    // run has none yet), without making the dialog active. A dialog or branch the resource lacks is
    // reported and changes nothing.
    void SetActiveBranch(const String& dialogName, const String& branchName);
    // The current item's subtitle runs to its end at the item's next update.
    void AdvanceCurrentLine();
    // Calls the new-choice callback with the run's id.
    void NotifyNewChoices();
    // The timed text of the exchange playing now has ended.
    void ExchangeDone();

    // ---- the choices of the active dialog's top branch (0 to GetNumChoices() - 1; nothing, empty
    // without them) ----
    int32_t GetNumChoices() const;
    String GetChoiceDispText(int32_t index) const;
    String GetChoiceFirstLine(int32_t index) const;
    String GetChoiceName(int32_t index) const;
    Handle<C3Texture> GetChoiceTexture(int32_t index) const;
    Symbol GetChoiceUserdata(int32_t index) const;
    // Whether the choice was played: false without one at the index, or while the playing item refuses.
    bool SelectChoice(int32_t index);

    // ---- instances ----
    DialogItemInstance* GetSoloItemInstance() const { return mpSoloItemInstance.get(); }
    // The entry of the active dialog, or null.
    DialogDialogInstance* GetActiveDialogInstance() const;
    // The solo item instance, else the item the active dialog's top branch plays; null when none.
    DialogItemInstance* GetCurrentItemInstance() const;
    // A new dialog instance of the dialog (null, with a console line, when the resource lacks it), kept
    // under the name.
    DialogDialogInstance* CreateDialogInstance(const String& dialogName, const String& startBranchName);
    // The entry whose dialog has that name, case ignored; null when none.
    DialogDialogInstance* FindDialogInstanceByDialogName(const String& dialogName) const;
    void DeleteDialogInstances();

    // ---- background chores, by chore resource name ----
    bool HasBGChore(const String& choreName) const;
    // The chore starts at the priority (faded in with the chore's fade flag, looping with its loop flag),
    // or, playing already, takes the priority; either way one more push.
    void PushBGChore(const String& choreName, int32_t priority);
    // One push undone: the chore goes back to the priority below, or with its last push it stops (faded
    // out with the fade flag, killed without). Nothing for a name not in the table.
    void PopBGChore(const String& choreName);
    // One push of every chore undone.
    void PopAllBGChores();
    // Every push of every chore undone, so that each chore stops as at its last pop.
    void EndAllBGChores();
    const Map<String, BGChoreState>& GetBGChores() const { return mBGChores; }

    // ---- state ----
    bool GetNotifyEnd() const { return mbNotifyEnd; }
    void SetNotifyEnd(bool notify) { mbNotifyEnd = notify; }
    bool IsFinished() const { return mbFinished; }
    bool PlaysSoloItem() const { return mpSoloItemInstance != nullptr; }
    const String& GetActiveDialogName() const { return mActiveDialogName; }
    const Handle<DialogResource>& GetResource() const { return mhResource; }
    // The resource's object, loaded on demand; null when it cannot be had.
    DialogResource* GetResourceObject() const;
    // What script threads waiting for the run sit in.
    CallbackList& GetStopCallbacks() { return mEndCallbacks; }
    // Whether a call of the run, or of one of its instances, is on the stack: the scripts it runs may
    // end every dialog (closing the scenes), and the manager then keeps the run until the calls return.
    bool IsInCall() const;

    // Set by the manager right after construction; -1 until then.
    int32_t mInstanceID = -1;

private:
    // The id the manager knows the run by (running, queued or pending), else mInstanceID.
    int32_t GetID() const;
    DialogBranchInstance* GetCurrentBranchInstance() const;
    // The key of the entry for the dialog name: the name itself, else one equal to it but for case.
    const String* FindDialogKey(const String& dialogName) const;

    bool mbNotifyEnd = true;
    bool mbFinished = false;
    HandleLock<DialogResource> mhResource;
    std::unique_ptr<FunctionBase> mpNewChoiceCallback;
    CallbackList mEndCallbacks;
    std::map<String, std::unique_ptr<DialogDialogInstance>> mDialogInstances;
    String mActiveDialogName;
    std::unique_ptr<DialogItemInstance> mpSoloItemInstance;
    Map<String, BGChoreState> mBGChores;
    int32_t mCallDepth = 0;
};

// "struct DialogInstance::BGChoreState": mPriorityStack (DArray<int>), mChorePBC (a Ptr, never stored);
// made, copied and ended as a value. The table's Map has the container description of its kind.
template <> MetaClassDescription* GetMetaClassDescription<DialogInstance::BGChoreState>();
