// A ".d3dtx" stream whose members declare a size and mip count, followed by a body holding one region of
// one level and that level's bytes: a texture of any declared size that only its smallest level backs.
#pragma once
#include <cstdint>
#include <vector>

#include "render/C3Texture.h"
#include "render/SurfaceFormat.h"
#include "tests/object/StreamTestSupport.h"

namespace cvtest {

// ARGB8, `side` x `side` with `mips` levels declared; the body holds level `regionMip` alone, whose
// side is side >> regionMip (at least 1), filled with `texel`.
inline std::vector<uint8_t> CraftedTextureStream(uint32_t side, uint32_t mips, uint32_t regionMip,
                                                 uint32_t texel) {
    C3Texture declared;
    declared.mWidth = side;
    declared.mHeight = side;
    declared.mNumMipLevels = mips;
    declared.mSurfaceFormat = eSurface_ARGB8;
    declared.mName = "crafted";
    // Without device objects the body is written empty: its stream header is the last 12 bytes.
    std::vector<uint8_t> bytes = WriteDescribedChecked(declared);
    bytes.resize(bytes.size() - 12);
    const uint32_t levelSide = side >> regionMip ? side >> regionMip : 1;
    const uint32_t rowBytes = levelSide * 4;
    const uint32_t dataBytes = rowBytes * levelSide;
    PutU32(bytes, 1);         // one region
    PutU32(bytes, 0);         // no auxiliary data
    PutU32(bytes, dataBytes); // total data
    PutU32(bytes, regionMip);
    PutU32(bytes, dataBytes);
    PutU32(bytes, rowBytes); // pitch
    for (uint32_t i = 0; i < dataBytes / 4; ++i)
        PutU32(bytes, texel);
    return bytes;
}

} // namespace cvtest
