// Type descriptions of the intrinsic value types, String and Symbol, and Symbol's operations.
#include "object/MetaIntrinsics.h"

#include <cstring>

#include "foundation/DebugString.h"
#include "foundation/GlobalHeap.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/MetaClassTable.h"
#include "object/MetaDebugString.h"
#include "object/MetaOperationData.h"
#include "object/MetaStream.h"
#include "object/SerializedVersionInfo.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

// Scalars: zero-filled storage, byte copies, nothing to destroy.
template <class T> struct ScalarFunctions {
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

template <class T> struct ScalarTable {
    static constexpr uint32_t kFlags = eMetaFlag_NoBlock | eMetaFlag_PlainValue; // 6
    static constexpr const MetaObjectFunctionTable* kFunctions = &ScalarFunctions<T>::kTable;
};

// ---- Symbol ----

// The class-table entry first, then the 8 bytes; the text slot that follows is the debug string type's
// own business (written empty, skipped on reading when the file carries one).
int SerializeSymbol(void* obj, Desc* desc, Member*, void* ud) {
    auto* s = static_cast<MetaStream*>(ud);
    if (s->IsWrite() && desc) {
        const SerializedVersionInfo* info = desc->GetVersionInfo();
        s->AddVersionInfo(info->mTypeSymbol, info->mVersionCrc);
    }
    s->Serialize(static_cast<Symbol*>(obj)->mCrc64);
    DebugString debug;
    RunMetaOperation(&debug, GetMetaClassDescription<DebugString>(), nullptr, eMetaOp_Serialize, s);
    return s->HasError() ? eMetaOp_Fail : eMetaOp_Succeed;
}

int SymbolEquivalence(void* obj, Desc*, Member*, void* ud) {
    auto* e = static_cast<MetaEquivalence*>(ud);
    e->mbEqual = e->mpOther && *static_cast<const Symbol*>(obj) == *static_cast<const Symbol*>(e->mpOther);
    return eMetaOp_Succeed;
}

int SymbolConvertFrom(void* obj, Desc* desc, Member* member, void* ud) {
    const auto* c = static_cast<const MetaConvertFrom*>(ud);
    if (c && c->mpFromObject && c->mpFromDesc == GetMetaClassDescription<String>()) {
        *static_cast<Symbol*>(obj) = Symbol(*static_cast<const String*>(c->mpFromObject));
        return eMetaOp_Succeed;
    }
    return DefaultMetaOperation_ConvertFrom(obj, desc, member, ud);
}

// A Symbol keeps no text.
int SymbolToString(void*, Desc*, Member*, void* ud) {
    *static_cast<String*>(ud) = String();
    return eMetaOp_Succeed;
}

int SymbolFromString(void* obj, Desc*, Member*, void* ud) {
    *static_cast<Symbol*>(obj) = ud ? Symbol(*static_cast<const String*>(ud)) : Symbol::EmptySymbol;
    return eMetaOp_Succeed;
}

} // namespace

// "long" and "unsigned long" share their representation with int and unsigned int.
template <> struct MetaTypeTable<bool> : ScalarTable<bool> { static constexpr const char* kName = "bool"; };
template <> struct MetaTypeTable<char> : ScalarTable<char> { static constexpr const char* kName = "char"; };
template <> struct MetaTypeTable<uint8_t> : ScalarTable<uint8_t> {
    static constexpr const char* kName = "unsigned char";
};
template <> struct MetaTypeTable<int16_t> : ScalarTable<int16_t> {
    static constexpr const char* kName = "short";
};
template <> struct MetaTypeTable<uint16_t> : ScalarTable<uint16_t> {
    static constexpr const char* kName = "unsigned short";
};
template <> struct MetaTypeTable<int32_t> : ScalarTable<int32_t> {
    static constexpr const char* kName = "int";
};
template <> struct MetaTypeTable<uint32_t> : ScalarTable<uint32_t> {
    static constexpr const char* kName = "unsigned int";
};
template <> struct MetaTypeTable<Long32> : ScalarTable<Long32> {
    static constexpr const char* kName = "long";
};
template <> struct MetaTypeTable<ULong32> : ScalarTable<ULong32> {
    static constexpr const char* kName = "unsigned long";
};
template <> struct MetaTypeTable<uint64_t> : ScalarTable<uint64_t> {
    static constexpr const char* kName = "unsigned __int64";
};
template <> struct MetaTypeTable<float> : ScalarTable<float> {
    static constexpr const char* kName = "float";
};
template <> struct MetaTypeTable<double> : ScalarTable<double> {
    static constexpr const char* kName = "double";
};

template <> struct MetaTypeTable<String> {
    static constexpr const char* kName = "class String";
    static constexpr uint32_t kFlags = eMetaFlag_PlainValue;
};

template <> struct MetaTypeTable<Symbol> {
    static constexpr const char* kName = "class Symbol";
    static constexpr uint32_t kFlags = eMetaFlag_SymbolKind | eMetaFlag_NoBlock;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Equivalence, SymbolEquivalence}, {eMetaOp_ConvertFrom, SymbolConvertFrom},
        {eMetaOp_ToString, SymbolToString},       {eMetaOp_FromString, SymbolFromString},
        {eMetaOp_Serialize, SerializeSymbol},
    };
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&Symbol::mCrc64>("mCrc64")};
};

template <> MetaClassDescription* GetMetaClassDescription<bool>() {
    return MetaClassDescriptionFromTable<bool>();
}
template <> MetaClassDescription* GetMetaClassDescription<char>() {
    return MetaClassDescriptionFromTable<char>();
}
template <> MetaClassDescription* GetMetaClassDescription<uint8_t>() {
    return MetaClassDescriptionFromTable<uint8_t>();
}
template <> MetaClassDescription* GetMetaClassDescription<int16_t>() {
    return MetaClassDescriptionFromTable<int16_t>();
}
template <> MetaClassDescription* GetMetaClassDescription<uint16_t>() {
    return MetaClassDescriptionFromTable<uint16_t>();
}
template <> MetaClassDescription* GetMetaClassDescription<int32_t>() {
    return MetaClassDescriptionFromTable<int32_t>();
}
template <> MetaClassDescription* GetMetaClassDescription<uint32_t>() {
    return MetaClassDescriptionFromTable<uint32_t>();
}
template <> MetaClassDescription* GetMetaClassDescription<Long32>() {
    return MetaClassDescriptionFromTable<Long32>();
}
template <> MetaClassDescription* GetMetaClassDescription<ULong32>() {
    return MetaClassDescriptionFromTable<ULong32>();
}
template <> MetaClassDescription* GetMetaClassDescription<uint64_t>() {
    return MetaClassDescriptionFromTable<uint64_t>();
}
template <> MetaClassDescription* GetMetaClassDescription<float>() {
    return MetaClassDescriptionFromTable<float>();
}
template <> MetaClassDescription* GetMetaClassDescription<double>() {
    return MetaClassDescriptionFromTable<double>();
}
template <> MetaClassDescription* GetMetaClassDescription<String>() {
    return MetaClassDescriptionFromTable<String>();
}
template <> MetaClassDescription* GetMetaClassDescription<Symbol>() {
    return MetaClassDescriptionFromTable<Symbol>();
}
