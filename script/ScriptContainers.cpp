// Engine containers seen from scripts: indexing and the functions "size", "insert" and "iterator" of a
// container's table ("ContainerMetaTable"), the iterators' finaliser ("ContainerIteratorMetaTable"), and
// the ties of containers that are property values to the key that holds them.
//
// A container object stands for the engine container its engine object points at. When that container
// is a property's value, the object is tied to the key: once the key holds another value (or the set
// is gone), the object stands for nothing, instead of for memory that was freed. A container that is
// an element of another container is tied to the outer container's object in the same way: it stands
// for something only while the outer container does and still holds it. So is the object of any other
// element, or of a map key, that points into the container's storage (a struct kept by value): once the
// outer container no longer holds an element (or key) of its type at that address (cleared, removed,
// moved as it grew), the object lets go of it and stands for nothing.
//
// An iteration walks the elements by index, asking the container for each one: a loop body may change
// the container (remove the element it is at, clear it) without leaving the loop holding a node that
// was freed, as a node-holding iterator would.
#include "foundation/ContainerInterface.h"
#include "foundation/EngineStatics.h"
#include "foundation/GlobalHeap.h"
#include "foundation/Map.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/WeakPointer.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaContainers.h"
#include "object/PropertySet.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptHostState.h"
#include "script/ScriptObject.h"
#include "script/ScriptValueSupport.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace {

// The names a container's table answers with its functions.
const char* const kSizeFunction = "size";
const char* const kInsertFunction = "insert";
const char* const kIteratorFunction = "iterator";

// The argument index "none" of the container store.
constexpr int kNoArgument = 0;

// What holds a container a script reaches: a property key (the set and the key), or an outer container
// (its script object) of which it is an element.
struct PropertyTie {
    WeakPtr<ScriptObject> mpObject;
    Handle<PropertySet> mhSet;
    Symbol mKey;
    WeakPtr<ScriptObject> mpOuter;
};

// Outer ties are followed at most this deep: deeper nesting (or a chain that a reused address closed
// into a loop) stands for nothing.
constexpr int kMaxTieDepth = 32;

// An iteration a script runs: the container it began on and the index of the next element.
struct IteratorRecord {
    ContainerInterface* mpContainer = nullptr;
    int32_t mNext = 0;
};

// Ties of objects that died are dropped once the ties have doubled since they were last dropped (and are
// this many at least), so that tying stays cheap however many element objects scripts are given.
constexpr size_t kTiesBeforePruning = 64;

struct ContainerScriptState {
    // By object. A tie whose object died stays until the next pruning, and an object made later at the
    // same address does not take it: its object pointer reads null.
    Map<const ScriptObject*, PropertyTie> mTies;
    size_t mTiesAfterPruning = 0;
    // Iterator records by the address of their userdata: the userdata's memory is never read, so a
    // userdata a script passes in its place finds nothing.
    Map<const void*, IteratorRecord*> mIterators;
};

ContainerScriptState& State() {
    static EngineStatic<ContainerScriptState> sState("ScriptContainers");
    return *sState;
}

MetaClassDescription* ContainerType() {
    return GetMetaClassDescription<ContainerInterface>();
}

void PruneTies() {
    ContainerScriptState& state = State();
    if (state.mTies.size() < std::max(kTiesBeforePruning, 2 * state.mTiesAfterPruning))
        return;
    for (auto it = state.mTies.begin(); it != state.mTies.end();)
        it = it->second.mpObject ? std::next(it) : state.mTies.erase(it);
    state.mTiesAfterPruning = state.mTies.size();
}

const PropertyTie* FindTie(const ScriptObject* object) {
    const auto& ties = State().mTies;
    const auto found = ties.find(object);
    return found != ties.end() && found->second.mpObject.get() == object ? &found->second : nullptr;
}

ContainerInterface* ContainerOf(const ScriptObject* object, int depth = 0);

