// The input queue and the per-frame dispatch: events go to every active mapper in activation order,
// and each mapper calls the script functions (or handler-table methods) its mappings name.
#include "app/input/Cursor.h"
#include "app/input/InputMapper.h"
#include "app/input/InputMapperLists.h"
#include "app/input/PlatformInput.h"
#include "app/seams/SubsystemSeams.h"
#include "app/window/GameWindow.h"
#include "object/Handle.h"
#include "script/ScriptInputEvent.h"
#include "script/ScriptManager.h"
#include "script/ScriptObjectFwd.h"

#include <vector>

namespace {
// The queue grows by max(this, size) when it is full.
constexpr int kQueueGrowthMin = 10;

struct InputQueueState {
    DCArray<InputMapper::RawEvent> mQueue;
    bool mbInputEnabled = false;
    // The agent last reported under cursor 0.
    AgentRef mRolloverAgent;
};

InputQueueState& QueueState() {
    static InputQueueState state;
    return state;
}

bool IsTarget(const InputMapper::RawEvent& event, const InputMapper* mapper) {
    if (event.mIMAPFilter.GetSize() == 0)
        return true;
    for (const InputMapper* target : event.mIMAPFilter)
        if (target == mapper)
            return true;
    return false;
}

// Before the dispatch: pending mappers join (each told alone about the current rollover agent), then
// the agent under cursor 0 is compared with the last one. Rollover events happen at cursor 0.
void ActivatePendingAndTrackRollover() {
    InputQueueState& s = QueueState();
    InputMapperLists& lists = InputMapperLists::Get();
    const bool window = GameWindow::Get() != nullptr;
    float x = 0.0f;
    float y = 0.0f;
    Cursor::GetNormalizedPosByIndex(0, x, y);
    while (InputMapper* const mapper = lists.mPending.GetHead()) {
        lists.Unlink(mapper);
        lists.LinkActive(mapper);
        if (window)
            if (Agent* const agent = s.mRolloverAgent.Get())
                InputMapper::QueueEvent(kInputMouseRollover, eInputBegin, x, y, agent,
                                        InputMapper::kNoController, mapper);
    }
    if (!window)
        return;
    Agent* const found = Cursor::GetAgentUnder(0, Cursor::kAgentPickFlag);
    Agent* const previous = s.mRolloverAgent.Get();
    if (found && found != previous) {
        if (previous)
            InputMapper::QueueEvent(kInputMouseRollover, eInputEnd, x, y, previous,
                                    InputMapper::kNoController, nullptr);
        s.mRolloverAgent.Set(found);
        InputMapper::QueueEvent(kInputMouseRollover, eInputBegin, x, y, found, InputMapper::kNoController,
                                nullptr);
    } else if (!found && previous) {
        InputMapper::QueueEvent(kInputMouseRollover, eInputEnd, x, y, previous, InputMapper::kNoController,
                                nullptr);
        s.mRolloverAgent.Clear();
    }
}

// "<AGENT>" in a mapped name: the first one becomes the agent's name, then every space an '_'.
String FunctionNameFor(const String& mapped, Agent* agent) {
    String name = mapped;
    if (!agent)
        return name;
    const size_t tag = name.Find(InputMapper::kAgentTag);
    if (tag == String::npos)
        return name;
    String agentName;
    gSceneSeams.GetAgentName(agent, agentName);
    name.Erase(tag, std::char_traits<char>::length(InputMapper::kAgentTag));
    name.Insert(tag, agentName.View());
    name.SpacesToUnderscores();
    return name;
}

} // namespace

void SetInputEnabled(bool enabled) {
    QueueState().mbInputEnabled = enabled;
}

bool IsInputEnabled() {
    return QueueState().mbInputEnabled;
}

void InputMapper::QueueEvent(int32_t code, int32_t type, float x, float y, Agent* agent, int32_t controller,
                             InputMapper* target) {
    InputQueueState& s = QueueState();
    if (!s.mbInputEnabled)
        return;
    const int size = s.mQueue.GetSize();
    if (size == s.mQueue.GetCapacity())
        s.mQueue.Reserve(size + (size > kQueueGrowthMin ? size : kQueueGrowthMin));
    RawEvent& event = s.mQueue.PushBackDefault();
    event.mKey = code;
    event.mType = type;
    event.mX = x;
    event.mY = y;
    event.mController = controller;
    // An event for one mapper that could not say so would reach every mapper: it is dropped instead.
    if (target && !event.mIMAPFilter.PushBack(target)) {
        s.mQueue.PopBack();
        return;
    }
    event.mAgent.Set(agent);
}

void InputMapper::ClearQueue() {
    InputQueueState& s = QueueState();
    s.mQueue.Clear();
    s.mRolloverAgent.Clear();
}

void InputMapper::ForgetRolloverAgent() {
    QueueState().mRolloverAgent.Clear();
}

const DCArray<InputMapper::RawEvent>& InputMapper::GetQueue() {
    return QueueState().mQueue;
}

