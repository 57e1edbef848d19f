// DialogInstance: one run of a legacy dialog or solo item, owned by the dialog manager, which starts,
// updates, stops and deletes it and hands out its id.
#pragma once
#include <cstdint>
#include <memory>

#include "foundation/CallbackList.h"
#include "foundation/String.h"
#include "object/Handle.h"

class DialogResource;
class FunctionBase;

// What the manager relies on of a run: the resource, the new-choice callback, the stop callbacks that
// script threads waiting for the run sit in, the notify-end flag, the finished flag and whether it plays
// a solo item. Playing the dialog's branches and items belongs to the dialog, branch and item instances
// that the run will hold; until they exist a started run waits until it is stopped. Main thread only.
class DialogInstance {
public:
    // Takes ownership of the callback (may be null).
    DialogInstance(const Handle<DialogResource>& resource, FunctionBase* newChoiceCallback);
    DialogInstance(const DialogInstance&) = delete;
    DialogInstance& operator=(const DialogInstance&) = delete;
    ~DialogInstance();

    // Plays the named dialog from the named branch. Refused (console line) while the run plays a solo
    // item; a resource that cannot be had, or a name that is no dialog of it, stops the run.
    void StartDialog(const String& dialogName, const String& branchName);
    // Plays the named solo item. Refused (console line) once the run plays a dialog; a resource that
    // cannot be had, or a name that is no solo item of it, stops the run.
    void StartSoloItem(const String& itemName);
    // One frame of the run.
    void Update();
    // Runs the stop callbacks with the run's id, marks it finished and forgets the active dialog. May run
    // more than once.
    void Stop();
    // Calls the new-choice callback with the run's id.
    void NotifyNewChoices();
    // Asks the current item to advance its current line at its next step.
    void AdvanceCurrentLine() {}

    bool GetNotifyEnd() const { return mbNotifyEnd; }
    void SetNotifyEnd(bool notify) { mbNotifyEnd = notify; }
    bool IsFinished() const { return mbFinished; }
    bool PlaysSoloItem() const { return !mSoloItemName.empty(); }
    const String& GetActiveDialogName() const { return mActiveDialogName; }
    const String& GetSoloItemName() const { return mSoloItemName; }
    const Handle<DialogResource>& GetResource() const { return mhResource; }
    // The resource's object, loaded on demand; null when it cannot be had.
    DialogResource* GetResourceObject() const;
    CallbackList& GetStopCallbacks() { return mStopCallbacks; }

    // Set by the manager right after construction; -1 until then.
    int32_t mInstanceID = -1;

private:
    // The id the manager knows the run by (running, queued or pending), -1 when none.
    int32_t GetID() const;

    bool mbNotifyEnd = true;
    bool mbFinished = false;
    Handle<DialogResource> mhResource;
    std::unique_ptr<FunctionBase> mpNewChoiceCallback;
    CallbackList mStopCallbacks;
    String mActiveDialogName;
    String mActiveBranchName;
    String mSoloItemName;
};
