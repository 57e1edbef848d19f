// Input mappers: their mappings, activation through the two global lists, and owners.
#include "app/input/InputMapper.h"

#include "app/input/InputMapperLists.h"
#include "object/Handle.h"
#include "script/ScriptManager.h"

#include <utility>

namespace {
// The mapping array grows by max(this, size) when it is full.
constexpr int kMappingGrowthMin = 10;
} // namespace

// ---- EventMapping ----

InputMapper::EventMapping::EventMapping(const EventMapping& other)
    : mInputCode(other.mInputCode), mEvent(other.mEvent), mScriptFunction(other.mScriptFunction),
      mControllerIndexOverride(other.mControllerIndexOverride) {}

// The target gives up its own cached reference and callbacks before it takes the four fields, and
// the source keeps its own. Two mappings therefore never hold the same reference number, which
// their destructors would otherwise release twice.
InputMapper::EventMapping& InputMapper::EventMapping::operator=(const EventMapping& other) {
    // Without this test, self-assignment would release the mapping's reference and clear its
    // callbacks.
    if (this == &other)
        return *this;
    ReleaseScriptRef();
    mNativeCallbacks.Clear();
    mInputCode = other.mInputCode;
    mEvent = other.mEvent;
    mScriptFunction = other.mScriptFunction;
    mControllerIndexOverride = other.mControllerIndexOverride;
    return *this;
}

// The exchange leaves 0 in the source, so its destructor releases nothing and the reference has
// one holder throughout.
InputMapper::EventMapping::EventMapping(EventMapping&& other) noexcept
    : mInputCode(other.mInputCode), mEvent(other.mEvent), mScriptFunction(std::move(other.mScriptFunction)),
      mScriptRef(std::exchange(other.mScriptRef, 0)), mNativeCallbacks(std::move(other.mNativeCallbacks)),
      mControllerIndexOverride(other.mControllerIndexOverride) {}

InputMapper::EventMapping& InputMapper::EventMapping::operator=(EventMapping&& other) noexcept {
    if (this == &other)
        return *this;
    // This must precede the exchange below: overwriting mScriptRef first would lose the old number
    // with its reference unreleased.
    ReleaseScriptRef();
    mInputCode = other.mInputCode;
    mEvent = other.mEvent;
    mScriptFunction = std::move(other.mScriptFunction);
    mScriptRef = std::exchange(other.mScriptRef, 0);
    mNativeCallbacks = std::move(other.mNativeCallbacks);
    mControllerIndexOverride = other.mControllerIndexOverride;
    return *this;
}

InputMapper::EventMapping::~EventMapping() {
    ReleaseScriptRef();
}

void InputMapper::EventMapping::ReleaseScriptRef() {
    if (mScriptRef != 0)
        ScriptManager::ReleaseRef(mScriptRef);
    // Zero marks "nothing cached", so a second call, or the destructor after an explicit release,
    // does nothing.
    mScriptRef = 0;
}

// ---- the lists ----

InputMapperLists& InputMapperLists::Get() {
    static InputMapperLists lists;
    return lists;
}

// Neither link method checks mList, so a mapper still on a list has to go through Unlink first.
void InputMapperLists::LinkPending(InputMapper* mapper) {
    mPending.PushTail(mapper);
    mapper->mList = InputMapper::ListKind::ePending;
}

void InputMapperLists::LinkActive(InputMapper* mapper) {
    mActive.PushTail(mapper);
    mapper->mList = InputMapper::ListKind::eActive;
}

void InputMapperLists::Unlink(InputMapper* mapper) {
    switch (mapper->mList) {
    case InputMapper::ListKind::eActive:
        // The successor is read while the mapper is still linked. With A, B, C active and B due
        // next, removing B makes C next.
        if (mpDispatchNext == mapper)
            mpDispatchNext = LinkedList<InputMapper>::GetNext(mapper);
        mActive.Remove(mapper);
        break;
    case InputMapper::ListKind::ePending:
        mPending.Remove(mapper);
        break;
    case InputMapper::ListKind::eNone:
        break;
    }
    mapper->mList = InputMapper::ListKind::eNone;
}

