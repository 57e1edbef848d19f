// LUAFunction: an engine callback that calls a script function through a reference; its kin
// LUAPropertyKeyCallback, which a script installs on a property key; and the scripts' shutdown hook.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/Callbacks.h"
#include "foundation/LinkedList.h"
#include "foundation/Symbol.h"
#include "object/MetaClassGetter.h"

struct lua_State;
class PropertySet;
class String;

// A callback of any engine callback list (property keys, agents, controllers) that calls a Lua
// function. It keeps the function by a reference in the globals table of the main state (-1 while
// unbound); an unbound callback stays in its lists and does nothing when called. Every LUAFunction is
// on one global list from construction to destruction, so that the script host can drop every
// reference before its state goes (UnrefAll). Destruction leaves the list but keeps the reference:
// callers unbind first. Main thread only.
class LUAFunction : public FunctionBase, public ListNode<LUAFunction> {
public:
    LUAFunction();
    // Binds the value at `mainIndex` of the main state, then pops the main state's top: callers move
    // the function to the top of the main state and pass its index, so the function is consumed.
    explicit LUAFunction(int mainIndex);
    // Binds the global of that name (BindByName).
    explicit LUAFunction(const String& name);
    ~LUAFunction() override;

    // Equal to another LUAFunction (or a kin) whose reference is the same or refers to the same Lua
    // value. A plain one equals a property-key callback on the same function; not the other way round.
    bool Equals(const FunctionBase* other) const override;
    // The description named "LUAFunction".
    MetaClassDescription* GetArg1Type() const override;
    using FunctionBase::Call;
    // Pushes the function and the value (ScriptManager::PushValue; a null value pushes nil) and calls it
    // through ScriptManager::CallFunction; the main state's stack is left as it was.
    void Call(const void* value, MetaClassDescription* type) override;

    // Binds a copy of the value at `index` of L (moved to the main state when L is a coroutine); a
    // reference held before is dropped.
    virtual void BindFromStack(lua_State* L, int index);
    // Drops the reference, then binds the global of that name as it is now (an empty name, or a global
    // that is nil, leaves the callback unbound).
    virtual void BindByName(const String& name);
    // Drops the reference.
    virtual void Unref();

    int32_t GetFunctionRef() const { return mFunctionRef; }
    bool IsBound() const { return mFunctionRef != kUnbound; }

    // Every LUAFunction drops its reference (the script state is going).
    static void UnrefAll();
    static int32_t GetCount();

    // From the pool "LUAFunction"; null when it is exhausted.
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* p, std::size_t bytes);

    static constexpr int32_t kUnbound = -1;

protected:
    int32_t mFunctionRef = kUnbound;

private:
    uint32_t mUnrefPass = 0;
};

// A script function installed on a property key ("PropertyAddKeyCallback" and its kin): when the key
// changes, the function is called with the key (a Symbol object) and the key's value as the set sees
// it after the change (nil once the key is gone).
class LUAPropertyKeyCallback final : public LUAFunction {
public:
    LUAPropertyKeyCallback() = default;
    // Drops the reference: the set deletes its callbacks when a script removes one or when the set
    // goes, and nothing else would let go of the function then.
    ~LUAPropertyKeyCallback() override;

    // Equal to another key callback on the same set and key whose function is the same.
    bool Equals(const FunctionBase* other) const override;
    // The key's type in the set when the callback was installed.
    MetaClassDescription* GetArg1Type() const override;
    using FunctionBase::Call;
    // The value given is not used: the key's current value is pushed.
    void Call(const void* value, MetaClassDescription* type) override;
    // Drops the reference, then takes an equal callback off the set's key: usually this one, which is
    // deleted then, so nothing of this object may be touched after the call.
    void Unref() override;

    // Names the set and the key and takes the key's type, without installing: a callback made only to
    // be compared with the key's callbacks ("PropertyHasKeyCallback") is never installed.
    void SetTarget(PropertySet* set, const Symbol& key);
    // Installs the callback on the key of the set (SetTarget first), which owns it from then on; false
    // when the set refused it (the caller still owns it then).
    bool Install(PropertySet* set, const Symbol& key);

    const Symbol& GetKey() const { return mKey; }
    PropertySet* GetPropertySet() const { return mpPropertySet; }

    // From the pool "LUAPropertyKeyCallback".
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* p, std::size_t bytes);

private:
    Symbol mKey;
    PropertySet* mpPropertySet = nullptr;
    MetaClassDescription* mpKeyType = nullptr;
};

// The scripts' shutdown hook: one callback, unbound at start, bound by the script function
// "RegisterShutdownCallback". The engine's shutdown calls it with no value, then drops every script
// reference (LUAFunction::UnrefAll).
LUAFunction& GetShutdownScriptCallback();

// The script callbacks' factories behind CallbackList::AddLuaFunction: installed when a state is built.
void InstallLuaFunctionFactories();

// Reflection makes no LUAFunction (New gives null); Delete runs the virtual destructor.
template <> MetaClassDescription* GetMetaClassDescription<LUAFunction>();
