// MovieCaptureInfo: the movie capture settings, frames per second and the compressor.
#pragma once
#include <cstdint>

#include "object/MetaClassGetter.h"

struct MovieCaptureInfo {
    struct EnumCompressorType {
        enum : int32_t { eUncompressed = 1, eCVID = 2, eIV32 = 3, eMSVC = 4, eIV50 = 5 };
        int32_t mVal = eUncompressed;
    };

    int32_t mFPS = 30;
    EnumCompressorType mCType;
};

// "class MovieCaptureInfo": "mFPS", "mCType"; operation 4 does nothing.
template <> MetaClassDescription* GetMetaClassDescription<MovieCaptureInfo>();
// "struct MovieCaptureInfo::EnumCompressorType": the wrapper enumeration "Uncompressed" 1, "CVID" 2,
// "IV32" 3, "MSVC" 4, "IV50" 5.
template <> MetaClassDescription* GetMetaClassDescription<MovieCaptureInfo::EnumCompressorType>();
