// A cursor's look from its property sets, and the cursor module's default property file.
#include "app/input/Cursor.h"

#include "foundation/Symbol.h"
#include "object/MetaClassDescription.h"
#include "object/ModulePropertyFile.h"
#include "object/PropertySet.h"

namespace {

const Symbol& KeySize() {
    static const Symbol key(Cursor::kKeySize);
    return key;
}
const Symbol& KeyOffsetX() {
    static const Symbol key(Cursor::kKeyOffsetX);
    return key;
}
const Symbol& KeyOffsetY() {
    static const Symbol key(Cursor::kKeyOffsetY);
    return key;
}
const Symbol& KeyColor() {
    static const Symbol key(Cursor::kKeyColor);
    return key;
}
const Symbol& KeyTexture() {
    static const Symbol key(Cursor::kKeyTexture);
    return key;
}

// The texture handle type is the renderer's; until it is described no set can hold one.
MetaClassDescription* TextureHandleType() {
    return MetaClassDescription::FindByName(Cursor::kTextureHandleTypeName);
}

// The texture handle the key holds (searching the parents); empty when the key is missing or holds
// another type.
HandleObjectInfo* FindTextureRecord(PropertySet& set) {
    MetaClassDescription* const type = TextureHandleType();
    if (!type || set.GetKeyType(KeyTexture()) != type)
        return nullptr;
    // Every Handle<T> is a HandleBase at its start.
    const auto* const handle = static_cast<const HandleBase*>(set.GetKeyValuePtr(KeyTexture(), true));
    return handle ? handle->GetHandleObjectInfo() : nullptr;
}

} // namespace

void Cursor::SetTexture(const Handle<C3Texture>& texture) {
    mhTexture.SetObjectInfo(texture.GetHandleObjectInfo());
}

void Cursor::SetProperties(const Handle<PropertySet>& properties) {
    mhBaseProperties.SetObjectInfo(properties.GetHandleObjectInfo());
    mhCurrentProperties.SetObjectInfo(properties.GetHandleObjectInfo());
    ApplyProperties();
}

bool Cursor::ApplyIfLoaded(const Handle<PropertySet>& properties) {
    mhCurrentProperties.SetObjectInfo(properties.GetHandleObjectInfo());
    if (!mhCurrentProperties.GetObject())
        return false;
    ApplyProperties();
    return true;
}

void Cursor::ApplyProperties() {
    // Fetching marks the entry used in this frame and loads it when it can be loaded.
    PropertySet* const set = mhCurrentProperties.GetObject();
    if (!set)
        return;
    set->GetKeyValue(KeySize(), mSize);
    set->GetKeyValue(KeyOffsetX(), mOffsetX);
    set->GetKeyValue(KeyOffsetY(), mOffsetY);
    set->GetKeyValue(KeyColor(), mColor);
    // A set without the key leaves the cursor without texture.
    mhTexture.SetObjectInfo(FindTextureRecord(*set));
}

bool Cursor::CreateModuleProps() {
    PropertySet defaults;
    defaults.SetKeyValue(KeySize(), kModuleSize);
    defaults.SetKeyValue(KeyOffsetX(), kModuleOffset);
    defaults.SetKeyValue(KeyOffsetY(), kModuleOffset);
    defaults.SetKeyValue(KeyColor(), Color(1.0f, 1.0f, 1.0f, 1.0f));
    if (MetaClassDescription* const textureType = TextureHandleType())
        defaults.AddKey(KeyTexture(), textureType);
    return WriteModulePropertyFile(kModulePropsName, defaults);
}
