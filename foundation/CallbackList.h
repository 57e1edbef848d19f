// CallbackList: an owning ring of callbacks, called as a whole in the order they were added.
#pragma once
#include "foundation/ContainersFwd.h"

class FunctionBase;
class MetaClassDescription;
class String;

class CallbackList {
public:
    CallbackList() = default;
    CallbackList(const CallbackList&) = delete;
    CallbackList& operator=(const CallbackList&) = delete;
    // Takes over the other list's callbacks (and any walk running over them); the other is empty.
    CallbackList(CallbackList&& other) noexcept;
    CallbackList& operator=(CallbackList&& other) noexcept;
    ~CallbackList() { Clear(); }

    // Appends a callback; the list owns it from now on. False (nothing added) for null.
    bool Add(FunctionBase* callback);
    // Appends a script callback bound by global name or by script-stack index; false when the
    // script host made none.
    bool AddLuaFunction(const String& name);
    bool AddLuaFunction(int stackIndex);

    // Deletes the first callback equal to `like`, which stays the caller's.
    bool Remove(const FunctionBase* like);
    // Deletes every callback acting on `object`; answers how many went.
    int RemoveByTarget(const void* object);
    bool Contains(const FunctionBase* like) const;
    int GetCount() const;
    bool IsEmpty() const { return mpLast == nullptr; }

    // Each walk answers how many callbacks it called. Callbacks may add or delete callbacks of this
    // list (themselves included) while they run, and may even destroy the list: a deleted callback
    // that was still ahead is skipped, one added during the walk waits for the next walk.
    int Call(const void* value, MetaClassDescription* type);
    int Call(const int* value); // with int's description
    int CallForTarget(const void* object, const void* value, MetaClassDescription* type);
    int CallForTargets(const Set<const void*>& objects, const void* value, MetaClassDescription* type);

    void Clear();

    // The script host makes script callbacks; it installs these when it starts. A factory answers
    // null when it made nothing (and returns its object to its pool when binding failed).
    using LuaByName = FunctionBase* (*)(const String& name);
    using LuaByStackIndex = FunctionBase* (*)(int stackIndex);
    static void SetLuaFunctionFactories(LuaByName byName, LuaByStackIndex byStackIndex);

private:
    struct Filter;
    int Walk(const Filter& filter, const void* value, MetaClassDescription* type);
    void Unlink(FunctionBase* previous, FunctionBase* callback);

    FunctionBase* mpLast = nullptr; // the first callback is mpLast->mpNext
};