// ---- the mapper ----

InputMapper::InputMapper(const InputMapper& other)
    : ListNode<InputMapper>(other), mName(other.mName), mMappedEvents(other.mMappedEvents) {}

InputMapper::~InputMapper() {
    // The walks are told before any member goes. The frames must still be valid here, because
    // SetActive below reaches them again through NoteOwnerRemoved.
    for (DispatchFrame* frame = mpDispatch; frame; frame = frame->mpOuter)
        frame->mbMapperGone = true;
    // Deactivation uses mpCacheRecord to give back the lock, so the record is cleared only
    // afterwards.
    SetActive(false);
    mpCacheRecord = nullptr;
}

// The early return keeps the cache lock balanced: repeated calls with the same value change
// nothing, so each activation adds one lock and each deactivation takes one away.
void InputMapper::SetActive(bool active) {
    if (active == mbActive)
        return;
    ReleaseScriptRefs();
    mbActive = active;
    InputMapperLists& lists = InputMapperLists::Get();
    if (active) {
        HandleBase::ModifyLockCount(mpCacheRecord, 1);
        lists.Unlink(this);
        lists.LinkPending(this);
        return;
    }
    // The handler tables go with the flag: kept references would hold them until the script host ends.
    ReleaseOwners();
    HandleBase::ModifyLockCount(mpCacheRecord, -1);
    lists.Unlink(this);
}

void InputMapper::AddOwner(int32_t ref) {
    mOwners.insert(ref);
    // The size is tested after the insert. Adding the sole owner again also arrives here with size
    // 1, but SetActive ignores the call on a mapper that is already active.
    if (mOwners.size() == 1)
        SetActive(true);
}

// Only the number is erased here; unlike ReleaseOwners, this does not call ReleaseRef. The empty
// test runs even when ref was not an owner, so an active mapper without owners is deactivated too.
void InputMapper::RemoveOwner(int32_t ref) {
    if (mOwners.erase(ref) != 0)
        NoteOwnerRemoved(ref);
    if (mOwners.empty())
        SetActive(false);
}

void InputMapper::DeactivateAll() {
    InputMapperLists& lists = InputMapperLists::Get();
    // The head is read afresh on each pass because SetActive(false) unlinks it. The loop ends only
    // if listed mappers have mbActive set; otherwise SetActive would return early and leave the
    // head in place.
    while (InputMapper* const mapper = lists.mActive.GetHead())
        mapper->SetActive(false);
    while (InputMapper* const mapper = lists.mPending.GetHead())
        mapper->SetActive(false);
}

void InputMapper::ReleaseAllOwners() {
    InputMapperLists& lists = InputMapperLists::Get();
    for (LinkedList<InputMapper>* list : {&lists.mActive, &lists.mPending}) {
        // Nothing is unlinked during this walk, so stepping with GetNext is sound.
        for (InputMapper* mapper = list->GetHead(); mapper;
             mapper = LinkedList<InputMapper>::GetNext(mapper)) {
            mapper->ReleaseOwners();
            // The looked-up functions die with the state as well: a reference kept into the next
            // state would name whatever that state stores in the same slot.
            mapper->ReleaseScriptRefs();
        }
    }
}

const LinkedList<InputMapper>& InputMapper::GetActiveList() {
    return InputMapperLists::Get().mActive;
}

const LinkedList<InputMapper>& InputMapper::GetPendingList() {
    return InputMapperLists::Get().mPending;
}

void InputMapper::ReleaseOwners() {
    for (const int32_t ref : mOwners) {
        NoteOwnerRemoved(ref);
        if (ref != ScriptManager::kNoRef)
            ScriptManager::ReleaseRef(ref);
    }
    mOwners.clear();
}

void InputMapper::NoteOwnerRemoved(int32_t ref) {
    // Nested walks each hold their own set, so the number goes into every frame, not just the
    // innermost.
    for (DispatchFrame* frame = mpDispatch; frame; frame = frame->mpOuter)
        frame->mRemovedOwners.insert(ref);
}

