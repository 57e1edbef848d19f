// Container arguments resolved from script objects, and script values converted into container elements
// by the element type.
#include "scriptapi/ScriptContainerStore.h"

#include "foundation/Color.h"
#include "foundation/ContainerInterface.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "object/Handle.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperation.h"
#include "object/PropertySet.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptObject.h"
#include "script/ScriptThreads.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"

namespace {

HandleObjectInfo* EntryOf(const ScriptObject* object) {
    return object && object->GetObjectDescription() == GetMetaClassDescription<HandleObjectInfo>()
               ? static_cast<HandleObjectInfo*>(object->GetObject())
               : nullptr;
}

// Whether the handle type `handleType` holds resources of the entry's type: "Handle<T>" for the
// entry's T. A handle of another type over the entry would read its object as a T.
bool HandleTypeHolds(const MetaClassDescription* handleType, const HandleObjectInfo* entry) {
    if (!entry->mpObjDescription)
        return false;
    const String name = "Handle<" + entry->mpObjDescription->GetTypeName() + ">";
    return handleType->GetTypeSymbol() == Symbol(name);
}

// One converted value: where it lies and its type (null: no engine object behind the script value).
// A handle element is made by the element type itself, so that the container copies an object of its
// own type.
class ElementValue {
public:
    ElementValue() = default;
    ElementValue(const ElementValue&) = delete;
    ElementValue& operator=(const ElementValue&) = delete;
    ~ElementValue() {
        if (mpHandle)
            mpHandleType->Delete(mpHandle);
    }

    const void* mpValue = nullptr;
    MetaClassDescription* mpType = nullptr;
    String mText;
    Vector3 mVector;
    Color mColor{0.0f, 0.0f, 0.0f, 1.0f};
    float mFloat = 0.0f;
    int32_t mInt = 0;
    bool mBool = false;
    void* mpHandle = nullptr;
    MetaClassDescription* mpHandleType = nullptr;
};

// The values of the math and plain types: T is the element type itself.
bool ConvertPlain(lua_State* L, int index, MetaClassDescription* element, ElementValue& out) {
    if (element == GetMetaClassDescription<String>()) {
        ScriptArgText(L, index, out.mText);
        out.mpValue = &out.mText;
    } else if (element == GetMetaClassDescription<Vector3>()) {
        // A value that is no vector is reported and stores the zero vector.
        ScriptArgToVector3(L, index, out.mVector);
        out.mpValue = &out.mVector;
    } else if (element == GetMetaClassDescription<Color>()) {
        ScriptArgToColor(L, index, out.mColor);
        out.mpValue = &out.mColor;
    } else if (element == GetMetaClassDescription<float>()) {
        out.mFloat = float(lua_tonumber(L, index));
        out.mpValue = &out.mFloat;
    } else if (element == GetMetaClassDescription<int32_t>()) {
        out.mInt = ScriptArgToRoundedInt(L, index);
        out.mpValue = &out.mInt;
    } else if (element == GetMetaClassDescription<bool>()) {
        out.mBool = lua_toboolean(L, index) != 0;
        out.mpValue = &out.mBool;
    } else {
        return false;
    }
    out.mpType = element;
    return true;
}

// A resource object stored into an element of another type than its entry's: a handle of the resource's
// own type bound by the resource's name, or the property set itself. False (reported) when the element
// cannot hold the resource; true with no value when the element type takes no resources.
bool ConvertResource(HandleObjectInfo* entry, MetaClassDescription* element, ElementValue& out) {
    if (element->mFlags & eMetaFlag_Handle) {
        if (!HandleTypeHolds(element, entry) || !(out.mpHandle = element->New())) {
            ScriptReportError("a container of handles of another type cannot hold the resource");
            return false;
        }
        out.mpHandleType = element;
        auto* const handle = static_cast<HandleBase*>(
            element->FindBaseSubobject(out.mpHandle, GetMetaClassDescription<HandleBase>()));
        if (!handle)
            return false;
        handle->SetObject(entry);
        String name = entry->mObjectName;
        RunMetaOperation(out.mpHandle, element, nullptr, eMetaOp_FromString, &name);
        out.mpValue = out.mpHandle;
        out.mpType = element;
        return true;
    }
    if (element == GetMetaClassDescription<PropertySet>()) {
        void* const set = entry->mpObjDescription == element ? entry->FetchObject() : nullptr;
        if (!set) {
            ScriptReportError("a container of property sets holds only property sets that load");
            return false;
        }
        out.mpValue = set;
        out.mpType = element;
        return true;
    }
    return true;
}

// The script value converted by the element type. False when nothing may be stored (reported, but for
// a resource given to elements that take none).
bool ConvertValue(lua_State* L, int index, MetaClassDescription* element, ElementValue& out) {
    if (ConvertPlain(L, index, element, out))
        return true;
    // Only a table carries a script object; the conversion would report any other value itself.
    const Ptr<ScriptObject> object = lua_istable(L, index) ? ScriptArgToObject(L, index, true) : nullptr;
    void* const engineObject = object ? object->GetObject() : nullptr;
    MetaClassDescription* const type = engineObject ? object->GetObjectDescription() : nullptr;
    if (!type) {
        ScriptReportError("the value stored into a container is no engine object");
        return false;
    }
    if (type == element) {
        out.mpValue = engineObject;
        out.mpType = element;
        return true;
    }
    if (HandleObjectInfo* const entry = EntryOf(object.get())) {
        ConvertResource(entry, element, out);
        return out.mpValue != nullptr;
    }
    ScriptReportError("the value stored into a container is not of its element type");
    return false;
}

// Map keys pass as String text, so only maps keyed by String are addressed by key; a key of another
// type made of that text would be read as memory of the wrong kind.
bool TakesTextKeys(const ContainerInterface* container) {
    return container->GetKeyType() == GetMetaClassDescription<String>();
}

} // namespace