// Whether the outer container still holds this container as one of its elements.
bool OuterHolds(const PropertyTie& tie, const ContainerInterface* container, int depth) {
    ContainerInterface* const outer = ContainerOf(tie.mpOuter.get(), depth + 1);
    MetaClassDescription* const elementType = outer ? outer->GetElementType() : nullptr;
    if (!elementType || !(elementType->mFlags & eMetaFlag_Container))
        return false;
    ContainerIterator it;
    for (outer->IteratorBegin(&it); !outer->IteratorIsAtEnd(&it); outer->IteratorNext(&it))
        if (void* const element = outer->IteratorGetElement(&it))
            if (elementType->FindBaseSubobject(element, ContainerType()) == container)
                return true;
    return false;
}

// Whether what the container is tied to still holds it: the set is loaded and its own key's value is
// it, or the outer container holds it.
bool TieHolds(const PropertyTie& tie, const ContainerInterface* container, int depth) {
    if (tie.mpOuter || !tie.mhSet.GetHandleObjectInfo())
        return depth < kMaxTieDepth && tie.mpOuter && OuterHolds(tie, container, depth);
    HandleObjectInfo* const entry = tie.mhSet.GetHandleObjectInfo();
    auto* const set = entry ? static_cast<PropertySet*>(entry->mpObject) : nullptr;
    PropertySet::KeyInfo* const key =
        set ? set->GetKeyInfo(tie.mKey, nullptr, PropertySet::eLookup_Own) : nullptr;
    if (!key || key->mValue.IsEmpty() || !(key->mValue.GetType()->mFlags & eMetaFlag_Container))
        return false;
    return key->mValue.GetType()->FindBaseSubobject(key->mValue.Get(), ContainerType()) == container;
}

bool IsContainerObject(const ScriptObject* object) {
    return object && object->GetObjectDescription() == ContainerType();
}

// The container a container object stands for now, or null.
ContainerInterface* ContainerOf(const ScriptObject* object, int depth) {
    if (!IsContainerObject(object))
        return nullptr;
    auto* const container = static_cast<ContainerInterface*>(object->GetObject());
    if (!container)
        return nullptr;
    const PropertyTie* const tie = FindTie(object);
    return !tie || TieHolds(*tie, container, depth) ? container : nullptr;
}

// A change made through a tied container reaches the set that holds it (through its outer containers).
void TouchTiedKey(const ScriptObject* object) {
    const PropertyTie* tie = FindTie(object);
    for (int depth = 0; tie && tie->mpOuter && depth < kMaxTieDepth; ++depth)
        tie = FindTie(tie->mpOuter.get());
    if (PropertySet* const set = tie && !tie->mpOuter ? tie->mhSet.GetObject() : nullptr)
        set->TouchKey(tie->mKey);
}

// Ties the object to what holds it, replacing the tie it had (its address may have served another
// container before).
void Tie(ScriptObject* object, const Handle<PropertySet>& set, const Symbol& key, ScriptObject* outer) {
    PruneTies();
    State().mTies[object] = PropertyTie{object, set, key, outer};
}

// An element of the container of `outer`. An element that is itself a container, or whose object
// stands for the element's own memory in the container, is tied to it.
void PushElementValue(lua_State* L, const ScriptObject* outer, ContainerInterface* container, void* element) {
    MetaClassDescription* const type = container->GetElementType();
    Ptr<ScriptObject> used;
    ScriptManager::PushValue(used, L, element, type);
    if (!used || !outer || !element || !type)
        return;
    const bool nested = (type->mFlags & eMetaFlag_Container) != 0;
    if (!nested && used->GetObject() != element)
        return;
    Tie(used.get(), Handle<PropertySet>(), Symbol(), const_cast<ScriptObject*>(outer));
    if (!nested)
        used->SetContainerElement();
}

// A key of the container of `outer`: a key whose object stands for the key's own memory in the node is
// tied to the container as an element is (a Symbol or a plain value is a copy, a handle its resource).
void PushKeyValue(lua_State* L, const ScriptObject* outer, ContainerInterface* container, void* key) {
    Ptr<ScriptObject> used;
    ScriptManager::PushValue(used, L, key, container->GetKeyType());
    if (!used || !outer || !key || used->GetObject() != key)
        return;
    Tie(used.get(), Handle<PropertySet>(), Symbol(), const_cast<ScriptObject*>(outer));
    used->SetContainerElement();
}

