// Script callbacks: LUAFunction and LUAPropertyKeyCallback, their global list, the shutdown hook and the
// factories behind CallbackList::AddLuaFunction.
#include "script/LUAFunction.h"

#include "foundation/CallbackList.h"
#include "foundation/EngineStatics.h"
#include "foundation/PoolElementSizes.h"
#include "foundation/SizeClassPool.h"
#include "foundation/String.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"
#include "object/PropertySet.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/lua/Lua.h"

static_assert(sizeof(LUAFunction) <= kLUAFunctionPoolElementBytes,
              "a script callback fits its pool's element");
static_assert(sizeof(LUAPropertyKeyCallback) <= kLUAPropertyKeyCallbackPoolElementBytes,
              "a property-key script callback fits its pool's element");

namespace {

LinkedList<LUAFunction>& Functions() {
    static EngineStatic<LinkedList<LUAFunction>> sFunctions("LUAFunctionList");
    return *sFunctions;
}

SizeClassPool* Pool(const char* name) {
    return SizeClassPool::FindByName(name);
}

// Whether two references hold the same Lua value (the same reference, or raw-equal values).
bool SameFunction(int32_t a, int32_t b) {
    if (a == b)
        return true;
    lua_State* const main = ScriptManager::GetState();
    if (!main || a == LUAFunction::kUnbound || b == LUAFunction::kUnbound)
        return false;
    lua_checkstack(main, 2);
    lua_rawgeti(main, LUA_GLOBALSINDEX, a);
    lua_rawgeti(main, LUA_GLOBALSINDEX, b);
    const bool same = lua_rawequal(main, -1, -2) != 0;
    lua_pop(main, 2);
    return same;
}

void DropReference(int32_t& ref) {
    if (ref != LUAFunction::kUnbound)
        if (lua_State* const main = ScriptManager::GetState())
            luaL_unref(main, LUA_GLOBALSINDEX, ref);
    ref = LUAFunction::kUnbound;
}

// Calls the function of `ref` on the main state with the values push(L) leaves, keeping the stack.
template <class PushArguments> void CallReferenced(int32_t ref, PushArguments&& push) {
    lua_State* const L = ScriptManager::GetState();
    if (ref == LUAFunction::kUnbound || !L)
        return;
    const int top = lua_gettop(L);
    lua_checkstack(L, 4);
    lua_rawgeti(L, LUA_GLOBALSINDEX, ref);
    const int function = lua_gettop(L);
    push(L);
    // The call may delete the callback that made it: nothing of it is touched afterwards.
    ScriptManager::CallFunction(L, function);
    lua_settop(L, top);
}

FunctionBase* MakeByName(const String& name) {
    if (!ScriptManager::GetState())
        return nullptr;
    LUAFunction* const function = new LUAFunction(name);
    if (function && !function->IsBound()) {
        delete function;
        return nullptr;
    }
    return function;
}

FunctionBase* MakeByStackIndex(int index) {
    lua_State* const main = ScriptManager::GetState();
    if (!main)
        return nullptr;
    LUAFunction* const function = new LUAFunction(index);
    if (!function) {
        lua_pop(main, 1); // the value is consumed either way
        return nullptr;
    }
    if (!function->IsBound()) {
        delete function;
        return nullptr;
    }
    return function;
}

void* NewNothing() {
    return nullptr;
}
void DeleteFunction(void* function) {
    delete static_cast<LUAFunction*>(function);
}
void ConstructNothing(void*) {}
void CopyNothing(void*, const void*) {}
void DestroyNothing(void*) {}

constexpr MetaObjectFunctionTable kFunctionObjectFunctions = {
    &NewNothing, &DeleteFunction, &ConstructNothing, &CopyNothing, &DestroyNothing, nullptr};

} // namespace

template <> struct MetaTypeTable<LUAFunction> {
    static constexpr const char* kName = "class LUAFunction";
    static constexpr const MetaObjectFunctionTable* kFunctions = &kFunctionObjectFunctions;
};

template <> MetaClassDescription* GetMetaClassDescription<LUAFunction>() {
    return MetaClassDescriptionFromTable<LUAFunction>();
}

// ---- LUAFunction ----

LUAFunction::LUAFunction() {
    Functions().PushTail(this);
}

LUAFunction::LUAFunction(int mainIndex) : LUAFunction() {
    if (lua_State* const main = ScriptManager::GetState()) {
        BindFromStack(main, mainIndex);
        if (lua_gettop(main) > 0)
            lua_pop(main, 1);
    }
}

LUAFunction::LUAFunction(const String& name) : LUAFunction() {
    BindByName(name);
}

LUAFunction::~LUAFunction() {
    Functions().Remove(this);
}

void* LUAFunction::operator new(std::size_t bytes) noexcept {
    static SizeClassPool* const pool = Pool("LUAFunction");
    return pool->Alloc(int(bytes), "LUAFunction");
}

void LUAFunction::operator delete(void* p, std::size_t) {
    if (p)
        Pool("LUAFunction")->Free(p);
}

