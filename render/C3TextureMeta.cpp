// The type descriptions of textures: the ".d3dtx" member list with its enumerations, the sampler word,
// toon gradient regions, the body's header records and the platform kind, with the texture resource's
// operations.
#include "app/platform/Platform.h"
#include "foundation/Color.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/MetaCoreTypes.h"
#include "object/MetaEnumOperations.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaObjectFunctions.h"
#include "object/MetaContainers.h"
#include "object/MetaStream.h"
#include "render/C3Texture.h"
#include "render/RenderMetaTypes.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

// The length a texture reports to players of resources: none.
constexpr float kNoLength = -1.0f;

// Describes textures to the reflection system, which serializes, names and creates them from these
// tables. Each MetaTypeTable specialization gathers a type's name, object functions and members,
// and the GetMetaClassDescription specializations at the end turn the tables into descriptions.
// The texture's own table also routes operations to the handlers here; its serialize handler
// enters C3Texture::Serialize, which runs the described members and then the body. The body's
// header records have tables too, so they pass through the stream the same way.
int TextureSetObjectName(void* obj, Desc*, Member*, void* ud) {
    if (ud)
        static_cast<C3Texture*>(obj)->SetName(*static_cast<const String*>(ud));
    return eMetaOp_Succeed;
}

int TextureGetLength(void*, Desc*, Member*, void* ud) {
    // Without a place for the answer the operation still succeeds.
    if (ud)
        *static_cast<float*>(ud) = kNoLength;
    return eMetaOp_Succeed;
}

// Succeeds without doing anything: a texture has nothing to play, and a controller that asks is
// not given a failure.
int TexturePlayOnController(void*, Desc*, Member*, void*) {
    return eMetaOp_Succeed;
}

int TextureSetObjectInfo(void* obj, Desc*, Member*, void* ud) {
    C3Texture& texture = *static_cast<C3Texture*>(obj);
    HandleObjectInfo* const info = static_cast<HandleObjectInfo*>(ud);
    // The pointer is handed on even when null; only the size report needs an object. The memory
    // size is that of the C3Texture object itself, without what its strings and lists hold, and
    // the device data are counted apart through GetSize.
    texture.SetHandleObjectInfo(info);
    if (info) {
        info->SetMemorySize(sizeof(C3Texture));
        info->SetGraphicsMemorySize(texture.GetSize());
    }
    return eMetaOp_Succeed;
}

int TextureSerialize(void* obj, Desc*, Member*, void* ud) {
    // Both pointers are required here, unlike in the handlers above, as there is nothing to read
    // or write without them. C3Texture::Serialize calls DefaultMetaOperation_Serialize by name for
    // the members; sending eMetaOp_Serialize to the texture from there would lead back into this
    // handler.
    if (!obj || !ud)
        return eMetaOp_Fail;
    return C3Texture::Serialize(*static_cast<C3Texture*>(obj), *static_cast<MetaStream*>(ud))
               ? eMetaOp_Succeed
               : eMetaOp_Fail;
}

// Textures hold device objects and listeners: they are made and destroyed, never copied (a copy would
// share them uncounted, and each would release them).
struct TextureFunctions {
    // The null fourth entry is the copy slot, where the sampler word's table below has CopyWord.
    static constexpr MetaObjectFunctionTable kTable{
        MetaClassObjectFunctions<C3Texture>::New,       MetaClassObjectFunctions<C3Texture>::Delete,
        MetaClassObjectFunctions<C3Texture>::Construct, nullptr,
        MetaClassObjectFunctions<C3Texture>::Destroy,   nullptr};
};

// A sampler word made by reflection starts as the renderer's default word, not as 0 (which would clamp
// and point-sample); otherwise a plain value.
void* NewSamplerState() {
    // A failed allocation returns null and nothing is constructed.
    void* const p = meta_functions::Allocate(sizeof(C3SamplerStateBlock), alignof(C3SamplerStateBlock));
    return p ? ::new (p) C3SamplerStateBlock(C3SamplerStateBlock::GetDefault()) : nullptr;
}
void ConstructSamplerState(void* p) {
    if (p)
        ::new (p) C3SamplerStateBlock(C3SamplerStateBlock::GetDefault());
}
// The block is a single word that owns nothing, so copying moves the word and destruction has no
// work.
constexpr MetaObjectFunctionTable kSamplerStateFunctions{NewSamplerState,         GlobalHeap::Free,
                                                         ConstructSamplerState,   meta_functions::CopyWord,
                                                         meta_functions::Nothing, nullptr};

