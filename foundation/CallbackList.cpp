// CallbackList: an owning ring of callbacks, called as a whole in the order they were added.
#include "foundation/CallbackList.h"

#include "foundation/Callbacks.h"
#include "foundation/Set.h"

#include <utility>

namespace {
// A walk in progress. The list stays one pointer wide, so running walks are kept on a per-thread
// chain instead; unlinking a callback moves the cursors of the walks over its list past it.
struct ActiveWalk {
    // Rewritten when the list is moved, so that later removals through the new owner still find
    // this walk.
    const CallbackList* mpList;
    FunctionBase* mpNext; // the callback to visit next; null when the walk is over
    FunctionBase* mpLast; // the callback that ends the walk
    ActiveWalk* mpOuter;
};
// Removals and moves adjust only the walks of the calling thread, so a list has to be changed on
// the thread that is walking it.
thread_local ActiveWalk* tpInnermostWalk = nullptr;

// Until a factory is installed, the matching AddLuaFunction adds nothing and answers false.
CallbackList::LuaByName gLuaByName = nullptr;
CallbackList::LuaByStackIndex gLuaByStackIndex = nullptr;
} // namespace

struct CallbackList::Filter {
    enum Kind { eAll, eTarget, eTargets } mKind;
    const void* mpTarget;
    // Borrowed from the caller and consulted before each callback, so the set must stay alive
    // until the walk ends.
    const Set<const void*>* mpTargets;

    bool Accepts(const FunctionBase* callback) const {
        switch (mKind) {
        case eAll:
            return true;
        case eTarget:
            return callback->GetTargetObject() == mpTarget;
        case eTargets:
            return mpTargets->contains(callback->GetTargetObject());
        }
        return false;
    }
};

void CallbackList::SetLuaFunctionFactories(LuaByName byName, LuaByStackIndex byStackIndex) {
    gLuaByName = byName;
    gLuaByStackIndex = byStackIndex;
}

// mpLast is already null from its member initialiser, so the Clear inside the assignment finds
// nothing to delete.
CallbackList::CallbackList(CallbackList&& other) noexcept {
    *this = std::move(other);
}

CallbackList& CallbackList::operator=(CallbackList&& other) noexcept {
    if (this != &other) {
        // Deletes this list's own callbacks first, which also ends walks over them. Only then are
        // the other list's walks redirected, so they carry on over the adopted ring.
        Clear();
        mpLast = other.mpLast;
        other.mpLast = nullptr;
        for (ActiveWalk* w = tpInnermostWalk; w; w = w->mpOuter)
            if (w->mpList == &other)
                w->mpList = this;
    }
    return *this;
}

// The callback must not be in a list already, since its link is overwritten. With ring A, B and
// mpLast at B, adding C links C to A and B to C, then makes C the last. Running walks keep their
// old end mark and so stop before C.
bool CallbackList::Add(FunctionBase* callback) {
    if (!callback)
        return false;
    if (!mpLast) {
        callback->mpNext = callback;
    } else {
        callback->mpNext = mpLast->mpNext;
        mpLast->mpNext = callback;
    }
    mpLast = callback;
    return true;
}

bool CallbackList::AddLuaFunction(const String& name) {
    return gLuaByName && Add(gLuaByName(name));
}

bool CallbackList::AddLuaFunction(int stackIndex) {
    return gLuaByStackIndex && Add(gLuaByStackIndex(stackIndex));
}

// Takes callback out of the ring and deletes it; previous must be the element directly before it.
// Walk cursors are corrected while the links are still intact.
void CallbackList::Unlink(FunctionBase* previous, FunctionBase* callback) {
    FunctionBase* const next = callback->mpNext;
    const bool becomesEmpty = next == callback;
    for (ActiveWalk* w = tpInnermostWalk; w; w = w->mpOuter) {
        if (w->mpList != this)
            continue;
        // Has to run before the end mark is changed below: otherwise removing the last callback
        // while it is next would send the cursor round to the front. With A, B, C and B next,
        // removing B moves the cursor to C; with C next, removing C ends the walk.
        if (w->mpNext == callback)
            w->mpNext = (callback == w->mpLast) ? nullptr : next;
        if (w->mpLast == callback)
            w->mpLast = previous;
        // A sole element is its own predecessor, so the end mark set just above would point at the
        // object about to be deleted.
        if (becomesEmpty)
            w->mpNext = w->mpLast = nullptr;
    }
    if (becomesEmpty) {
        mpLast = nullptr;
    } else {
        previous->mpNext = next;
        if (callback == mpLast)
            mpLast = previous;
    }
    callback->mpNext = nullptr;
    // Deletion comes last, so a destructor that looks at this list finds a consistent ring without
    // the callback.
    delete callback;
}