bool LUAFunction::Equals(const FunctionBase* other) const {
    const LUAFunction* const function = dynamic_cast<const LUAFunction*>(other);
    return function && SameFunction(mFunctionRef, function->mFunctionRef);
}

MetaClassDescription* LUAFunction::GetArg1Type() const {
    return GetMetaClassDescription<LUAFunction>();
}

void LUAFunction::Call(const void* value, MetaClassDescription* type) {
    CallReferenced(mFunctionRef, [&](lua_State* L) {
        Ptr<ScriptObject> used;
        ScriptManager::PushValue(used, L, value, type);
    });
}

void LUAFunction::BindFromStack(lua_State* L, int index) {
    lua_State* const main = ScriptManager::GetState();
    if (!L || !main)
        return;
    DropReference(mFunctionRef);
    lua_checkstack(L, 1);
    lua_pushvalue(L, index);
    if (L != main)
        lua_xmove(L, main, 1);
    mFunctionRef = luaL_ref(main, LUA_GLOBALSINDEX);
}

void LUAFunction::BindByName(const String& name) {
    DropReference(mFunctionRef);
    lua_State* const main = ScriptManager::GetState();
    if (name.empty() || !main)
        return;
    lua_checkstack(main, 1);
    lua_pushlstring(main, name.data(), name.size());
    // Raw: a script's __index on the globals table must not run (or fail) here.
    lua_rawget(main, LUA_GLOBALSINDEX);
    mFunctionRef = luaL_ref(main, LUA_GLOBALSINDEX);
}

void LUAFunction::Unref() {
    DropReference(mFunctionRef);
}

void LUAFunction::UnrefAll() {
    // An unbinding may delete other callbacks (a key callback takes an equal one off its key), so the
    // walk starts over at the head after each, passing over those this pass has visited.
    static uint32_t sPass = 0;
    const uint32_t pass = ++sPass;
    for (;;) {
        LUAFunction* function = Functions().GetHead();
        while (function && function->mUnrefPass == pass)
            function = LinkedList<LUAFunction>::GetNext(function);
        if (!function)
            return;
        function->mUnrefPass = pass;
        function->Unref();
    }
}

int32_t LUAFunction::GetCount() {
    return Functions().GetCount();
}

// ---- LUAPropertyKeyCallback ----

LUAPropertyKeyCallback::~LUAPropertyKeyCallback() {
    // Only the reference: this callback is leaving its key already (or was never on one).
    LUAFunction::Unref();
    mpPropertySet = nullptr;
}

void* LUAPropertyKeyCallback::operator new(std::size_t bytes) noexcept {
    static SizeClassPool* const pool = Pool("LUAPropertyKeyCallback");
    return pool->Alloc(int(bytes), "LUAPropertyKeyCallback");
}

void LUAPropertyKeyCallback::operator delete(void* p, std::size_t) {
    if (p)
        Pool("LUAPropertyKeyCallback")->Free(p);
}

bool LUAPropertyKeyCallback::Equals(const FunctionBase* other) const {
    const auto* const callback = dynamic_cast<const LUAPropertyKeyCallback*>(other);
    return callback && callback->mKey == mKey && callback->mpPropertySet == mpPropertySet &&
           SameFunction(mFunctionRef, callback->mFunctionRef);
}

MetaClassDescription* LUAPropertyKeyCallback::GetArg1Type() const {
    return mpKeyType;
}

void LUAPropertyKeyCallback::Call(const void*, MetaClassDescription*) {
    const Symbol key = mKey;
    PropertySet* const set = mpPropertySet;
    CallReferenced(mFunctionRef, [&](lua_State* L) {
        Ptr<ScriptObject> used;
        ScriptManager::PushValue(used, L, &key, GetMetaClassDescription<Symbol>());
        // As a property read pushes it: a container value is tied to its key, so a function that keeps
        // it is not left holding the container once the key changes again.
        ScriptManager::PushProperty(L, set, key, false);
    });
}

void LUAPropertyKeyCallback::Unref() {
    LUAFunction::Unref();
    if (PropertySet* const set = mpPropertySet) {
        const Symbol key = mKey;
        set->RemoveKeyCallback(key, this);
    }
}

void LUAPropertyKeyCallback::SetTarget(PropertySet* set, const Symbol& key) {
    mpPropertySet = set;
    mKey = key;
    mpKeyType = set ? set->GetKeyType(key) : nullptr;
}

bool LUAPropertyKeyCallback::Install(PropertySet* set, const Symbol& key) {
    if (!set)
        return false;
    SetTarget(set, key);
    if (set->AddKeyCallback(key, this))
        return true;
    mpPropertySet = nullptr;
    mpKeyType = nullptr;
    return false;
}

// ---- the shutdown hook and the factories ----

LUAFunction& GetShutdownScriptCallback() {
    static EngineStatic<LUAFunction> sHook("ShutdownScriptCallback");
    return *sHook;
}

void InstallLuaFunctionFactories() {
    CallbackList::SetLuaFunctionFactories(&MakeByName, &MakeByStackIndex);
}
