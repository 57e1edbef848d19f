// The type description of fonts: found by the extension "font", serialised by the font itself, and
// telling the cache record its sizes when attached.
#include "lang/Font.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaObjectFunctions.h"
#include "object/MetaOperation.h"
#include "object/MetaStream.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

// The user data of this operation is the stream. A missing object or stream fails, and the font's
// bool becomes the operation's result.
int FontSerialize(void* obj, Desc*, Member*, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    return static_cast<Font*>(obj)->Serialize(*static_cast<MetaStream*>(ud)) ? eMetaOp_Succeed : eMetaOp_Fail;
}

// Succeeds even without an object or record; the sizes are then simply not filled in.
int FontSetObjectInfo(void* obj, Desc*, Member*, void* ud) {
    if (obj && ud)
        static_cast<Font*>(obj)->SetObjectInfo(*static_cast<HandleObjectInfo*>(ud));
    return eMetaOp_Succeed;
}

// Fonts own their page textures: made and destroyed, never copied.
struct FontFunctions {
    using F = MetaClassObjectFunctions<Font>;
    // Filled by position, so the nulls must keep their places. Font deletes its copy constructor
    // and assignment, so no copy function could be made for it.
    static constexpr MetaObjectFunctionTable kTable{F::New,  F::Delete,  F::Construct,
                                                    nullptr, F::Destroy, nullptr};
};

} // namespace

template <> struct MetaTypeTable<Font> {
    static constexpr const char* kName = "class Font";
    static constexpr const char* kExtension = "font";
    static constexpr const MetaObjectFunctionTable* kFunctions = &FontFunctions::kTable;
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, FontSerialize},
                                                         {eMetaOp_SetObjectInfo, FontSetObjectInfo}};
    // The glyph map and the texture pages are not listed: only Font::Serialize carries them, so a
    // serialiser that walked these members alone would lose them.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Font::mName>("mName"),           MetaMember<&Font::mbUnicode>("mbUnicode"),
        MetaMember<&Font::mHeight>("mHeight"),       MetaMember<&Font::mWiiScale>("mWiiScale"),
        MetaMember<&Font::mFontScale>("mFontScale"),
    };
};

// Must follow the table's specialisation above, which it uses.
template <> MetaClassDescription* GetMetaClassDescription<Font>() {
    return MetaClassDescriptionFromTable<Font>();
}