// A member that C3TextureBase declares, described as C3Texture's own: its place counted from C3Texture.
template <auto MP> uint32_t BaseMemberOffset() {
    // The sum of the base's place in C3Texture and the member's place in the base: a base at 16
    // with a member at 8 would give 24. Using the second part alone would be right only while the
    // base lies at offset 0.
    return meta_table::BaseOffset<C3Texture, C3TextureBase>() + meta_table::MemberOffset<MP>();
}

// Needed because &C3Texture::mWidth has, in C++, the type of a pointer to a C3TextureBase member,
// so the class it names is the base. The value type is deduced from the pointer, while the host is
// set to C3Texture by hand to match the offset.
template <auto MP> constexpr MetaMemberEntry TextureMember(const char* name) {
    using Type = typename meta_table::MemberPointer<decltype(MP)>::Type;
    return MetaMemberEntry{name, &BaseMemberOffset<MP>,        0, &GetMetaClassDescription<Type>, nullptr,
                           0,    &meta_table::kHost<C3Texture>};
}

// The numbers are written out rather than taken from the enumerators, so a change to the
// enumeration must be repeated here. They have gaps, for example from 5 to 16, so a value is not
// an index into this table.
constexpr MetaValueEntry kSurfaceFormats[] = {
    {"eSurface_Unknown", -1},
    {"eSurface_ARGB8", 0},
    {"eSurface_ARGB16", 1},
    {"eSurface_RGB565", 2},
    {"eSurface_ARGB1555", 3},
    {"eSurface_ARGB4", 4},
    {"eSurface_ARGB2101010", 5},
    {"eSurface_A8", 16},
    {"eSurface_L8", 17},
    {"eSurface_AL8", 18},
    {"eSurface_L16", 19},
    {"eSurface_RG16", 20},
    {"eSurface_R16F", 32},
    {"eSurface_RG16F", 33},
    {"eSurface_RGBA16F", 34},
    {"eSurface_R32F", 35},
    {"eSurface_RG32F", 36},
    {"eSurface_RGBA32F", 37},
    {"eSurface_DepthPCF16", 48},
    {"eSurface_DepthPCF24", 49},
    {"eSurface_Depth16", 50},
    {"eSurface_Depth24", 51},
    {"eSurface_DepthStencil32", 52},
    {"eSurface_DXT1", 64},
    {"eSurface_DXT3", 65},
    {"eSurface_DXT5", 66},
    {"eSurface_PVRTC2", 80},
    {"eSurface_PVRTC4", 81},
    {"eSurface_PVRTC2a", 82},
    {"eSurface_PVRTC4a", 83},
};
// CheckMembers accepts the range from eResourceUsage_Static to eResourceUsage_System when a body
// is read, so a usage added past the last one needs that check widened as well.
constexpr MetaValueEntry kResourceUsages[] = {
    {"eResourceUsage_Static", 0}, {"eResourceUsage_Dynamic", 1}, {"eResourceUsage_System", 2}};
// The entries are not in order of value and some numbers have no name, such as 4 and 5. A new type
// must take a number that is not in the list, wherever its entry is placed.
constexpr MetaValueEntry kTextureTypes[] = {
    {"eTxUnknown", 0},
    {"eTxStandard", 15},
    {"eTxLightmap_V0", 1},
    {"eTxBumpmap", 2},
    {"eTxNormalMap", 3},
    {"eTxSubsurfaceScatteringMap_V0", 6},
    {"eTxSubsurfaceScatteringMap", 7},
    {"eTxDetailMap", 8},
    {"eTxStaticShadowMap", 9},
    {"eTxLightmapHDR", 10},
    {"eTxLightmapHDRScaled", 17},
    {"eTxSDFDetailMap", 11},
    {"eTxEnvMap", 12},
    {"eTxSpecularColor", 13},
    {"eTxToonLookup", 14},
    {"eTxOutlineDiscontinuity", 16},
};
// Unknown is -1 here, while 0 is a definite answer: textures filled by code are marked eTxNoAlpha.
constexpr MetaValueEntry kAlphaModes[] = {
    {"eTxAlphaUnkown", -1}, {"eTxNoAlpha", 0}, {"eTxAlphaTest", 1}, {"eTxAlphaBlend", 2}};
