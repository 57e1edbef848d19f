// Type descriptions of the text render object and of its alignment value, whose text form names the
// alignments.
#include <cstring>

#include "foundation/Console.h"
#include "object/MetaClassTable.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperation.h"
#include "render/objects/RenderObject_Text.h"

namespace {

// The two type queries the alignment answers (ids 4 and 34): yes, changing nothing.
struct AlignmentName {
    const char* mpName;
    int32_t mValue;
};
constexpr AlignmentName kAlignmentNames[] = {
    {"None", 0}, {"Left Justified", 1}, {"Centered", 2}, {"Right Justified", 4},
    {"Top", 8},  {"Middle", 16},        {"Bottom", 32},
};

// From text: an exact (case-sensitive, whole) name sets its value; any other text leaves the value and
// only puts the console back to level 0 and no channel. Succeeds in every case.
int AlignmentFromString(void* obj, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    const auto* const text = static_cast<const String*>(userData);
    if (obj && text)
        for (const AlignmentName& entry : kAlignmentNames)
            if (text->View() == std::string_view(entry.mpName)) {
                static_cast<TextAlignmentType*>(obj)->mAlignmentType = entry.mValue;
                return eMetaOp_Succeed;
            }
    ConsoleBase::Get().SetLevel(0);
    ConsoleBase::Get().SetChannel(nullptr);
    return eMetaOp_Succeed;
}

} // namespace

template <> struct MetaTypeTable<TextAlignmentType> {
    static constexpr const char* kName = "TextAlignmentType";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &MetaPlainValueFunctions<TextAlignmentType>::kTable;
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_FromString, AlignmentFromString},
                                                         {kMetaOpMarker4, MetaOperationAnswerDone},
                                                         {kMetaOpMarker34, MetaOperationAnswerDone}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&TextAlignmentType::mAlignmentType>("mAlignmentType")};
};

// Reflection cannot make one (the text module does), but can end one and find the whole object from its
// render-object part. Its agent is reached through the base's description (a table lists only members
// its own type declares), and its font handle is described as a plain handle: the font's own handle type
// is described above this library; a plain handle binds a name read by its extension ("font").
template <> struct MetaTypeTable<RenderObject_Text> {
    static constexpr const char* kName = "class RenderObject_Text";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &MetaOwnerMadeFunctions<RenderObject_Text, RenderObjectInterface>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<RenderObject_Text, RenderObjectInterface>("Baseclass_RenderObjectInterface"),
        MetaMember<&RenderObject_Text::mFlags>("mFlags"),
        MetaMember<&RenderObject_Text::mhFont, HandleBase>("mhFont"),
        MetaMember<&RenderObject_Text::mbDraw>("mbDraw"),
        MetaMember<&RenderObject_Text::mTextValue>("mTextValue"),
        MetaMember<&RenderObject_Text::mScale>("mScale"),
        MetaMember<&RenderObject_Text::mScaleNonProportional>("mScaleNonProportional"),
        MetaMember<&RenderObject_Text::mColor>("mColor"),
        MetaMember<&RenderObject_Text::mShadowColor>("mShadowColor"),
        MetaMember<&RenderObject_Text::mbWorldSpaceZ>("mbWorldSpaceZ"),
        MetaMember<&RenderObject_Text::mTextAlphaScale>("mTextAlphaScale"),
        MetaMember<&RenderObject_Text::mBackgroundAlphaScale>("mBackgroundAlphaScale"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<TextAlignmentType>() {
    return MetaClassDescriptionFromTable<TextAlignmentType>();
}
template <> MetaClassDescription* GetMetaClassDescription<RenderObject_Text>() {
    return MetaClassDescriptionFromTable<RenderObject_Text>();
}

MetaClassDescription* RenderObject_Text::GetMetaClassDescription() {
    return ::GetMetaClassDescription<RenderObject_Text>();
}

void RegisterTextMetaClassDescriptions() {
    GetMetaClassDescription<RenderObject_Text>();
    GetMetaClassDescription<TextAlignmentType>();
}
