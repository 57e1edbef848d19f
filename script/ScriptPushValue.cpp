// Engine values pushed for scripts by their type descriptions.
#include "foundation/Color.h"
#include "foundation/ContainerInterface.h"
#include "foundation/Polar.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/TRange.h"
#include "foundation/Vector.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperation.h"
#include "object/PropertySet.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptValueSupport.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"

// Turns an engine value into a single Lua value whose form depends on the value's type
// description. PushValue is the entry point: it compares the description with the table built
// here, then with a few type names, then with its flags, and the first match decides. Plain types
// are pushed directly, while resources, containers and other types go through helpers that hand
// the script object back in `used`, so the caller can go on working with it. What cannot be pushed
// becomes nil, so a caller still finds a value on the stack.
const ScriptValueTypes& script_value_detail::MakeScriptValueTypes() {
    // Entries are matched to the fields by position, so this order must follow the declaration of
    // ScriptValueTypes.
    static const ScriptValueTypes types{
        GetMetaClassDescription<int32_t>(),       GetMetaClassDescription<float>(),
        GetMetaClassDescription<bool>(),          GetMetaClassDescription<String>(),
        GetMetaClassDescription<Vector3>(),       GetMetaClassDescription<Vector2>(),
        GetMetaClassDescription<Color>(),         GetMetaClassDescription<Polar>(),
        GetMetaClassDescription<TRange<float>>(), GetMetaClassDescription<Symbol>(),
        GetMetaClassDescription<PropertySet>(),   GetMetaClassDescription<HandleObjectInfo>(),
    };
    // Published only after the static is fully built; a repeated call publishes the same address
    // again.
    return gTypes.Publish(types);
}

namespace {

// Types of the subsystems above, known by name.
const Symbol& LanguageResProxyType() {
    static const Symbol symbol("LanguageResProxy");
    return symbol;
}
const Symbol& AnimOrChoreType() {
    static const Symbol symbol("AnimOrChore");
    return symbol;
}
// The two resource parts of an AnimOrChore, in the order they are tried.
const char* const kAnimOrChoreParts[] = {"mhAnim", "mhChore"};

// Returns the index of the nil, so a failing path can end with this call alone.
int PushNil(lua_State* L) {
    lua_pushnil(L);
    return lua_gettop(L);
}

int PushObject(Ptr<ScriptObject>& used, lua_State* L, void* object, MetaClassDescription* type) {
    // `used` takes the object before its table is pushed, and stays null when there is none.
    used = ScriptManager::GetScriptObject(object, type);
    if (!used)
        return PushNil(L);
    return ScriptPushObjectTable(L, used.get(), false);
}

// A resource reaches scripts only when its object is there or can be loaded now (it is loaded then).
bool IsLoadable(HandleObjectInfo* entry) {
    return entry && entry->FetchObject();
}

int PushEntry(Ptr<ScriptObject>& used, lua_State* L, HandleObjectInfo* entry) {
    if (!IsLoadable(entry))
        return PushNil(L);
    // Scripts get the cache entry, not the resource in it: PropertySetEntry and similar readers
    // expect an object described as HandleObjectInfo.
    return PushObject(used, L, entry, GetMetaClassDescription<HandleObjectInfo>());
}

int PushAnimOrChore(Ptr<ScriptObject>& used, lua_State* L, const void* value, MetaClassDescription* type) {
    // The first loadable part wins: with both set, "mhAnim" is pushed; with "mhAnim" empty,
    // "mhChore" is.
    for (const char* part : kAnimOrChoreParts) {
        const MetaMemberDescription* const member = type->GetMemberDescription(part);
        if (!member)
            continue;
        // The member's offset counts bytes from the start of the value, hence the char pointer.
        const auto* const handle =
            reinterpret_cast<const HandleBase*>(static_cast<const char*>(value) + member->mOffset);
        if (IsLoadable(handle->GetHandleObjectInfo()))
            return PushEntry(used, L, handle->GetHandleObjectInfo());
    }
    return PushNil(L);
}

// A Symbol travels as an object of its own that only its table keeps alive.
int PushSymbol(Ptr<ScriptObject>& used, lua_State* L, const Symbol& symbol) {
    ScriptObject* const object = new ScriptObject();
    if (!object)
        return PushNil(L);
    used = object;
    return object->PushAsReleasedSymbol(L, symbol);
}

// The length is passed along, so text containing zero bytes arrives whole.
void PushText(lua_State* L, const String& text) {
    lua_pushlstring(L, text.data(), text.size());
}

} // namespace