int PushElement(lua_State* L, const ScriptObject* outer, ContainerInterface* container, int index) {
    PushElementValue(L, outer, container, container->GetElement(index));
    return lua_gettop(L);
}

// The element at a number (a text that is no number reads as 0), truncated; nil outside the elements.
void PushElementAt(lua_State* L, const ScriptObject* outer, ContainerInterface* container, int keyIndex) {
    int32_t index = 0;
    if (ScriptNumberToInt(float(lua_tonumber(L, keyIndex)), index) && index >= 0 &&
        index < container->GetNumElements())
        PushElement(L, outer, container, index);
    else
        lua_pushnil(L);
}

// The first element whose name (a map's key text) is exactly the text; found with the container's own
// iterator, one pass over its nodes.
void PushNamedElement(lua_State* L, const ScriptObject* outer, ContainerInterface* container,
                      const String& name) {
    ContainerIterator it;
    void* element = nullptr;
    for (container->IteratorBegin(&it); !container->IteratorIsAtEnd(&it); container->IteratorNext(&it))
        if (container->IteratorGetName(&it) == name) {
            element = container->IteratorGetElement(&it);
            break;
        }
    if (element)
        PushElementValue(L, outer, container, element);
    else
        lua_pushnil(L);
}

int ContainerSize(lua_State* L) {
    const Ptr<ScriptObject> object = ScriptArgToObject(L, 1, true);
    if (!IsContainerObject(object.get()))
        return 0;
    if (ContainerInterface* const container = ContainerOf(object.get()))
        lua_pushinteger(L, container->GetNumElements());
    else
        lua_pushnil(L);
    return 1;
}

int ContainerInsert(lua_State* L) {
    const Ptr<ScriptObject> object = ScriptArgToObject(L, 1, true);
    if (!IsContainerObject(object.get()))
        return 0;
    ContainerInterface* const container = ContainerOf(object.get());
    if (!container) {
        lua_pushnil(L);
        return 1;
    }
    const int count = container->GetNumElements();
    const bool keyed = container->IsKeyed();
    gScriptHostSeams.StoreContainerElement(L, 1, kNoArgument, keyed ? 3 : 2, keyed ? 2 : kNoArgument);
    // The store converts script values, which may run scripts: the container is looked up again.
    ContainerInterface* const after = ContainerOf(object.get());
    if (!after || after->GetNumElements() == count) {
        lua_pushnil(L);
        return 1;
    }
    TouchTiedKey(object.get());
    PushElement(L, object.get(), after, count);
    return 1;
}

int ContainerIteratorStep(lua_State* L) {
    const auto& iterators = State().mIterators;
    const auto found = iterators.find(lua_touserdata(L, lua_upvalueindex(2)));
    if (found == iterators.end())
        return 0;
    IteratorRecord* const record = found->second;
    // The loop walks the container it began on, as long as that container lives.
    const ScriptObject* const object = ScriptObject::FromTable(L, lua_upvalueindex(1));
    ContainerInterface* const container = ContainerOf(object);
    if (!container || container != record->mpContainer || record->mNext >= container->GetNumElements())
        return 0;
    lua_checkstack(L, 2);
    const int index = record->mNext++;
    const bool keyed = container->IsKeyed();
    if (keyed) {
        if (void* const key = container->GetKey(index))
            PushKeyValue(L, object, container, key);
        else
            lua_pushnil(L);
    }
    PushElement(L, object, container, index);
    return keyed ? 2 : 1;
}

int ContainerIterate(lua_State* L) {
    const Ptr<ScriptObject> object = ScriptArgToObject(L, 1, true);
    if (!IsContainerObject(object.get()))
        return 0;
    lua_settop(L, 1);
    void** const userData = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
    *userData = nullptr;
    ScriptManager::PushMetatable(L, eScriptMetatable_ContainerIterator);
    lua_setmetatable(L, -2);
    // A container that is gone gives a loop that ends at once.
    if (ContainerInterface* const container = ContainerOf(object.get())) {
        void* const block = GlobalHeap::Alloc(sizeof(IteratorRecord), alignof(IteratorRecord));
        if (block) {
            IteratorRecord* const record = new (block) IteratorRecord();
            record->mpContainer = container;
            *userData = record;
            State().mIterators[userData] = record;
        }
    }
    lua_pushcclosure(L, &ContainerIteratorStep, 2);
    return 1;
}

} // namespace

