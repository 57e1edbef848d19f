// What a script thread waits for: its state and wait bits, timed sleeps, sleep handlers, and the wake
// callbacks it puts into controllers' and dialogs' end-callback lists; ending a wait, and the sleep
// handlers no thread waits for any more.
#include "foundation/Callbacks.h"
#include "foundation/CallbackList.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptObjectRegistry.h"
#include "script/ScriptObjectSeams.h"
#include "script/ScriptSleepHandler.h"

namespace {

// A method of a thread object in a controller's or dialog's end-callback list. While it exists it holds
// one count on the thread, so a thread that something may still wake is never released. Equal to any
// method callback on the same object and method, so a temporary one finds it for removal.
template <class Arg> class ScriptWakeCallback final : public MethodImplBase<void(Arg)> {
    using Base = MethodImplBase<void(Arg)>;

public:
    using Method = void (ScriptObject::*)(Arg);
    ScriptWakeCallback(ScriptObject* thread, Method method) : Base(thread, method) {
        thread->AdjustRefCount(1);
    }
    ~ScriptWakeCallback() override { Thread()->AdjustRefCount(-1); }

    const void* GetTargetObject() const override { return this->mpObject; }
    using FunctionBase::Call;
    void Call(const void* value1, MetaClassDescription*) override {
        this->template CallAs<ScriptObject>(value1);
    }

    static void* operator new(std::size_t bytes) noexcept {
        static_assert(sizeof(ScriptWakeCallback) == kMethodCallbackBytes, "method callbacks share one size");
        return callback_detail::AllocFunctionBase(bytes, "MethodOptimizedImpl");
    }
    static void operator delete(void* p, std::size_t bytes) { callback_detail::FreeFunctionBase(p, bytes); }

private:
    ScriptObject* Thread() const { return static_cast<ScriptObject*>(this->mpObject); }
};

using ControllerWake = ScriptWakeCallback<PlaybackController*>;
using DialogWake = ScriptWakeCallback<int>;

// Adds a wake callback to a list; a list that is missing, or a callback pool that is exhausted, leaves
// the thread asleep until it is woken another way or killed.
template <class Wake> void AddWake(CallbackList* list, ScriptObject* thread, typename Wake::Method method) {
    if (list)
        list->Add(new Wake(thread, method));
}

template <class Wake>
void RemoveWake(CallbackList* list, ScriptObject* thread, typename Wake::Method method) {
    if (!list)
        return;
    const Wake like(thread, method);
    list->Remove(&like);
}

} // namespace

void LetGoOfSleepHandler(ScriptSleepHandler* handler) {
    if (!handler)
        return;
    if (handler->IsDone()) {
        delete handler;
        return;
    }
    handler->Abandon();
    GetScriptObjectRegistry().mAbandonedHandlers.push_back(handler);
}

uint32_t ScriptObject::GetThreadFlags() const {
    const ThreadData* const data = GetThreadData();
    return data ? data->mFlags : 0;
}

void ScriptObject::SetThreadState(uint32_t state) {
    ThreadData* const data = GetThreadData();
    if (!data)
        return;
    if (state & (eThread_Executing | eThread_Dead))
        ClearWaits();
    if (state & eThread_Dead)
        GetScriptObjectRegistry().mbDeadThreadsPossible = true;
    data->mFlags = (data->mFlags & ~kThreadStateMask) | (state & kThreadStateMask);
}

void ScriptObject::SetWaitFlags(uint32_t bits) {
    if (ThreadData* const data = GetThreadData())
        data->mFlags = (data->mFlags & ~kWaitMask) | (bits & kWaitMask);
}

void ScriptObject::SetSleepTime(float seconds) {
    ThreadData* const data = GetThreadData();
    if (!data)
        return;
    ClearWaits();
    SetWaitFlags(eWait_Time);
    data->mSleepTime = seconds;
}

void ScriptObject::SetSleepHandler(ScriptSleepHandler* handler) {
    ThreadData* const data = GetThreadData();
    if (!data) {
        LetGoOfSleepHandler(handler);
        return;
    }
    // The same handler again must not be abandoned and waited for at once.
    if (data->mpSleepHandler != handler || !(data->mFlags & eWait_SleepHandler)) {
        ClearWaits();
        data->mpSleepHandler = handler;
    }
    SetWaitFlags(eWait_SleepHandler);
}

