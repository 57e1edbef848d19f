// Type descriptions of handles: HandleObjectInfo's, HandleBase's, and one per Handle<T> (flag 0x20004,
// its base member, and callbacks that bind names with T's type). Included by the units that describe a
// handle type; the getter is MetaClassDescriptionOf<Handle<T>>::Get().
#pragma once
#include "object/Handle.h"
#include "object/MetaContainers.h"

MetaClassDescription* GetMetaClassDescription_HandleObjectInfo();
MetaClassDescription* GetMetaClassDescription_HandleBase();

// Operation 48 of every Handle<T>: the animation mixers make the computed value of a handle-valued
// property. The mixers install the maker when they start; until then the operation answers 0.
using HandleComputedValueMaker = int (*)(void* handle, MetaClassDescription* handleType, void* userData);
void SetHandleComputedValueMaker(HandleComputedValueMaker maker);

namespace meta_handle {

// Serialise (20) with the type that names read from the stream are bound with: T's for Handle<T>,
// null for HandleBase (the type of the name's extension).
int Serialize(HandleBase& handle, MetaStream& stream, MetaClassDescription* boundType);
// Convert from (6) of Handle<T>: a String or another handle binds by name with T's type.
int ConvertFrom(HandleBase& handle, MetaClassDescription* desc, const MetaConvertFrom& from,
                MetaClassDescription* boundType);
// Flags 0x20004, the member "Baseclass_HandleBase", the callbacks every handle type shares (15, 9, 13,
// 24, 10, 54) and operation 48; the caller adds its typed 20 and 6.
void Build(MetaClassDescription& d, MetaMemberDescription& base, const char* name, uint32_t size,
           const MetaObjectFunctionTable* functions);

} // namespace meta_handle

template <class T> struct MetaClassDescriptionOf<Handle<T>> {
    static int Serialize(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
        return meta_handle::Serialize(*static_cast<HandleBase*>(obj), *static_cast<MetaStream*>(ud),
                                      MetaClassDescriptionOf<T>::Get());
    }
    static int ConvertFrom(void* obj, MetaClassDescription* desc, MetaMemberDescription*, void* ud) {
        return meta_handle::ConvertFrom(*static_cast<HandleBase*>(obj), desc,
                                        *static_cast<const MetaConvertFrom*>(ud),
                                        MetaClassDescriptionOf<T>::Get());
    }
    static MetaClassDescription* Get() {
        static MetaClassDescription d;
        static MetaMemberDescription base;
        static std::string name;
        if (!d.IsInitialized()) {
            name = "class Handle<" + meta_container::ArgumentName(MetaClassDescriptionOf<T>::Get()) + ">";
            meta_handle::Build(d, base, name.c_str(), uint32_t(sizeof(Handle<T>)),
                               &MetaClassObjectFunctions<Handle<T>>::kTable);
            AddStaticMetaOperation(&d, eMetaOp_Serialize, Serialize);
            AddStaticMetaOperation(&d, eMetaOp_ConvertFrom, ConvertFrom);
            MetaTypeSeam<Handle<T>>::spGetDescription = &Get;
        }
        return &d;
    }
};