// The value 1 has no name, so grayscale is 2 and not the next number after full colour.
constexpr MetaValueEntry kColorModes[] = {
    {"eTxColorUnknown", -1}, {"eTxColorFull", 0}, {"eTxColorGrayscale", 2}, {"eTxColorGrayscaleAlpha", 3}};
// The last entry takes its number from the enumerator and follows the enumeration when it grows;
// the others are fixed numbers.
constexpr MetaValueEntry kPlatforms[] = {
    {"ePlatform_None", 0},    {"ePlatform_All", 1},
    {"ePlatform_PC", 2},      {"ePlatform_Wii", 3},
    {"ePlatform_Xbox", 4},    {"ePlatform_PS3", 5},
    {"ePlatform_Mac", 6},     {"ePlatform_iPhone", 7},
    {"ePlatform_Android", 8}, {"ePlatform_Count", ePlatform_Count},
};

} // namespace

// Wraps the platform enumeration in a type of its own, with the value names taken from kPlatforms.
// The mPlatform member of C3Texture is described through this type.
template <> struct MetaTypeTable<EnumPlatformType> : MetaEnumWrapperTable<EnumPlatformType, kPlatforms> {
    static constexpr const char* kName = "EnumPlatformType";
};

template <> struct MetaTypeTable<C3SamplerStateBlock> {
    static constexpr const char* kName = "C3SamplerStateBlock";
    static constexpr const MetaObjectFunctionTable* kFunctions = &kSamplerStateFunctions;
    // The described type is given explicitly as ULong32, so the block is serialized as one word
    // and not as separate sampler settings.
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&C3SamplerStateBlock::mData, ULong32>("mData")};
};

template <> struct MetaTypeTable<C3ToonGradientRegion> {
    static constexpr const char* kName = "C3ToonGradientRegion";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &MetaPlainValueFunctions<C3ToonGradientRegion>::kTable;
    // These are the elements of mToonRegions. Reading appends them to the list, which is why
    // C3Texture::Serialize clears it before the members are read.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&C3ToonGradientRegion::mColor>("mColor"),
        MetaMember<&C3ToonGradientRegion::mSize>("mSize"),
        MetaMember<&C3ToonGradientRegion::mGradientSize>("mGradientSize"),
    };
};

template <> struct MetaTypeTable<C3Texture::StreamHeader> {
    static constexpr const char* kName = "C3Texture::StreamHeader";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &MetaPlainValueFunctions<C3Texture::StreamHeader>::kTable;
    // WriteBody sends this record twice, first with its starting values to hold the place, then
    // again from the same position with the final count and size. Its stored size must therefore
    // not depend on the values.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&C3Texture::StreamHeader::mRegionCount>("mRegionCount"),
        MetaMember<&C3Texture::StreamHeader::mAuxDataCount>("mAuxDataCount"),
        MetaMember<&C3Texture::StreamHeader::mTotalDataSize>("mTotalDataSize"),
    };
};

template <> struct MetaTypeTable<C3Texture::RegionStreamHeader> {
    static constexpr const char* kName = "C3Texture::RegionStreamHeader";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &MetaPlainValueFunctions<C3Texture::RegionStreamHeader>::kTable;
    // Three 4-byte values make the 12 bytes of kRegionHeaderBytes. ReadBody multiplies that by the
    // region count before reserving, so 10 regions need 120 bytes left in the stream; a member
    // added or removed here must change the constant too.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&C3Texture::RegionStreamHeader::mMipIndex>("mMipIndex"),
        MetaMember<&C3Texture::RegionStreamHeader::mDataSize>("mDataSize"),
        MetaMember<&C3Texture::RegionStreamHeader::mPitch>("mPitch"),
    };
};

