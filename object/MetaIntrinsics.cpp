// The type description of Symbol and its operations.
#include "object/MetaIntrinsics.h"

#include "foundation/DebugString.h"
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

// ---- Symbol ----

// The class-table entry first, then the 8 bytes; the text slot that follows is the debug string type's
// own business (written empty, skipped on reading when the file carries one).
int SerializeSymbol(void* obj, Desc* desc, Member*, void* ud) {
    auto* s = static_cast<MetaStream*>(ud);
    // Only writing records the type's version, and only when a description was passed; with a null
    // desc the 8 bytes still go out, but no version entry is added for them.
    if (s->IsWrite() && desc) {
        const SerializedVersionInfo* info = desc->GetVersionInfo();
        s->AddVersionInfo(info->mTypeSymbol, info->mVersionCrc);
    }
    s->Serialize(static_cast<Symbol*>(obj)->mCrc64);
    // A throwaway target: text read from the stream lands here and is dropped on return, so it
    // never reaches the Symbol. The call's own result is ignored, and a failure in it counts only
    // if it sets the stream's error flag, which is tested last.
    DebugString debug;
    RunMetaOperation(&debug, GetMetaClassDescription<DebugString>(), nullptr, eMetaOp_Serialize, s);
    return s->HasError() ? eMetaOp_Fail : eMetaOp_Succeed;
}

// The answer travels in mbEqual, not in the return value: unequal symbols still return
// eMetaOp_Succeed. A null mpOther compares as unequal.
int SymbolEquivalence(void* obj, Desc*, Member*, void* ud) {
    auto* e = static_cast<MetaEquivalence*>(ud);
    e->mbEqual = e->mpOther && *static_cast<const Symbol*>(obj) == *static_cast<const Symbol*>(e->mpOther);
    return eMetaOp_Succeed;
}

int SymbolConvertFrom(void* obj, Desc* desc, Member* member, void* ud) {
    const auto* c = static_cast<const MetaConvertFrom*>(ud);
    // Descriptions are compared by address, so this relies on the String getter returning the same
    // object each time. A String source is turned into a Symbol through the constructor; other
    // sources, or an incomplete request, go to the default conversion with the arguments
    // unchanged.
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

// Null text resets the Symbol to EmptySymbol. Since SymbolToString writes an empty string whatever
// the value, passing its output back here does not restore the original symbol.
int SymbolFromString(void* obj, Desc*, Member*, void* ud) {
    *static_cast<Symbol*>(obj) = ud ? Symbol(*static_cast<const String*>(ud)) : Symbol::EmptySymbol;
    return eMetaOp_Succeed;
}

} // namespace

template <> struct MetaTypeTable<Symbol> {
    static constexpr const char* kName = "class Symbol";
    static constexpr uint32_t kFlags = eMetaFlag_SymbolKind | eMetaFlag_NoBlock;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Equivalence, SymbolEquivalence}, {eMetaOp_ConvertFrom, SymbolConvertFrom},
        {eMetaOp_ToString, SymbolToString},       {eMetaOp_FromString, SymbolFromString},
        {eMetaOp_Serialize, SerializeSymbol},
    };
    // SerializeSymbol handles mCrc64 directly and does not walk this list, so a member added here
    // reaches no stream until that function handles it too.
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&Symbol::mCrc64>("mCrc64")};
};

template <> MetaClassDescription* GetMetaClassDescription<Symbol>() {
    return MetaClassDescriptionFromTable<Symbol>();
}
