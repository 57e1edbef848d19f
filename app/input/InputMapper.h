// InputMapper: a named resource (".imap", held through Handle<InputMapper>) whose mappings name, for
// an input code and an event type, the script function to call; the one input queue that window
// messages, devices and scripts fill; and the per-frame step that hands every queued event to every
// active mapper in the order they became active.
//
// Main thread only: the queue, the two mapper lists and the mappers have no locks.
#pragma once
#include <cstdint>

#include "app/input/AgentRef.h"
#include "app/input/InputCodes.h"
#include "foundation/CallbackList.h"
#include "foundation/DArray.h"
#include "foundation/DCArray.h"
#include "foundation/LinkedList.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "object/MetaClassGetter.h"

class FunctionBase;
class HandleObjectInfo;
class MetaClassDescription;

class InputMapper : public ListNode<InputMapper> {
public:
    // The text in a mapped function name that an event's agent name replaces.
    static constexpr const char* kAgentTag = "<AGENT>";
    // No controller override: the event's own controller index is passed on.
    static constexpr int32_t kNoControllerOverride = -1;
    // No controller or cursor.
    static constexpr int32_t kNoController = -1;
    // SetCallback drops a call's argument list: the "(" and at most this many characters after it.
    static constexpr int32_t kCallbackArgumentsCut = 999;

    struct EventMapping {
        EventMapping() = default;
        // A copy carries the four described fields, without the cached reference or the callbacks.
        EventMapping(const EventMapping& other);
        EventMapping& operator=(const EventMapping& other);
        // Moving inside the array (growth, removal of an earlier mapping) keeps both.
        EventMapping(EventMapping&& other) noexcept;
        EventMapping& operator=(EventMapping&& other) noexcept;
        // Releases the cached reference; the callbacks go with their list.
        ~EventMapping();
        // Releases the cached reference and forgets it.
        void ReleaseScriptRef();

        int32_t mInputCode = kInputNone;
        int32_t mEvent = eInputBegin;
        String mScriptFunction;
        // The script function looked up by name, 0 when none (not serialised).
        int32_t mScriptRef = 0;
        // Engine callbacks taking the event (not serialised).
        CallbackList mNativeCallbacks;
        int32_t mControllerIndexOverride = kNoControllerOverride;
    };

    struct RawEvent {
        int32_t mKey = kInputNone;
        int32_t mType = eInputBegin;
        // Device fractions for mouse events, deflection for stick events: as the producer says.
        float mX = 0.0f;
        float mY = 0.0f;
        int32_t mController = kNoController;
        // The mappers the event is for; empty: every active mapper.
        DArray<InputMapper*> mIMAPFilter;
        // The agent the event concerns, possibly none (not part of the type description).
        AgentRef mAgent;
    };

    InputMapper() = default;
    // A copy has the name and mappings, and is inactive, unowned and outside the cache.
    InputMapper(const InputMapper& other);
    InputMapper& operator=(const InputMapper&) = delete;
    // Deactivates first (leaving its list), then forgets its cache entry.
    ~InputMapper();

    // ---- the queue and the frame step ----
    // Appends an event while input is enabled (its filter holds the target when one is given);
    // drops it at once while input is disabled.
    static void QueueEvent(int32_t code, int32_t type, float x, float y, Agent* agent, int32_t controller,
                           InputMapper* target);
    // The frame step: joystick, raw mouse moves and cursor positions, then (input enabled) pending
    // mappers join the active ones, rollover events for cursor 0, and every queued event to every
    // active mapper, head to tail; events queued meanwhile follow in the same pass. The queue is
    // empty afterwards.
    static void UpdateAll();
    // Engine shutdown: every active mapper, then every pending one, is deactivated.
    static void DeactivateAll();
    // Script-host shutdown: the mappers of both lists release their owner references (except -1)
    // and forget them; their active flags stay.
    static void ReleaseAllOwners();
    // Empties the queue and forgets the agent last reported under cursor 0 (engine shutdown, after the
    // scenes took their agents; tests).
    static void ClearQueue();
    // The agent last reported as rolled over is forgotten without an end event: the agent under the
    // cursor counts as newly rolled over at the next check.
    static void ForgetRolloverAgent();
    // The events waiting for the next frame step (tests and diagnostics).
    static const DCArray<RawEvent>& GetQueue();
    // The mappers that receive events, in dispatch order, and those that join at the next step.
    static const LinkedList<InputMapper>& GetActiveList();
    static const LinkedList<InputMapper>& GetPendingList();

