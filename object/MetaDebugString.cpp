// Type description and operations of DebugString, the text slot that serialised Symbols carry.
#include "object/MetaDebugString.h"

#include "foundation/CRC32.h"
#include "foundation/DebugString.h"
#include "foundation/String.h"
#include "object/MetaClassDescription.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperationData.h"
#include "object/MetaStream.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

// Writing always stores an empty text whatever the object holds; reading skips the text a file
// carries (when it declares debug strings at all) and leaves the object as it was.
int SerializeDebugString(void*, Desc*, Member*, void* ud) {
    auto* s = static_cast<MetaStream*>(ud);
    if (!s)
        return eMetaOp_Fail;
    // A write goes ahead whether or not the stream declares debug strings. A read without them
    // consumes nothing and succeeds, unless the stream already had an error.
    if (s->IsWrite() || s->HasDebugStrings()) {
        // This local is the empty text that a write stores and the discard buffer that a read
        // fills, so the object is never needed.
        std::string text;
        s->SerializeStdString(text);
    }
    return s->HasError() ? eMetaOp_Fail : eMetaOp_Succeed;
}

// A String source is copied here; everything else, including a missing request or source object,
// goes on to the default conversion with its arguments unchanged.
int DebugStringConvertFrom(void* obj, Desc* desc, Member* member, void* ud) {
    const auto* c = static_cast<const MetaConvertFrom*>(ud);
    if (c && c->mpFromObject && c->mpFromDesc == GetMetaClassDescription<String>()) {
        const String& from = *static_cast<const String*>(c->mpFromObject);
        // The length is passed with the pointer, so the copy does not rely on a terminating zero.
        static_cast<DebugString*>(obj)->assign(from.data(), from.size());
        return eMetaOp_Succeed;
    }
    return DefaultMetaOperation_ConvertFrom(obj, desc, member, ud);
}

// The running checksum is the starting value for this text's CRC, and the result replaces it. The
// total therefore depends on the order in which objects are visited. It covers the text held in
// memory, although serialising stores an empty one.
int DebugStringCheckState(void* obj, Desc*, Member*, void* ud) {
    auto* c = static_cast<MetaCheckState*>(ud);
    const DebugString& s = *static_cast<const DebugString*>(obj);
    c->mChecksum = CRC32(c->mChecksum, s.data(), s.size());
    return eMetaOp_Succeed;
}

// Replaces the whole text and has no input it rejects. Both pointers must be valid, as neither is
// tested.
int DebugStringFromString(void* obj, Desc*, Member*, void* ud) {
    const String& from = *static_cast<const String*>(ud);
    static_cast<DebugString*>(obj)->assign(from.data(), from.size());
    return eMetaOp_Succeed;
}

int DebugStringToString(void* obj, Desc*, Member*, void* ud) {
    // The two string classes are separate types, so the text crosses as a view of its bytes and
    // length, from which a new String is built.
    const DebugString& s = *static_cast<const DebugString*>(obj);
    *static_cast<String*>(ud) = String(std::string_view(s.data(), s.size()));
    return eMetaOp_Succeed;
}

} // namespace

// No members are listed, so the text is reached through these operations alone.
template <> struct MetaTypeTable<DebugString> {
    static constexpr const char* kName = "class DebugString";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, SerializeDebugString},   {eMetaOp_ConvertFrom, DebugStringConvertFrom},
        {eMetaOp_CheckState, DebugStringCheckState}, {eMetaOp_ToString, DebugStringToString},
        {eMetaOp_FromString, DebugStringFromString},
    };
};

template <> MetaClassDescription* GetMetaClassDescription<DebugString>() {
    return MetaClassDescriptionFromTable<DebugString>();
}
