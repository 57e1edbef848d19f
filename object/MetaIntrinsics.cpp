// Type descriptions of the intrinsic value types, String, Symbol and the vector types.
#include "object/MetaIntrinsics.h"

#include <cstring>
#include <new>

#include "foundation/GlobalHeap.h"
#include "foundation/MetaTypeSeam.h"
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "object/MetaClassDescription.h"
#include "object/MetaObjectFunctions.h"
#include "object/MetaOperationData.h"

namespace {

constexpr uint32_t kIntrinsicFlags = eMetaFlag_NoBlock | eMetaFlag_PlainValue; // 6

// Scalars: zero-filled storage, byte copies, nothing to destroy.
template <class T> struct ScalarFns {
    static void* New() {
        void* p = GlobalHeap::Alloc(sizeof(T), alignof(T) > 4 ? alignof(T) : 4);
        if (p)
            std::memset(p, 0, sizeof(T));
        return p;
    }
    static void Delete(void* p) {
        if (p)
            GlobalHeap::Free(p);
    }
    static void Construct(void* p) {
        if (p)
            std::memset(p, 0, sizeof(T));
    }
    static void CopyConstruct(void* p, const void* s) {
        if (p && s)
            std::memcpy(p, s, sizeof(T));
    }
    static void Destroy(void*) {}
    static constexpr MetaObjectFunctionTable kTable{New, Delete, Construct, CopyConstruct, Destroy, nullptr};
};

template <class T> using ClassFns = MetaClassObjectFunctions<T>;

void Begin(MetaClassDescription& d, uint32_t flags, const char* name, uint32_t size,
           const MetaObjectFunctionTable* fns) {
    d.mFlags |= flags;
    d.Initialize(name);
    d.mClassSize = size;
    d.mpVTable = fns;
}

void LinkMembers(MetaClassDescription& d, MetaMemberDescription* members, const char* const* names,
                 const uint32_t* offsets, size_t count, MetaClassDescriptionGetter type) {
    for (size_t i = 0; i < count; ++i) {
        members[i] = MetaMemberDescription{};
        members[i].mpName = names[i];
        members[i].mOffset = offsets[i];
        members[i].mpHostClass = &d;
        members[i].mpGetMemberType = type;
        members[i].mpNextMember = i + 1 < count ? &members[i + 1] : nullptr;
    }
    d.mpFirstMember = count ? &members[0] : nullptr;
}

} // namespace

// "long" and "unsigned long" share their C++ types with int and unsigned int, whose descriptions
// containers of those C++ types name.
#define CV_SCALAR_DESCRIPTION(fnName, cppType, typeName, seam)                                               \
    MetaClassDescription* fnName() {                                                                         \
        static MetaClassDescription d;                                                                       \
        if (!d.IsInitialized()) {                                                                            \
            Begin(d, kIntrinsicFlags, typeName, sizeof(cppType), &ScalarFns<cppType>::kTable);               \
            if (seam)                                                                                        \
                MetaTypeSeam<cppType>::spGetDescription = fnName;                                            \
        }                                                                                                    \
        return &d;                                                                                           \
    }

CV_SCALAR_DESCRIPTION(GetMetaClassDescription_bool, bool, "bool", true)
CV_SCALAR_DESCRIPTION(GetMetaClassDescription_char, char, "char", true)
CV_SCALAR_DESCRIPTION(GetMetaClassDescription_unsignedchar, uint8_t, "unsigned char", true)
CV_SCALAR_DESCRIPTION(GetMetaClassDescription_short, int16_t, "short", true)
CV_SCALAR_DESCRIPTION(GetMetaClassDescription_unsignedshort, uint16_t, "unsigned short", true)
CV_SCALAR_DESCRIPTION(GetMetaClassDescription_int, int32_t, "int", true)
CV_SCALAR_DESCRIPTION(GetMetaClassDescription_unsignedint, uint32_t, "unsigned int", true)
CV_SCALAR_DESCRIPTION(GetMetaClassDescription_long, int32_t, "long", false)
CV_SCALAR_DESCRIPTION(GetMetaClassDescription_unsignedlong, uint32_t, "unsigned long", false)
CV_SCALAR_DESCRIPTION(GetMetaClassDescription_unsigned__int64, uint64_t, "unsigned __int64", true)
CV_SCALAR_DESCRIPTION(GetMetaClassDescription_float, float, "float", true)
CV_SCALAR_DESCRIPTION(GetMetaClassDescription_double, double, "double", true)