void InputMapper::UpdateAll() {
    PlatformInput::PollJoystick();
    PlatformInput::QueueRawMouseMoves();
    Cursor::UpdateFromWindow();

    InputQueueState& s = QueueState();
    if (!s.mbInputEnabled) {
        s.mQueue.Clear();
        return;
    }
    ActivatePendingAndTrackRollover();

    // Handlers may queue more events: they join this pass. Each event is copied out of the queue
    // before it is offered, so that a growing queue never moves it under a handler.
    InputMapperLists& lists = InputMapperLists::Get();
    for (int i = 0; i < s.mQueue.GetSize(); ++i) {
        const RawEvent event(s.mQueue[i]);
        for (InputMapper* mapper = lists.mActive.GetHead(); mapper; mapper = lists.mpDispatchNext) {
            lists.mpDispatchNext = LinkedList<InputMapper>::GetNext(mapper);
            mapper->HandleEvent(event);
        }
    }
    lists.mpDispatchNext = nullptr;
    s.mQueue.Clear();
}

void InputMapper::HandleEvent(const RawEvent& event) {
    if (!mbActive || !IsTarget(event, this))
        return;
    // Most mappers map nothing of most events: nothing is prepared before a mapping matches.
    int first = 0;
    while (first < mMappedEvents.GetSize() &&
           (mMappedEvents[first].mInputCode != event.mKey || mMappedEvents[first].mEvent != event.mType))
        ++first;
    if (first == mMappedEvents.GetSize())
        return;
    // Kept in memory while its handlers run, whatever they do to the cache.
    HandleObjectInfo* const record = mpCacheRecord;
    HandleBase::ModifyLockCount(record, 1);
    // Handlers may remove mappings or destroy this mapper: the frame follows both.
    DispatchFrame frame;
    frame.mIndex = first;
    frame.mpOuter = mpDispatch;
    mpDispatch = &frame;

    Agent* agent = event.mAgent.Get();
    ScriptInputEvent scriptEvent;
    scriptEvent.mX = event.mX;
    scriptEvent.mY = event.mY;
    if (agent) {
        scriptEvent.mpAgent = gSceneSeams.GetAgentScriptObject(agent);
        gSceneSeams.GetAgentName(agent, scriptEvent.mAgentName);
    }
    // An agent that a handler destroyed is no agent from then on: its script object went with it.
    const auto forgetDestroyedAgent = [&] {
        if (agent && !event.mAgent.Get()) {
            agent = nullptr;
            scriptEvent.mpAgent = nullptr;
            scriptEvent.mAgentName.clear();
        }
    };
    MetaClassDescription* const eventType = GetMetaClassDescription<RawEvent>();

    // Handlers may add mappings: the count is read again after each one. Mappings are reached by
    // index only, never held across a call: an added one may move the array.
    for (; frame.mIndex < mMappedEvents.GetSize(); ++frame.mIndex) {
        const int i = frame.mIndex;
        if (mMappedEvents[i].mInputCode != event.mKey || mMappedEvents[i].mEvent != event.mType)
            continue;
        frame.mbMappingRemoved = false;
        forgetDestroyedAgent();
        const String function = FunctionNameFor(mMappedEvents[i].mScriptFunction, agent);
        // A mapper that a handler deactivated is on neither list, where the script host's end would
        // find its references: what it looks up now is released after the call.
        int32_t uncachedRef = 0;
        if (mOwners.empty() && mMappedEvents[i].mScriptRef == 0) {
            const int32_t ref = ScriptManager::RefGlobalFunction(function);
            if (mbActive)
                mMappedEvents[i].mScriptRef = ref;
            else
                uncachedRef = ref;
        }
        scriptEvent.mCode = mMappedEvents[i].mInputCode;
        scriptEvent.mType = mMappedEvents[i].mEvent;
        scriptEvent.mController = mMappedEvents[i].mControllerIndexOverride != kNoControllerOverride
                                      ? mMappedEvents[i].mControllerIndexOverride
                                      : event.mController;
        lua_State* const L = ScriptManager::GetState();
        if (!mOwners.empty()) {
            // The owners attached as the mapping starts are called. A method may add or remove owners:
            // a removed one is not called any more, not even when its reference number came back for
            // a handler attached meanwhile (that one is new, and waits for the next mapping).
            const std::vector<int32_t> owners(mOwners.begin(), mOwners.end());
            frame.mRemovedOwners.clear();
            for (const int32_t owner : owners) {
                if (frame.mbMapperGone)
                    break;
                forgetDestroyedAgent();
                if (owner != ScriptManager::kNoRef && mOwners.Contains(owner) &&
                    !frame.mRemovedOwners.Contains(owner))
                    ScriptManager::CallInputMethod(L, owner, function, scriptEvent);
            }
        } else if (const int32_t ref = uncachedRef ? uncachedRef : mMappedEvents[i].mScriptRef; ref != 0) {
            ScriptManager::CallInputHandler(L, ref, scriptEvent);
        }
        if (uncachedRef != 0)
            ScriptManager::ReleaseRef(uncachedRef);
        if (frame.mbMapperGone)
            break;
        // A removed mapping took its callbacks with it; the running one may have moved down.
        if (!frame.mbMappingRemoved)
            mMappedEvents[frame.mIndex].mNativeCallbacks.Call(&event, eventType);
        if (frame.mbMapperGone)
            break;
    }
    if (!frame.mbMapperGone)
        mpDispatch = frame.mpOuter;
    HandleBase::ModifyLockCount(record, -1);
}
