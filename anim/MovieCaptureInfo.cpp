// The descriptions of the movie capture settings and their compressor enumeration.
#include "anim/MovieCaptureInfo.h"

#include "object/MetaClassTable.h"
#include "object/MetaEnumOperations.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperation.h"

namespace {
using Compressor = MovieCaptureInfo::EnumCompressorType;
// Pairs each name with its enumerator. The values run from 1 to 5, so a value of 0 has no name
// here, and a new record starts at 1, "Uncompressed".
constexpr MetaValueEntry kCompressorTypes[] = {
    {"Uncompressed", Compressor::eUncompressed},
    {"CVID", Compressor::eCVID},
    {"IV32", Compressor::eIV32},
    {"MSVC", Compressor::eMSVC},
    {"IV50", Compressor::eIV50},
};
} // namespace

// The base builds the enumeration's table from the list above, so a new compressor needs an
// enumerator and an entry there, and nothing here but the type name.
template <>
struct MetaTypeTable<MovieCaptureInfo::EnumCompressorType>
    : MetaEnumWrapperTable<MovieCaptureInfo::EnumCompressorType, kCompressorTypes> {
    static constexpr const char* kName = "struct MovieCaptureInfo::EnumCompressorType";
};

template <> struct MetaTypeTable<MovieCaptureInfo> {
    static constexpr const char* kName = "class MovieCaptureInfo";
    static constexpr MetaOperationEntry kOperations[] = {{kMetaOpMarker4, MetaOperationAnswerDone}};
    // The compressor is described as a member of its own wrapper type, not as a plain integer,
    // which keeps its value names reachable through that type's description.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&MovieCaptureInfo::mFPS>("mFPS"),
        MetaMember<&MovieCaptureInfo::mCType>("mCType"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<MovieCaptureInfo::EnumCompressorType>() {
    return MetaClassDescriptionFromTable<MovieCaptureInfo::EnumCompressorType>();
}
template <> MetaClassDescription* GetMetaClassDescription<MovieCaptureInfo>() {
    return MetaClassDescriptionFromTable<MovieCaptureInfo>();
}
