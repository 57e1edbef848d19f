// LanguageResProxy: the line of its id through the language library's seam, and its description.
#include "script/LanguageResProxy.h"

#include "foundation/String.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperationData.h"
#include "script/ScriptHostSeams.h"

namespace {

struct Line {
    String mText;
    String mPrefix;
    uint32_t mFlags = 0;
};

// Id 0 never reaches the seam. When the lookup fails, a fresh Line is returned instead of `line`,
// so anything the seam wrote before failing is dropped and callers get default strings and flags
// 0.
Line FindLine(uint32_t id) {
    Line line;
    if (id == 0 || !gScriptHostSeams.FindLanguageLine(id, line.mText, line.mPrefix, line.mFlags))
        return Line();
    return line;
}

// Succeeds whatever the default operation returns; its return value is not passed on.
int ProxyCheckState(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* ud) {
    DefaultMetaOperation_CheckState(obj, desc, member, ud);
    return eMetaOp_Succeed;
}

// `ud` is the String to overwrite. An id without a line still succeeds, giving the default text;
// only a null object or null `ud` fails.
int ProxyToString(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    *static_cast<String*>(ud) = static_cast<const LanguageResProxy*>(obj)->GetCurrentText();
    return eMetaOp_Succeed;
}

} // namespace

// Each getter runs its own lookup and keeps nothing, so reading text, prefix and flags costs
// three.
String LanguageResProxy::GetCurrentText() const {
    return FindLine(mID).mText;
}

String LanguageResProxy::GetCurrentPrefix() const {
    return FindLine(mID).mPrefix;
}

uint32_t LanguageResProxy::GetFlags() const {
    return FindLine(mID).mFlags;
}

// Leaves no room for a cached line or a virtual function beside the id.
static_assert(sizeof(LanguageResProxy) == 4, "a proxy is one 32-bit word");

template <> struct MetaTypeTable<LanguageResProxy> {
    static constexpr const char* kName = "class LanguageResProxy";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_CheckState, ProxyCheckState},
        {eMetaOp_ToString, ProxyToString},
    };
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&LanguageResProxy::mID, ULong32>("mID")};
};

template <> MetaClassDescription* GetMetaClassDescription<LanguageResProxy>() {
    return MetaClassDescriptionFromTable<LanguageResProxy>();
}