void InputMapper::ReleaseScriptRefs() {
    for (EventMapping& mapping : mMappedEvents)
        mapping.ReleaseScriptRef();
}

// ---- mappings ----

InputMapper::EventMapping& InputMapper::AppendMapping() {
    const int size = mMappedEvents.GetSize();
    // With a full array, capacity goes from 10 to 20 and from 20 to 40, while a full array of 3
    // grows to 13. Growth can move the elements, so a returned reference should not be kept across
    // another append.
    if (size == mMappedEvents.GetCapacity())
        mMappedEvents.Reserve(size + (size > kMappingGrowthMin ? size : kMappingGrowthMin));
    return mMappedEvents.PushBackDefault();
}

// Existing mappings are not searched: adding the same code and event twice gives two mappings.
bool InputMapper::AddEvent(InputCode code, int32_t event, const String& function,
                           int32_t controllerOverride) {
    EventMapping& mapping = AppendMapping();
    mapping.mInputCode = code;
    mapping.mEvent = event;
    mapping.mScriptFunction = function;
    mapping.mControllerIndexOverride = controllerOverride;
    return true;
}

bool InputMapper::AddEventWithCallback(InputCode code, int32_t event, FunctionBase* callback,
                                       int32_t controllerOverride) {
    AddEvent(code, event, String(), controllerOverride);
    // AddEvent appends at the end, so the last index is the mapping just made.
    mMappedEvents[mMappedEvents.GetSize() - 1].mNativeCallbacks.Add(callback);
    return true;
}

void InputMapper::AddNativeCallback(int index, FunctionBase* callback) {
    mMappedEvents[index].mNativeCallbacks.Add(callback);
}

void InputMapper::DeleteEvent(int index) {
    const int last = mMappedEvents.GetSize() - 1;
    if (last < 0)
        return;
    // An index at or past the last position removes the last mapping.
    if (index > last)
        index = last;
    // A walk at or past the removed mapping steps back with the mappings that move down.
    for (DispatchFrame* frame = mpDispatch; frame; frame = frame->mpOuter) {
        // The comparison must come before the decrement. For a walk at 2, deleting 2 sets the flag
        // and leaves it at 1, so one step forward reaches the old mapping 3. Deleting 1 also
        // leaves it at 1, still on its own mapping and unflagged; with the order reversed it would
        // be flagged.
        if (index == frame->mIndex)
            frame->mbMappingRemoved = true;
        if (index <= frame->mIndex)
            --frame->mIndex;
    }
    const int size = mMappedEvents.GetSize();
    // The first move assignment releases the removed mapping's reference; each later one fills a
    // slot whose reference has already moved down.
    for (int i = index; i < size - 1; ++i)
        mMappedEvents[i] = std::move(mMappedEvents[i + 1]);
    mMappedEvents.PopBack();
}

// The cached reference depends on the function name alone, so changing the code or event leaves it
// in place.
void InputMapper::SetInput(int index, InputCode code) {
    mMappedEvents[index].mInputCode = code;
}

void InputMapper::SetEvent(int index, int32_t event) {
    mMappedEvents[index].mEvent = event;
}

void InputMapper::SetControllerOverride(int index, int32_t controller) {
    // For example, -5 is stored as -1, while 0 and above are kept.
    mMappedEvents[index].mControllerIndexOverride =
        controller < kNoControllerOverride ? kNoControllerOverride : controller;
}

void InputMapper::SetCallback(int index, const String& name) {
    String function = name;
    // "OnClick(a, b)" has its "(" at 7, and erasing from there leaves "OnClick". A name without
    // "(" is stored whole.
    const size_t open = function.FindLast("(");
    if (open != String::npos)
        function.Erase(open, 1 + kCallbackArgumentsCut);
    EventMapping& mapping = mMappedEvents[index];
    mapping.mScriptFunction = function;
    // The cached reference belongs to the previous name and would keep calling that function;
    // native callbacks are untouched.
    mapping.ReleaseScriptRef();
}
