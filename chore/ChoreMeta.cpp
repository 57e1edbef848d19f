// The type descriptions of the chore library's resources: "class Chore" (extension "chore") and
// "class StyleGuide" (extension "style"), which the object cache loads by handle through their own files,
// their handles, StyleGuideRef's and the empty ActingOverridablePropOwner's.
#include "chore/ChoreMeta.h"

#include "chore/Chore.h"
#include "chore/StyleGuide.h"
#include "foundation/GlobalHeap.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

// The operation a style-guide reference answers with success and nothing done.
constexpr int32_t kOperationNothing = 4;

int ChoreSerialize(void* object, Desc*, Member*, void* ud) {
    return static_cast<Chore*>(object)->Serialize(*static_cast<MetaStream*>(ud)) ? eMetaOp_Succeed
                                                                                 : eMetaOp_Fail;
}

int ChoreGetLength(void* object, Desc*, Member*, void* ud) {
    if (object && ud)
        *static_cast<float*>(ud) = static_cast<const Chore*>(object)->mLength;
    return eMetaOp_Succeed;
}

int StyleGuideSerialize(void* object, Desc*, Member*, void* ud) {
    return static_cast<StyleGuide*>(object)->Serialize(*static_cast<MetaStream*>(ud)) ? eMetaOp_Succeed
                                                                                      : eMetaOp_Fail;
}

// The members, then a reference read with a class index takes that class's id from its guide (loaded
// on demand); the index is cleared either way.
int StyleGuideRefSerialize(void* object, Desc* description, Member* member, void* ud) {
    const int result = DefaultMetaOperation_Serialize(object, description, member, ud);
    StyleGuideRef& ref = *static_cast<StyleGuideRef*>(object);
    if (result != eMetaOp_Fail && static_cast<MetaStream*>(ud)->IsRead() &&
        ref.mPaletteClassIndex != StyleGuideRef::kNoIndex) {
        if (const StyleGuide* const guide = ref.mhStyleGuide.GetObject())
            ref.FixUpIndex(*guide);
        ref.mPaletteClassIndex = StyleGuideRef::kNoIndex;
    }
    return result;
}

int Nothing(void*, Desc*, Member*, void*) {
    return eMetaOp_Succeed;
}

// Resources that are made, loaded and deleted but never copied through their descriptions.
template <class T> struct UncopiedFunctions {
    using Made = MetaClassObjectFunctions<T>;
    static constexpr MetaObjectFunctionTable kTable{Made::New, Made::Delete,  Made::Construct,
                                                    nullptr,   Made::Destroy, nullptr};
};

} // namespace

template <> struct MetaTypeTable<Chore> {
    static constexpr const char* kName = "class Chore";
    static constexpr const char* kExtension = Chore::kExtension;
    static constexpr const MetaObjectFunctionTable* kFunctions = &UncopiedFunctions<Chore>::kTable;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, ChoreSerialize},
        {eMetaOp_GetLength, ChoreGetLength},
    };
    // The file is written by operation 20 (these members, then the rows and resources).
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Chore::mName>("mName"),
        MetaMember<&Chore::mVersion>("mVersion"),
        MetaMember<&Chore::mFlags>("mFlags"),
        MetaMember<&Chore::mLength>("mLength"),
        MetaMember<&Chore::mRenderDelay>("mRenderDelay"),
    };
};

template <> struct MetaTypeTable<StyleGuide> {
    static constexpr const char* kName = "class StyleGuide";
    static constexpr const char* kExtension = StyleGuide::kExtension;
    static constexpr const MetaObjectFunctionTable* kFunctions = &UncopiedFunctions<StyleGuide>::kTable;
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, StyleGuideSerialize}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&StyleGuide::mName>("mName"),
        MetaMember<&StyleGuide::mVersion>("mVersion"),
    };
};

template <> struct MetaTypeTable<StyleGuideRef> {
    static constexpr const char* kName = "class StyleGuideRef";
    static constexpr MetaOperationEntry kOperations[] = {{kOperationNothing, Nothing},
                                                         {eMetaOp_Serialize, StyleGuideRefSerialize}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&StyleGuideRef::mhStyleGuide>("mhStyleGuide"),
        MetaMember<&StyleGuideRef::mPaletteClassUID>("mPaletteClassUID"),
        MetaMember<&StyleGuideRef::mPaletteClassGroupUID>("mPaletteClassGroupUID"),
        MetaMember<&StyleGuideRef::mOverridden>("mOverridden").With(eMemberFlag_Tagged),
        MetaMember<&StyleGuideRef::mPaletteClassIndex>("mPaletteClassIndex").With(eMemberFlag_Tagged),
        MetaMember<&StyleGuideRef::mPalettesUsed>("mPalettesUsed").With(eMemberFlag_Tagged),
    };
};

template <> struct MetaTypeTable<ActingOverridablePropOwner> {
    static constexpr const char* kName = "class ActingOverridablePropOwner";
};

template <> MetaClassDescription* GetMetaClassDescription<Chore>() {
    return MetaClassDescriptionFromTable<Chore>();
}
template <> MetaClassDescription* GetMetaClassDescription<StyleGuide>() {
    return MetaClassDescriptionFromTable<StyleGuide>();
}
template <> MetaClassDescription* GetMetaClassDescription<StyleGuideRef>() {
    return MetaClassDescriptionFromTable<StyleGuideRef>();
}
template <> MetaClassDescription* GetMetaClassDescription<ActingOverridablePropOwner>() {
    return MetaClassDescriptionFromTable<ActingOverridablePropOwner>();
}

void RegisterChoreDescriptions() {
    GetMetaClassDescription<Chore>();
    GetMetaClassDescription<Handle<Chore>>();
    GetMetaClassDescription<StyleGuide>();
    GetMetaClassDescription<Handle<StyleGuide>>();
    GetMetaClassDescription<StyleGuideRef>();
    GetMetaClassDescription<ActingOverridablePropOwner>();
}