ContainerInterface* ScriptObjectToContainer(const ScriptObject* object) {
    return ContainerOf(object);
}

int ScriptPushContainerElement(lua_State* L, const ScriptObject* outer, ContainerInterface* container,
                               void* element) {
    PushElementValue(L, outer, container, element);
    return lua_gettop(L);
}

void BindContainerToProperty(ScriptObject* container, PropertySet* owner, const Symbol& key) {
    Tie(container, owner->GetHandle(), key, nullptr);
}

namespace {

// Whether a container that keeps its elements one after another (an array) holds `element` at the place
// its address gives, found without a walk; false for any other container, or an address no element of
// it has. Addresses are only compared: `element` may be memory the container freed.
bool HeldInPlace(ContainerInterface* container, const void* element, const MetaClassDescription* type) {
    const int count = container->GetNumElements();
    const uintptr_t size = type->mClassSize;
    const void* const first = count > 0 && size > 0 ? container->GetElement(0) : nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(first);
    const uintptr_t at = reinterpret_cast<uintptr_t>(element);
    if (!first || at < start || (at - start) % size != 0 || (at - start) / size >= uintptr_t(count))
        return false;
    return container->GetElement(int((at - start) / size)) == element;
}

} // namespace

bool ScriptElementObjectHeld(const ScriptObject* object) {
    const PropertyTie* const tie = object ? FindTie(object) : nullptr;
    ContainerInterface* const outer = tie ? ContainerOf(tie->mpOuter.get()) : nullptr;
    const void* const element = object ? object->GetObject() : nullptr;
    const MetaClassDescription* const type = element ? object->GetObjectDescription() : nullptr;
    // The object stands for an element, or for a key of a keyed container.
    const bool asElement = outer && type && outer->GetElementType() == type;
    const bool asKey = outer && type && outer->IsKeyed() && outer->GetKeyType() == type;
    if (!asElement && !asKey)
        return false;
    if (asElement && HeldInPlace(outer, element, type))
        return true;
    ContainerIterator it;
    for (outer->IteratorBegin(&it); !outer->IteratorIsAtEnd(&it); outer->IteratorNext(&it))
        if ((asElement && outer->IteratorGetElement(&it) == element) ||
            (asKey && outer->IteratorGetKey(&it) == element))
            return true;
    return false;
}

void ForgetContainerBindings() {
    State().mTies.clear();
}

int ScriptContainerIndex(lua_State* L) {
    const Ptr<ScriptObject> object = ScriptArgToObject(L, 1, true);
    if (!IsContainerObject(object.get()))
        return 0;
    String text;
    if (lua_type(L, 2) == LUA_TSTRING)
        ScriptArgText(L, 2, text);
    if (text == kSizeFunction || text == kInsertFunction || text == kIteratorFunction) {
        lua_pushcfunction(L, text == kSizeFunction     ? &ContainerSize
                             : text == kInsertFunction ? &ContainerInsert
                                                       : &ContainerIterate);
        return 1;
    }
    ContainerInterface* const container = ContainerOf(object.get());
    if (!container)
        lua_pushnil(L);
    else if (!text.empty() && container->IsKeyed())
        PushNamedElement(L, object.get(), container, text);
    else
        PushElementAt(L, object.get(), container, 2);
    return 1;
}

// Elements change through the container functions only.
int ScriptContainerNewIndex(lua_State*) {
    return 0;
}

int ScriptContainerIteratorCollect(lua_State* L) {
    auto& iterators = State().mIterators;
    const auto found = iterators.find(lua_touserdata(L, 1));
    if (found == iterators.end())
        return 0;
    IteratorRecord* const record = found->second;
    iterators.erase(found);
    record->~IteratorRecord();
    GlobalHeap::Free(record);
    return 0;
}