void ScriptObject::WaitOnController(PlaybackController* controller) {
    ThreadData* const data = GetThreadData();
    if (!data)
        return;
    ClearWaits();
    SetWaitFlags(eWait_Controller);
    data->mpController = controller;
    if (!controller)
        return;
    gScriptObjectSeams.PlaybackControllerModifyRefCount(controller, 1);
    AddWake<ControllerWake>(gScriptObjectSeams.PlaybackControllerGetEndCallbacks(controller), this,
                            &ScriptObject::OnControllerDone);
}

void ScriptObject::WaitOnDialog(int32_t id) {
    ThreadData* const data = GetThreadData();
    if (!data)
        return;
    ClearWaits();
    SetWaitFlags(eWait_Dialog);
    data->mDialogInstanceID = id;
    AddWake<DialogWake>(gScriptObjectSeams.DialogInstanceGetEndCallbacks(id), this,
                        &ScriptObject::OnDialogDone);
}

void ScriptObject::WaitOnDlg(int32_t id) {
    ThreadData* const data = GetThreadData();
    if (!data)
        return;
    ClearWaits();
    SetWaitFlags(eWait_Dialog);
    data->mDlgInstanceID = id;
    AddWake<DialogWake>(gScriptObjectSeams.DlgInstanceGetEndCallbacks(id), this, &ScriptObject::OnDlgDone);
}

void ScriptObject::ClearWaits() {
    ThreadData* const data = GetThreadData();
    if (!data)
        return;
    if (data->mFlags & eWait_Controller) {
        if (PlaybackController* const controller = data->mpController) {
            data->mpController = nullptr;
            RemoveWake<ControllerWake>(gScriptObjectSeams.PlaybackControllerGetEndCallbacks(controller), this,
                                       &ScriptObject::OnControllerDone);
            gScriptObjectSeams.PlaybackControllerModifyRefCount(controller, -1);
        }
        data->mFlags &= ~eWait_Controller;
    }
    if (data->mFlags & eWait_SleepHandler) {
        ScriptSleepHandler* const handler = data->mpSleepHandler;
        data->mpSleepHandler = nullptr;
        LetGoOfSleepHandler(handler);
        data->mFlags &= ~eWait_SleepHandler;
    }
    if (data->mFlags & eWait_Dialog) {
        if (data->mDialogInstanceID != -1) {
            RemoveWake<DialogWake>(gScriptObjectSeams.DialogInstanceGetEndCallbacks(data->mDialogInstanceID),
                                   this, &ScriptObject::OnDialogDone);
            data->mDialogInstanceID = -1;
        }
        if (data->mDlgInstanceID != -1) {
            RemoveWake<DialogWake>(gScriptObjectSeams.DlgInstanceGetEndCallbacks(data->mDlgInstanceID), this,
                                   &ScriptObject::OnDlgDone);
            data->mDlgInstanceID = -1;
        }
        data->mFlags &= ~eWait_Dialog;
    }
    // Entering Executing or Dead ends every wait: a timed one too.
    data->mSleepTime = 0.0f;
    data->mFlags &= ~(eWait_UntilWoken | eWait_Time);
}

void ScriptObject::OnControllerDone(PlaybackController*) {
    ScriptManager::WakeThread(this, 0);
}

void ScriptObject::OnDialogDone(int32_t) {
    ScriptManager::WakeThread(this, 0);
}

void ScriptObject::OnDlgDone(int32_t) {
    ScriptManager::WakeThread(this, 0);
}

void ScriptObject::SetSleepAllowed(bool allowed) {
    if (allowed)
        mFlags &= ~eFlag_SleepNotAllowed;
    else
        mFlags |= eFlag_SleepNotAllowed;
}

void ScriptManager::PollSleepHandlers() {
    List<ScriptSleepHandler*>& handlers = GetScriptObjectRegistry().mAbandonedHandlers;
    for (auto it = handlers.begin(); it != handlers.end();) {
        ScriptSleepHandler* const handler = *it;
        handler->Poll();
        if (handler->IsDone()) {
            it = handlers.erase(it);
            delete handler;
        } else {
            ++it;
        }
    }
}