int ScriptManager::PushValue(Ptr<ScriptObject>& used, lua_State* L, const void* value,
                             MetaClassDescription* type) {
    // Cleared first, so an object left from an earlier push is not taken for this value's;
    // PushProperty binds a container only when this is set.
    used = nullptr;
    lua_checkstack(L, 2);
    if (!value || !type)
        return PushNil(L);
    const ScriptValueTypes& types = GetScriptValueTypes();
    if (type == types.mpInt32) {
        lua_pushinteger(L, *static_cast<const int32_t*>(value));
    } else if (type == types.mpFloat) {
        lua_pushnumber(L, *static_cast<const float*>(value));
    } else if (type == types.mpBool) {
        lua_pushboolean(L, *static_cast<const bool*>(value));
    } else if (type == types.mpString) {
        PushText(L, *static_cast<const String*>(value));
    } else if (type->GetTypeSymbol() == LanguageResProxyType()) {
        String text;
        // The result is not checked: if no text is made, the script gets an empty string, not nil.
        RunMetaOperation(const_cast<void*>(value), type, nullptr, eMetaOp_ToString, &text);
        PushText(L, text);
    } else if (type == types.mpVector3) {
        ScriptPushVector3(L, *static_cast<const Vector3*>(value));
    } else if (type == types.mpVector2) {
        ScriptPushVector2(L, *static_cast<const Vector2*>(value));
    } else if (type == types.mpColor) {
        ScriptPushColor(L, *static_cast<const Color*>(value));
    } else if (type == types.mpPolar) {
        ScriptPushPolar(L, *static_cast<const Polar*>(value));
    } else if (type == types.mpRange) {
        ScriptPushRange(L, *static_cast<const TRange<float>*>(value));
    } else if (type->GetTypeSymbol() == AnimOrChoreType()) {
        return PushAnimOrChore(used, L, value, type);
    } else if (type == types.mpSymbol) {
        return PushSymbol(used, L, *static_cast<const Symbol*>(value));
    } else if (type == types.mpPropertySet) {
        // A set is pushed through its cache entry, so one that has no entry reaches scripts as
        // nil.
        HandleObjectInfo* const entry = static_cast<const PropertySet*>(value)->GetHandleObjectInfo();
        if (!entry)
            return PushNil(L);
        return PushObject(used, L, entry, GetMetaClassDescription<HandleObjectInfo>());
    } else if (type->mFlags & eMetaFlag_Container) {
        MetaClassDescription* const base = GetMetaClassDescription<ContainerInterface>();
        // The object is described as ContainerInterface, so its address must be that of this base
        // within the value, which may differ from the value's own.
        void* const container = type->FindBaseSubobject(const_cast<void*>(value), base);
        if (!container)
            return PushNil(L);
        return PushObject(used, L, container, base);
    } else if (type->mFlags & eMetaFlag_ScriptEnum) {
        // A script enumeration's value is its text.
        if (type->mClassSize < sizeof(String))
            return PushNil(L);
        // The value is read as a String from its first byte; the size test above keeps smaller
        // types from being read past their end.
        PushText(L, *static_cast<const String*>(value));
    } else if (type->mFlags & eMetaFlag_Handle) {
        // An empty handle has a null entry, which PushEntry turns into nil.
        return PushEntry(used, L, static_cast<const HandleBase*>(value)->GetHandleObjectInfo());
    } else {
        return PushObject(used, L, const_cast<void*>(value), type);
    }
    // Branches that pushed without returning meet here: with 3 values on the stack before, the
    // result is 4, an absolute index that later pushes do not shift.
    return lua_gettop(L);
}
