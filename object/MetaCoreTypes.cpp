// Small described types of the object model: the Flags word, tool properties and the enumeration base.
#include "object/MetaCoreTypes.h"

#include <cstring>

#include "foundation/Console.h"
#include "foundation/String.h"
#include "object/MetaClassDescription.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaObjectFunctions.h"
#include "object/MetaOperationData.h"
#include "object/MetaStream.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

constexpr int32_t kFlagsOperation4 = 4;

ToolPropsPropertySetSkipper gPropertySetSkipper = nullptr;

int AnswerDone(void*, Desc*, Member*, void*) {
    return eMetaOp_Succeed;
}

// Only an int converts into a flag word; other sources are refused.
int FlagsConvertFrom(void* obj, Desc* desc, Member*, void* ud) {
    const auto* c = static_cast<const MetaConvertFrom*>(ud);
    if (!obj || !c || !c->mpFromObject || !c->mpFromDesc)
        return eMetaOp_Fail;
    if (c->mpFromDesc == GetMetaClassDescription_int()) {
        std::memcpy(&static_cast<Flags*>(obj)->mFlags, c->mpFromObject, 4);
        return eMetaOp_Succeed;
    }
    ConsoleLine(eConsoleDebug, "") << "Don't know how to convert from \""
                                   << c->mpFromDesc->GetTypeName().View() << "\" to \""
                                   << (desc ? desc->GetTypeName().View() : std::string_view("Flags"))
                                   << "\".";
    return eMetaOp_Fail;
}

int SerializeToolProps(void* obj, Desc*, Member*, void* ud) {
    auto* s = static_cast<MetaStream*>(ud);
    auto* props = static_cast<ToolProps*>(obj);
    if (!s || !props)
        return eMetaOp_Fail;
    bool has = false; // never written with properties
    s->SerializeBool(has);
    if (s->IsWrite()) {
        props->mbHasProps = false;
        return s->HasError() ? eMetaOp_Fail : eMetaOp_Succeed;
    }
    props->mbHasProps = has;
    if (has && !s->HasError()) {
        if (!gPropertySetSkipper) {
            ConsoleLine(eConsoleError, "MetaStream")
                << "tool properties cannot be read in " << s->GetFileName();
            s->SetError();
        } else if (!gPropertySetSkipper(*s)) {
            s->SetError();
        }
    }
    return s->HasError() ? eMetaOp_Fail : eMetaOp_Succeed;
}

void LinkOneMember(Desc& d, MetaMemberDescription& m, const char* name, MetaClassDescriptionGetter type) {
    m = MetaMemberDescription{};
    m.mpName = name;
    m.mOffset = 0;
    m.mpHostClass = &d;
    m.mpGetMemberType = type;
    d.mpFirstMember = &m;
}

} // namespace

void SetToolPropsPropertySetSkipper(ToolPropsPropertySetSkipper skipper) {
    gPropertySetSkipper = skipper;
}

MetaClassDescription* GetMetaClassDescription_Flags() {
    static MetaClassDescription d;
    static MetaMemberDescription member;
    if (!d.IsInitialized()) {
        d.mFlags |= eMetaFlag_NoBlock;
        d.Initialize("class Flags");
        d.mClassSize = sizeof(Flags);
        d.mpVTable = &MetaClassObjectFunctions<Flags>::kTable;
        AddStaticMetaOperation(&d, eMetaOp_ConvertFrom, FlagsConvertFrom);
        AddStaticMetaOperation(&d, kFlagsOperation4, AnswerDone);
        LinkOneMember(d, member, "mFlags", GetMetaClassDescription_int);
    }
    return &d;
}

MetaClassDescription* GetMetaClassDescription_ToolProps() {
    static MetaClassDescription d;
    static MetaMemberDescription member;
    if (!d.IsInitialized()) {
        d.mFlags |= eMetaFlag_SymbolKind | eMetaFlag_NoBlock;
        d.Initialize("class ToolProps");
        d.mClassSize = sizeof(ToolProps);
        d.mpVTable = &MetaClassObjectFunctions<ToolProps>::kTable;
        AddStaticMetaOperation(&d, eMetaOp_Serialize, SerializeToolProps);
        LinkOneMember(d, member, "mbHasProps", GetMetaClassDescription_bool);
    }
    return &d;
}

MetaClassDescription* GetMetaClassDescription_EnumBase() {
    static MetaClassDescription d;
    if (!d.IsInitialized()) {
        d.mFlags |= eMetaFlag_EnumBase | eMetaFlag_NotSerialized;
        d.Initialize("class EnumBase");
        d.mClassSize = sizeof(EnumBase);
        d.mpVTable = &MetaClassObjectFunctions<EnumBase>::kTable;
    }
    return &d;
}
