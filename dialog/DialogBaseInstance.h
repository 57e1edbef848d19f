// DialogBaseInstance<T>: what every instance of a playing dialog element holds (the element, the run's
// id, a priority, the element's background chore and its state set in the run-time dialog state), and
// RunDialogScript, through which the instances run their elements' scripts.
#pragma once
#include <cstdint>

#include "dialog/DialogCalls.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"

class DialogBranch;
class DialogDialog;
class DialogItem;
class MetaClassDescription;
class PropertySet;

// Runs the text as a script chunk and drops its results; an empty text runs nothing, and so does any
// text while there is no script host (a console line then).
void RunDialogScript(const String& code);

// T is DialogDialog, DialogBranch or DialogItem. The element belongs to its resource; the instance does not
// count it. Main thread only.
//
// The state set is the own key of the instance's name in "runtime_dialog_logic.prop": an embedded set
// whose parent is the element kind's default set, so reads answer the defaults where the state holds
// nothing. It is the one thing that outlives the instance and the run: on the instance's end the keys
// equal to the defaults go, and a set left empty goes too (at once, or at the manager's next update).
template <class T> class DialogBaseInstance {
public:
    // An empty name stands for the element's mUID in unsigned decimal, so every instance of one element
    // shares one state set (every creator in the engine passes an empty name).
    DialogBaseInstance(const Ptr<T>& element, const String& name, int32_t dialogInstanceID, int32_t priority);
    DialogBaseInstance(const DialogBaseInstance&) = delete;
    DialogBaseInstance& operator=(const DialogBaseInstance&) = delete;
    // Lets go of the state set.
    virtual ~DialogBaseInstance();

    // What the instance's own background chore does while a dialog is suspended; nothing here.
    virtual void SuspendBackgroundChores() {}
    virtual void ResumeBackgroundChores() {}
    virtual MetaClassDescription* GetMetaClassDescription() = 0;
    // The most-derived object, for reflection.
    void* GetMetaObject() { return GetObjectPointer(); }
    virtual void* GetObjectPointer() { return this; }

    int32_t GetPriority() const { return mPriority; }

    // The state set, made when absent; null when there is no run-time dialog state (no object cache).
    PropertySet* GetRuntimeProps();
    // Whether the run-time dialog state holds the state set among its own keys.
    bool HasRuntimeProps() const;

    // Starts the element's own background chore (never a parent's) on the run, once per instance: false
    // when started already, or when the element has none or it cannot be loaded (tried again at the next
    // start). The run plays one chore of a name once: unless the background-chore behaviour version 2 is
    // on, a chore the run plays already is neither pushed again nor popped by this instance.
    bool StartBackgroundChore();
    // Pops what this instance pushed, on its run when the run is still there.
    void StopBackgroundChore();

    // Whether a call of this instance (or of an instance it owns) is on the stack: the scripts such a call
    // runs may take the instance out of play, and its owner then keeps it until the calls have returned.
    virtual bool IsInCall() const { return mCallDepth > 0; }

protected:
    // Marks a call of the instance for its length.
    class CallScope : public DialogCallScope {
    public:
        explicit CallScope(DialogBaseInstance& instance) : DialogCallScope(instance.mCallDepth) {}
    };

    // Hands the owed pop over to the caller: the pushed chore's name (empty when none was owed), and the
    // instance owes nothing any more.
    String TakeBackgroundChorePush();
    // Whether the run has been stopped (or is gone): what a stopped run's instances begin is cut short.
    bool RunStopped() const;

    Ptr<T> mpElem;
    String mName;
    int32_t mDialogInstanceID;
    bool mbBGChoreStarted = false;
    bool mbSuspended = false;
    int32_t mPriority;
    bool mbBGChorePushed = false;

private:
    void MarkRuntimePropsKey();
    void ReleaseRuntimeProps();

    // The name pushed on the run: popped as it was pushed, whatever the element's handle says by then.
    String mPushedChoreName;
    int32_t mCallDepth = 0;
};

extern template class DialogBaseInstance<DialogDialog>;
extern template class DialogBaseInstance<DialogBranch>;
extern template class DialogBaseInstance<DialogItem>;