#undef CV_SCALAR_DESCRIPTION

MetaClassDescription* GetMetaClassDescription_String() {
    static MetaClassDescription d;
    if (!d.IsInitialized())
        Begin(d, eMetaFlag_PlainValue, "class String", sizeof(String), &ClassFns<String>::kTable);
    MetaTypeSeam<String>::spGetDescription = GetMetaClassDescription_String;
    return &d;
}

MetaClassDescription* GetMetaClassDescription_Symbol() {
    static MetaClassDescription d;
    static MetaMemberDescription members[1];
    if (!d.IsInitialized()) {
        Begin(d, 0, "class Symbol", sizeof(Symbol), &ClassFns<Symbol>::kTable);
        d.mFlags |= eMetaFlag_SymbolKind | eMetaFlag_NoBlock;
        static const char* const names[] = {"mCrc64"};
        static const uint32_t offsets[] = {uint32_t(offsetof(Symbol, mCrc64))};
        LinkMembers(d, members, names, offsets, 1, GetMetaClassDescription_unsigned__int64);
        AddBuilderOperations(&d, eMetaBuilder_Symbol);
    }
    MetaTypeSeam<Symbol>::spGetDescription = GetMetaClassDescription_Symbol;
    return &d;
}

MetaClassDescription* GetMetaClassDescription_Vector2() {
    static MetaClassDescription d;
    static MetaMemberDescription members[2];
    if (!d.IsInitialized()) {
        Begin(d, 0, "class Vector2", sizeof(Vector2), &ClassFns<Vector2>::kTable);
        d.mFlags |= kIntrinsicFlags;
        static const char* const names[] = {"x", "y"};
        static const uint32_t offsets[] = {uint32_t(offsetof(Vector2, x)), uint32_t(offsetof(Vector2, y))};
        LinkMembers(d, members, names, offsets, 2, GetMetaClassDescription_float);
        AddBuilderOperations(&d, eMetaBuilder_Vector2);
    }
    MetaTypeSeam<Vector2>::spGetDescription = GetMetaClassDescription_Vector2;
    return &d;
}

MetaClassDescription* GetMetaClassDescription_Vector3() {
    static MetaClassDescription d;
    static MetaMemberDescription members[3];
    if (!d.IsInitialized()) {
        Begin(d, 0, "class Vector3", sizeof(Vector3), &ClassFns<Vector3>::kTable);
        d.mFlags |= kIntrinsicFlags;
        static const char* const names[] = {"x", "y", "z"};
        static const uint32_t offsets[] = {uint32_t(offsetof(Vector3, x)), uint32_t(offsetof(Vector3, y)),
                                           uint32_t(offsetof(Vector3, z))};
        LinkMembers(d, members, names, offsets, 3, GetMetaClassDescription_float);
        AddBuilderOperations(&d, eMetaBuilder_Vector3);
    }
    MetaTypeSeam<Vector3>::spGetDescription = GetMetaClassDescription_Vector3;
    return &d;
}

MetaClassDescription* GetMetaClassDescription_Quaternion() {
    static MetaClassDescription d;
    static MetaMemberDescription members[4];
    if (!d.IsInitialized()) {
        Begin(d, 0, "class Quaternion", sizeof(Quaternion), &ClassFns<Quaternion>::kTable);
        d.mFlags |= kIntrinsicFlags;
        static const char* const names[] = {"x", "y", "z", "w"};
        static const uint32_t offsets[] = {
            uint32_t(offsetof(Quaternion, x)), uint32_t(offsetof(Quaternion, y)),
            uint32_t(offsetof(Quaternion, z)), uint32_t(offsetof(Quaternion, w))};
        LinkMembers(d, members, names, offsets, 4, GetMetaClassDescription_float);
        AddBuilderOperations(&d, eMetaBuilder_Quaternion);
    }
    MetaTypeSeam<Quaternion>::spGetDescription = GetMetaClassDescription_Quaternion;
    return &d;
}
