// Small described types of the object model: the Flags word, tool properties and the enumeration base.
#include "object/MetaCoreTypes.h"

#include <cstring>

#include "foundation/Console.h"
#include "foundation/String.h"
#include "object/MetaClassDescription.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperationData.h"
#include "object/MetaStream.h"
#include "object/PropertySet.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

// Registered in the Flags table below with a handler that does no work of its own.
constexpr int32_t kFlagsOperation4 = 4;

// Only an int converts into a flag word; other sources are refused.
int FlagsConvertFrom(void* obj, Desc* desc, Member*, void* ud) {
    const auto* c = static_cast<const MetaConvertFrom*>(ud);
    // A missing desc is accepted, because only the message at the end uses it and that falls back
    // to "Flags".
    if (!obj || !c || !c->mpFromObject || !c->mpFromDesc)
        return eMetaOp_Fail;
    // Types are matched by the address of their description, not by size or name, so even another
    // 4-byte type is refused.
    if (c->mpFromDesc == GetMetaClassDescription<int32_t>()) {
        // The bits are copied unchanged with no range check: an int of -1 becomes the flag word
        // 0xFFFFFFFF.
        std::memcpy(&static_cast<Flags*>(obj)->mFlags, c->mpFromObject, 4);
        return eMetaOp_Succeed;
    }
    ConsoleLine(eConsoleDebug, "") << "Don't know how to convert from \""
                                   << c->mpFromDesc->GetTypeName().View() << "\" to \""
                                   << (desc ? desc->GetTypeName().View() : std::string_view("Flags"))
                                   << "\".";
    return eMetaOp_Fail;
}

// The stored form is one bool, followed by a property set when that bool is true. Reading must
// consume both parts, and writing produces the bool alone.
int SerializeToolProps(void* obj, Desc*, Member*, void* ud) {
    auto* s = static_cast<MetaStream*>(ud);
    auto* props = static_cast<ToolProps*>(obj);
    if (!s || !props)
        return eMetaOp_Fail;
    bool has = false; // never written with properties
    // The same call serves both directions: a write sends the false set above, a read replaces it
    // with the stored value.
    s->SerializeBool(has);
    if (s->IsWrite()) {
        // Writing also changes the object: a true mbHasProps becomes false, so that memory agrees
        // with what was just stored.
        props->mbHasProps = false;
        return s->HasError() ? eMetaOp_Fail : eMetaOp_Succeed;
    }
    props->mbHasProps = has;
    // The set has to be read even though its contents are dropped, or the next value in the stream
    // would be read from the middle of it. A failed skip marks the stream itself, so later reads
    // see the error too.
    if (has && !s->HasError() && !PropertySet::ReadAndDiscard(*s))
        s->SetError();
    return s->HasError() ? eMetaOp_Fail : eMetaOp_Succeed;
}

} // namespace

static_assert(sizeof(Flags) == 4, "a flag word is made and copied as one 4-byte value");
template <> struct MetaTypeTable<Flags> {
    static constexpr const char* kName = "class Flags";
    static constexpr uint32_t kFlags = eMetaFlag_NoBlock;
    // These shared functions handle the object as a single word, which is why the size is asserted
    // above.
    static constexpr const MetaObjectFunctionTable* kFunctions = &kMetaZeroWordFunctions;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_ConvertFrom, FlagsConvertFrom},
        {kFlagsOperation4, MetaOperationAnswerDone},
    };
    // The field is unsigned but is described as int32_t, the same type that FlagsConvertFrom
    // accepts as a source.
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&Flags::mFlags, int32_t>("mFlags")};
};

template <> struct MetaTypeTable<ToolProps> {
    static constexpr const char* kName = "class ToolProps";
    static constexpr uint32_t kFlags = eMetaFlag_SymbolKind | eMetaFlag_NoBlock;
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, SerializeToolProps}};
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&ToolProps::mbHasProps>("mbHasProps")};
};

template <> struct MetaTypeTable<EnumBase> {
    static constexpr const char* kName = "class EnumBase";
    static constexpr uint32_t kFlags = eMetaFlag_EnumBase | eMetaFlag_NotSerialized;
};

// The getters stand below the tables because a specialisation must be declared before the first
// use that would instantiate it.
template <> MetaClassDescription* GetMetaClassDescription<Flags>() {
    return MetaClassDescriptionFromTable<Flags>();
}
template <> MetaClassDescription* GetMetaClassDescription<ToolProps>() {
    return MetaClassDescriptionFromTable<ToolProps>();
}
template <> MetaClassDescription* GetMetaClassDescription<EnumBase>() {
    return MetaClassDescriptionFromTable<EnumBase>();
}
