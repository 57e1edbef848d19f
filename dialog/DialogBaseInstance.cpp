// The part every dialog element instance shares: its state set in the run-time dialog state and its
// background chore on the run; and the element scripts.
#include "dialog/DialogBaseInstance.h"

#include "chore/Chore.h"
#include "dialog/DialogBranch.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogInstance.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogManager.h"
#include "dialog/DialogResource.h"
#include "foundation/Console.h"
#include "foundation/Symbol.h"
#include "object/PropertySet.h"
#include "script/ScriptManager.h"

void RunDialogScript(const String& code) {
    if (code.empty())
        return;
    // The skipped text goes into the console line, so a missing script host shows which element
    // script did not run.
    if (!ScriptManager::GetState()) {
        ConsoleLine(eConsoleError, DialogResource::kChannel) << "No script host: " << code << " not run";
        return;
    }
    ScriptManager::RunString(code);
}

namespace {

// The handle is stored in the caller's variable, so it stays in scope for as long as the caller
// works with the plain pointer returned here. Callers have to test that pointer for null.
PropertySet* RuntimeDialogLogic(Handle<PropertySet>& holder) {
    holder = DialogManager::Get().GetRuntimeDialogLogic();
    return holder.GetObject();
}

} // namespace

template <class T>
DialogBaseInstance<T>::DialogBaseInstance(const Ptr<T>& element, const String& name, int32_t dialogInstanceID,
                                          int32_t priority)
    : mpElem(element), mName(name), mDialogInstanceID(dialogInstanceID), mPriority(priority) {
    // The name has to be settled before the key is marked, because it is the key: an element with
    // mUID 4711 uses the key "4711".
    if (mName.empty() && mpElem)
        mName = String(mpElem->mUID);
    MarkRuntimePropsKey();
}

template <class T> DialogBaseInstance<T>::~DialogBaseInstance() {
    // Only the state set is let go here. A background chore still pushed stays on the run unless
    // StopBackgroundChore, or whoever called TakeBackgroundChorePush, pops it.
    ReleaseRuntimeProps();
}

template <class T> void DialogBaseInstance<T>::MarkRuntimePropsKey() {
    Handle<PropertySet> holder;
    if (PropertySet* const runtime = RuntimeDialogLogic(holder))
        runtime->ClearKeyUnsetFlag(Symbol(mName));
}

template <class T> PropertySet* DialogBaseInstance<T>::GetRuntimeProps() {
    Handle<PropertySet> holder;
    PropertySet* const runtime = RuntimeDialogLogic(holder);
    if (!runtime)
        return nullptr;
    const Symbol key(mName);
    // Never kept: a script may clear the run-time state at any time, which ends the embedded set.
    if (PropertySet* const set = runtime->GetKeyValuePtr<PropertySet>(key, false))
        return set;
    // AddKey makes the embedded set under the key, and the second lookup fetches its address. The
    // defaults become its parent only at this point; a set left by an earlier instance is returned
    // above with the values it holds.
    runtime->AddKey(key, ::GetMetaClassDescription<PropertySet>());
    PropertySet* const set = runtime->GetKeyValuePtr<PropertySet>(key, false);
    if (set && mpElem)
        set->AddParent(mpElem->GetDefaultProps());
    return set;
}

template <class T> bool DialogBaseInstance<T>::HasRuntimeProps() const {
    Handle<PropertySet> holder;
    PropertySet* const runtime = RuntimeDialogLogic(holder);
    return runtime && runtime->ExistKey(Symbol(mName), false);
}

template <class T> void DialogBaseInstance<T>::ReleaseRuntimeProps() {
    Handle<PropertySet> holder;
    PropertySet* const runtime = RuntimeDialogLogic(holder);
    const Symbol key(mName);
    if (!runtime || !runtime->ExistKey(key, false))
        return;
    PropertySet* const set = runtime->GetKeyValuePtr<PropertySet>(key, false);
    // Of two own keys, one equal to its default, one survives the stripping. The set is then
    // queued for the manager even if nothing survived; only a set that had no own keys to begin
    // with is removed at once. Another instance of the same name may still use the key, and its
    // next GetRuntimeProps makes the set again.
    if (set && set->GetNumKeys(false) > 0) {
        set->RemoveKeysEqualToParents();
        DialogManager::Get().AddRuntimeKeyForCleanup(mName);
        return;
    }
    runtime->RemoveKey(key);
}

template <class T> bool DialogBaseInstance<T>::StartBackgroundChore() {
    if (mbBGChoreStarted || !mpElem)
        return false;
    const Handle<Chore> chore = mpElem->GetBackgroundChore(false);
    if (chore.IsEmpty())
        return false;
    DialogManager& manager = DialogManager::Get();
    const String& name = chore.GetObjectName();
    // Two instances with the same chore push it once without version 2 and twice with it. Only an
    // instance that pushed records the name, so each push is matched by at most one pop.
    if (DialogInstance* const run = manager.GetDialogInstance(mDialogInstanceID))
        if (manager.HasBehavior(DialogManager::eDialogBehavior_BGChoreVersion2) || !run->HasBGChore(name)) {
            run->PushBGChore(name, mPriority);
            mbBGChorePushed = true;
            mPushedChoreName = name;
        }
    // Set even when nothing was pushed, because the run is gone or plays the chore already.
    // StopBackgroundChore does not reset it, so a stopped instance does not start its chore again.
    mbBGChoreStarted = true;
    return true;
}

template <class T> String DialogBaseInstance<T>::TakeBackgroundChorePush() {
    if (!mbBGChorePushed)
        return String();
    // The debt is cleared before the name is handed out, so a second call returns the empty string
    // and the chore cannot be popped twice.
    mbBGChorePushed = false;
    String name = mPushedChoreName;
    mPushedChoreName = String();
    return name;
}

template <class T> void DialogBaseInstance<T>::StopBackgroundChore() {
    const String name = TakeBackgroundChorePush();
    if (name.empty())
        return;
    // The run is looked up by id each time instead of being kept as a pointer, since it may have
    // ended before its instances.
    if (DialogInstance* const run = DialogManager::Get().GetDialogInstance(mDialogInstanceID))
        run->PopBGChore(name);
}

template <class T> bool DialogBaseInstance<T>::RunStopped() const {
    const DialogInstance* const run = DialogManager::Get().GetDialogInstance(mDialogInstanceID);
    return !run || run->IsFinished();
}

// The member definitions are visible only in this source file and the header declares these
// instantiations extern, so a further element kind needs a line in both places.
template class DialogBaseInstance<DialogDialog>;
template class DialogBaseInstance<DialogBranch>;
template class DialogBaseInstance<DialogItem>;