// Members declared by C3Texture use MetaMember and those of its base use TextureMember, so that
// all of them appear as one flat list of C3Texture.
template <> struct MetaTypeTable<C3Texture> {
    static constexpr const char* kName = "C3Texture";
    static constexpr const char* kExtension = "d3dtx";
    static constexpr uint32_t kFlags = eMetaFlag_RenderResource;
    static constexpr const MetaObjectFunctionTable* kFunctions = &TextureFunctions::kTable;
    // The serialize entry is what brings in the body: the default operation alone would handle
    // just the described members and leave the mip data out.
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_SetObjectName, TextureSetObjectName},
        {eMetaOp_GetLength, TextureGetLength},
        {eMetaOp_PlayOnController, TexturePlayOnController},
        {eMetaOp_SetObjectInfo, TextureSetObjectInfo},
        {eMetaOp_Serialize, TextureSerialize},
    };
    // The order is part of the file layout. These members come before the body because ReadBody
    // needs the size, mip count, format and usage from here to check the regions and create the
    // texture. The entries marked eMemberFlag_NotSerialized stay visible to reflection but take no
    // place in the file; the four mip counters among them describe the state of the loaded
    // texture, and ForgetBody sets them to 0.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&C3Texture::mVersion>("mVersion").With(eMemberFlag_Tagged),
        TextureMember<&C3TextureBase::mSamplerState>("mSamplerState"),
        MetaMember<&C3Texture::mPlatform, EnumPlatformType>("mPlatform"),
        TextureMember<&C3TextureBase::mName>("mName"),
        MetaMember<&C3Texture::mImportName>("mImportName"),
        MetaMember<&C3Texture::mImportScale>("mImportScale"),
        MetaMember<&C3Texture::mToolProps>("mToolProps").With(eMemberFlag_Tagged),
        TextureMember<&C3TextureBase::mNumMipLevels>("mNumMipLevels"),
        TextureMember<&C3TextureBase::mWidth>("mWidth"),
        TextureMember<&C3TextureBase::mHeight>("mHeight"),
        TextureMember<&C3TextureBase::mSurfaceFormat>("mSurfaceFormat").EnumValues(kSurfaceFormats),
        TextureMember<&C3TextureBase::mResourceUsage>("mResourceUsage").EnumValues(kResourceUsages),
        MetaMember<&C3Texture::mType>("mType").EnumValues(kTextureTypes),
        MetaMember<&C3Texture::mNormalMapFormat>("mNormalMapFormat"),
        MetaMember<&C3Texture::mHDRLightmapScale>("mHDRLightmapScale"),
        MetaMember<&C3Texture::mAlphaMode>("mAlphaMode").EnumValues(kAlphaModes),
        MetaMember<&C3Texture::mColorMode>("mColorMode").EnumValues(kColorModes),
        MetaMember<&C3Texture::mUVOffset>("mUVOffset"),
        MetaMember<&C3Texture::mUVScale>("mUVScale"),
        MetaMember<&C3Texture::mbForcePreviewRebuild>("mbForcePreviewRebuild")
            .With(eMemberFlag_NotSerialized),
        TextureMember<&C3TextureBase::mNumMipLevelsAllocated>("mNumMipLevelsAllocated")
            .With(eMemberFlag_NotSerialized),
        TextureMember<&C3TextureBase::mNumMipLevelsRequested>("mNumMipLevelsRequested")
            .With(eMemberFlag_NotSerialized),
        TextureMember<&C3TextureBase::mNumMipLevelsRequired>("mNumMipLevelsRequired")
            .With(eMemberFlag_NotSerialized),
        TextureMember<&C3TextureBase::mNumMipLevelsLoaded>("mNumMipLevelsLoaded")
            .With(eMemberFlag_NotSerialized),
        MetaMember<&C3Texture::mToonRegions>("mToonRegions").With(eMemberFlag_Tagged),
    };
};

// These definitions stand after the tables because C++ requires a MetaTypeTable specialization to
// be declared before a use that would instantiate the general template.
template <> MetaClassDescription* GetMetaClassDescription<EnumPlatformType>() {
    return MetaClassDescriptionFromTable<EnumPlatformType>();
}
template <> MetaClassDescription* GetMetaClassDescription<C3SamplerStateBlock>() {
    return MetaClassDescriptionFromTable<C3SamplerStateBlock>();
}
template <> MetaClassDescription* GetMetaClassDescription<C3ToonGradientRegion>() {
    return MetaClassDescriptionFromTable<C3ToonGradientRegion>();
}
// SerializeHeader looks up this description to pass the stream header through
// PerformMetaSerialize, and SerializeRegion does the same with the one below.
template <> MetaClassDescription* GetMetaClassDescription<C3Texture::StreamHeader>() {
    return MetaClassDescriptionFromTable<C3Texture::StreamHeader>();
}
template <> MetaClassDescription* GetMetaClassDescription<C3Texture::RegionStreamHeader>() {
    return MetaClassDescriptionFromTable<C3Texture::RegionStreamHeader>();
}
template <> MetaClassDescription* GetMetaClassDescription<C3Texture>() {
    return MetaClassDescriptionFromTable<C3Texture>();
}