    // ---- names (input code names) ----
    // The display name of a code, followed by the controller codes that the platform input mapper
    // maps onto it: "Mouse Left Button (Xbox A, Wii A, PS3 Cross)"; " - UNKNOWN - " for a code
    // without a name.
    static String GetInputCodeName(InputCode code);
    // The name of a console-pad code (0x1100-0x1400): "Xbox A"; " - UNKNOWN - " for others.
    static String GetControllerCodeName(InputCode code);

    // ---- activation and owners ----
    // Activation locks the cache entry and queues the mapper on the pending list (it receives
    // events from the next frame step on); deactivation empties the owners (releasing their
    // references), unlocks the entry and leaves both lists. Either change releases every mapping's
    // cached reference.
    void SetActive(bool active);
    bool IsActive() const { return mbActive; }
    // Owners are handler tables (script references in the globals table) whose methods of the
    // mapped names are called instead of global functions. The first owner activates the mapper, the
    // removal of the last deactivates it.
    void AddOwner(int32_t ref);
    void RemoveOwner(int32_t ref);
    const Set<int32_t>& GetOwners() const { return mOwners; }

    // ---- mappings (indices are the caller's to check) ----
    bool AddEvent(InputCode code, int32_t event, const String& function,
                  int32_t controllerOverride = kNoControllerOverride);
    // The mapping of an engine callback: no function name; the mapper owns the callback.
    bool AddEventWithCallback(InputCode code, int32_t event, FunctionBase* callback,
                              int32_t controllerOverride = kNoControllerOverride);
    void AddNativeCallback(int index, FunctionBase* callback);
    // Removes mapping i (the last one for an index past it; nothing without mappings); the later ones
    // move down with their references and callbacks.
    void DeleteEvent(int index);
    void SetInput(int index, InputCode code);
    void SetEvent(int index, int32_t event);
    // Values below kNoControllerOverride become it.
    void SetControllerOverride(int index, int32_t controller);
    // Stores the name without its argument list and forgets the cached reference.
    void SetCallback(int index, const String& name);
    int GetEventCount() const { return mMappedEvents.GetSize(); }
    const EventMapping& GetEvent(int index) const { return mMappedEvents[index]; }

    // ---- dispatch ----
    // Offers one event to this mapper: each mapping of the event's code and type calls its script
    // function (or its owners' methods) with an event table, then its native callbacks.
    void HandleEvent(const RawEvent& event);

    // The cache entry (set by the object cache); null for a mapper made outside the cache.
    void SetCacheRecord(HandleObjectInfo* record) { mpCacheRecord = record; }
    HandleObjectInfo* GetCacheRecord() const { return mpCacheRecord; }

    String mName;
    DCArray<EventMapping> mMappedEvents;

private:
    friend struct InputMapperLists;
    // Which global list holds the mapper.
    enum class ListKind { eNone, eActive, ePending };
    // A HandleEvent walking the mappings, kept current by what its handlers do: DeleteEvent moves
    // its index with the mappings, the destructor tells it the mapper is gone, a removed owner is
    // noted (its reference may come back for another handler, or for itself attached again, while
    // the walk still holds the number). Nested walks chain.
    struct DispatchFrame {
        int mIndex = 0;
        bool mbMappingRemoved = false;
        bool mbMapperGone = false;
        Set<int32_t> mRemovedOwners;
        DispatchFrame* mpOuter = nullptr;
    };
    // Tells every walk under way that the owner reference no longer names the handler it took.
    void NoteOwnerRemoved(int32_t ref);

    // Appends a mapping, growing the array by max(10, size) when it is full.
    EventMapping& AppendMapping();
    void ReleaseScriptRefs();
    // Releases every owner reference (except kNoRef) and empties the owner set.
    void ReleaseOwners();

    bool mbActive = false;
    ListKind mList = ListKind::eNone;
    Set<int32_t> mOwners;
    HandleObjectInfo* mpCacheRecord = nullptr;
    DispatchFrame* mpDispatch = nullptr;
};

// The type descriptions: InputMapper (extension "imap"; "mName", "mMappedEvents"; operations 22 set
// name, 0 set cache entry, 16), its mappings ("mInputCode", "mEvent", "mScriptFunction",
// "mControllerIndexOverride"), and the raw event handed to native callbacks.
template <> MetaClassDescription* GetMetaClassDescription<InputMapper>();
template <> MetaClassDescription* GetMetaClassDescription<InputMapper::EventMapping>();
template <> MetaClassDescription* GetMetaClassDescription<InputMapper::RawEvent>();
template <> MetaClassDescription* GetMetaClassDescription<InputMapper*>();

// Whether the input queue takes events: on while the play mode is current, off while a system
// message is shown; off at start.
void SetInputEnabled(bool enabled);
bool IsInputEnabled();