bool CallbackList::Remove(const FunctionBase* like) {
    if (!mpLast || !like)
        return false;
    // Starting with the last element as predecessor lets the first callback be unlinked like any
    // other.
    FunctionBase* previous = mpLast;
    FunctionBase* callback = mpLast->mpNext;
    for (;;) {
        if (callback->Equals(like)) {
            Unlink(previous, callback);
            return true;
        }
        if (callback == mpLast)
            return false;
        previous = callback;
        callback = callback->mpNext;
    }
}

int CallbackList::RemoveByTarget(const void* object) {
    if (!mpLast)
        return 0;
    int removed = 0;
    FunctionBase* previous = mpLast;
    FunctionBase* callback = mpLast->mpNext;
    for (;;) {
        // Both values are read before Unlink, which deletes the callback and may move mpLast.
        // After removing C from A, B, C the last is B, so a comparison made then would miss the
        // end of the round.
        const bool wasLast = callback == mpLast;
        FunctionBase* const next = callback->mpNext;
        // Free-function callbacks answer null as their target, so a null object matches those. The
        // same holds for CallForTarget.
        if (callback->GetTargetObject() == object) {
            Unlink(previous, callback);
            ++removed;
        } else {
            previous = callback;
        }
        if (wasLast || !mpLast)
            return removed;
        callback = next;
    }
}

bool CallbackList::Contains(const FunctionBase* like) const {
    if (!mpLast || !like)
        return false;
    // Starts on the last element and steps before testing, so the search begins at the first
    // callback and ends after the last.
    const FunctionBase* callback = mpLast;
    do {
        callback = callback->mpNext;
        if (callback->Equals(like))
            return true;
    } while (callback != mpLast);
    return false;
}

int CallbackList::GetCount() const {
    if (!mpLast)
        return 0;
    int count = 0;
    const FunctionBase* callback = mpLast;
    do {
        callback = callback->mpNext;
        ++count;
    } while (callback != mpLast);
    return count;
}

// Shared by all the call methods. The end mark is taken on entry, which fixes how far this walk
// goes however many callbacks are added meanwhile.
int CallbackList::Walk(const Filter& filter, const void* value, MetaClassDescription* type) {
    if (!mpLast)
        return 0;
    // Links the walk into the thread's chain for exactly the duration of this function, including
    // when a callback throws. Nested walks unwind innermost first, so restoring mpOuter is enough.
    struct Scope {
        ActiveWalk walk;
        explicit Scope(ActiveWalk w) : walk(w) { tpInnermostWalk = &walk; }
        ~Scope() { tpInnermostWalk = walk.mpOuter; }
    } scope(ActiveWalk{this, mpLast->mpNext, mpLast, tpInnermostWalk});
    ActiveWalk& walk = scope.walk;
    int called = 0;
    // Only the cursor is read between calls: the list itself may be gone after a call.
    while (FunctionBase* const callback = walk.mpNext) {
        // The cursor advances before the call because the callback may delete itself. If it
        // deletes the next one instead, Unlink moves the cursor on.
        walk.mpNext = (callback == walk.mpLast) ? nullptr : callback->mpNext;
        if (!filter.Accepts(callback))
            continue;
        callback->Call(value, type);
        // Counts callbacks that passed the filter, including one that ignored the value because it
        // was null or described as another type.
        ++called;
    }
    return called;
}

int CallbackList::Call(const void* value, MetaClassDescription* type) {
    return Walk(Filter{Filter::eAll, nullptr, nullptr}, value, type);
}

int CallbackList::Call(const int* value) {
    return Call(value, MetaTypeSeam<int>::Get());
}

int CallbackList::CallForTarget(const void* object, const void* value, MetaClassDescription* type) {
    return Walk(Filter{Filter::eTarget, object, nullptr}, value, type);
}

int CallbackList::CallForTargets(const Set<const void*>& objects, const void* value,
                                 MetaClassDescription* type) {
    return Walk(Filter{Filter::eTargets, nullptr, &objects}, value, type);
}

void CallbackList::Clear() {
    // Removes from the front, so callbacks are destroyed in the order they were added. Going
    // through Unlink also ends any walk in progress on this thread.
    while (mpLast)
        Unlink(mpLast, mpLast->mpNext);
}
