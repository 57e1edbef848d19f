// PropertyValue: one value of any described type, held inline when it fits, else in a heap block.
#include "object/PropertyValue.h"

#include <cstring>

#include "foundation/Console.h"
#include "foundation/GlobalHeap.h"
#include "foundation/Map.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Transform.h"
#include "object/CacheServices.h"
#include "object/MetaClassTable.h"

static_assert(sizeof(String) <= PropertyValue::kInlineBytes, "a String value needs no block");
static_assert(sizeof(Transform) <= PropertyValue::kInlineBytes, "a Transform value needs no block");
static_assert(sizeof(Set<String>) <= PropertyValue::kInlineBytes, "a Set value needs no block");
static_assert(sizeof(Map<Symbol, Symbol>) <= PropertyValue::kInlineBytes, "a Map value needs no block");

bool PropertyValue::FitsInline(const MetaClassDescription* type) {
    return type && type->mClassSize <= kInlineBytes;
}

void* PropertyValue::Storage() const {
    auto* const storage = const_cast<unsigned char*>(mStorage);
    if (FitsInline(mpDataDescription))
        return storage;
    void* block = nullptr;
    std::memcpy(&block, storage, sizeof block);
    return block;
}

void PropertyValue::Clear() {
    Release(true);
}

void PropertyValue::Release(bool announce) {
    MetaClassDescription* const type = mpDataDescription;
    if (!type)
        return;
    void* const value = Storage();
    if (const auto released = announce ? GetScriptHostCalls().mValueReleased : nullptr)
        released(value);
    mpDataDescription = nullptr;
    type->Destroy(value);
    if (!FitsInline(type))
        GlobalHeap::Free(value);
}

bool PropertyValue::Set(const void* source, MetaClassDescription* type) {
    if (source && source == Get()) {
        if (type == mpDataDescription)
            return true;
        // The old value is both what goes and what comes: copy it aside first.
        const PropertyValue aside(*this);
        return Set(aside.Get(), type);
    }
    if (!type) {
        Release(true);
        return true;
    }
    const MetaObjectFunctionTable* const functions = type->mpVTable;
    // A type reflection cannot make (no New: lights, viewports, a scene's data, which only their owners
    // make) is no value either, whatever its other entries say: a file naming one as a key's type would
    // otherwise have its destructor run on memory nothing was made in.
    const bool makeable = functions && functions->New && functions->Destroy &&
                          (source ? functions->CopyConstruct != nullptr : functions->Construct != nullptr);
    if (!makeable) {
        ConsoleLine(eConsoleError, "PropertySet")
            << "a " << type->GetTypeName() << " cannot be a key's value";
        return false;
    }
    // Everything that can refuse is settled before the old value goes: a refused value leaves the one
    // there was.
    void* block = nullptr;
    if (!FitsInline(type)) {
        block = GlobalHeap::Alloc(type->mClassSize, kBlockAlignment);
        if (!block) {
            ConsoleLine(eConsoleError, "PropertySet")
                << "no memory for a " << type->GetTypeName() << " value";
            return false;
        }
    }
    Release(!(type == mpDataDescription && FitsInline(type)));
    void* value = mStorage;
    if (block) {
        std::memcpy(mStorage, &block, sizeof block);
        value = block;
    }
    if (source)
        type->CopyConstruct(value, source);
    else
        type->Construct(value);
    mpDataDescription = type;
    return true;
}

void PropertyValue::CopyFrom(const PropertyValue& other) {
    if (&other != this)
        Set(other.Get(), other.mpDataDescription);
}

// Described for reflection without members: its serialised form is the property set's.
template <> struct MetaTypeTable<PropertyValue> {
    static constexpr const char* kName = "class PropertyValue";
};

template <> MetaClassDescription* GetMetaClassDescription<PropertyValue>() {
    return MetaClassDescriptionFromTable<PropertyValue>();
}