ScriptContainerArg::ScriptContainerArg(lua_State* L, int index) {
    mpObject = ScriptArgToObject(L, index);
    if (!mpObject)
        return;
    if (mpObject->GetObjectDescription() == GetMetaClassDescription<ContainerInterface>()) {
        mpContainer = ScriptObjectToContainer(mpObject.get());
        mpOuter = mpObject;
        return;
    }
    HandleObjectInfo* const entry = EntryOf(mpObject.get());
    if (!entry)
        return;
    if (entry->mpObjDescription != GetMetaClassDescription<ContainerInterface>()) {
        ScriptReportError("the resource given as a container is no container");
        return;
    }
    mpContainer = static_cast<ContainerInterface*>(entry->FetchObject());
}

void ScriptStoreContainerElement(lua_State* L, int containerIndex, int indexIndex, int valueIndex,
                                 int keyIndex) {
    ContainerInterface* const container = ScriptContainerArg(L, containerIndex).Get();
    if (!container)
        return;
    const bool withKey = keyIndex != kNoScriptArgument;
    String key;
    if (withKey)
        ScriptArgText(L, keyIndex, key);
    MetaClassDescription* const element = container->GetElementType();
    if (!element)
        return;
    ElementValue value;
    if (!lua_isnoneornil(L, valueIndex) && !ConvertValue(L, valueIndex, element, value))
        return;
    // The conversion may run script code (a table's metamethods) that lets the container go, and a new
    // container of another element type may then take its place at the same address.
    if (ScriptContainerArg(L, containerIndex).Get() != container || container->GetElementType() != element)
        return;
    const void* const keyValue = withKey ? &key : nullptr;
    if (container->IsKeyed() && withKey && !TakesTextKeys(container)) {
        ScriptReportError("the map's keys are not text");
        return;
    }
    if (indexIndex == kNoScriptArgument) {
        if (container->IsKeyed() && !withKey) {
            ScriptReportError("an element is added to a map under a key");
            return;
        }
        container->AddElement(container->GetNumElements(), keyValue, value.mpValue, value.mpType);
        return;
    }
    int32_t index = -1;
    if (!ScriptNumberToInt(float(lua_tonumber(L, indexIndex)), index) || index < 0 ||
        index >= container->GetNumElements()) {
        ScriptReportError("no element at the index");
        return;
    }
    container->SetElement(index, keyValue, value.mpValue, value.mpType);
}
