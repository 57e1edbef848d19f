// Texture resource bodies: every format and odd sizes round-trip byte for byte, damaged members and
// bodies (huge, negative, zero, truncated) fail cleanly with one console error and leave the texture
// empty; versions, sampler words and reads again; locks, fills and reset listeners.
#include "tests/render/RenderTestSupport.h"

#include "tests/object/StreamTestSupport.h"

#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/ByteOrder.h"
#include "foundation/Callbacks.h"
#include "foundation/Console.h"
#include "foundation/GlobalHeap.h"
#include "object/MetaClassDescription.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "render/C3Texture.h"
#include "render/RenderDevice.h"
#include "render/RenderMetaTypes.h"
#include "render/SurfaceFormatInfo.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace platform;

namespace cvtest {
namespace {

// A value no other member of a written texture holds: it marks where the members lie in a file.
constexpr float kMarkerScale = 6.125f;

class TextureBodies : public RenderDeviceTest {
protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        UseProfile(CapsProfileKind::eShaderModel3);
        ResetRenderSurfaceMetrics();
        SetWindowed(true);
        ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
    }
};

uint32_t RowBytesOf(const TextureLockContext& c) {
    return uint32_t((uint64_t(c.mWidthInBlocks) * c.mBitsPerBlock + 7) / 8);
}

// Each level's rows: what a level holds, whatever padding the lock adds.
std::vector<std::vector<uint8_t>> ReadLevels(C3Texture& t) {
    std::vector<std::vector<uint8_t>> levels;
    for (uint32_t mip = 0; mip < t.mNumMipLevels; ++mip) {
        const uint8_t* const data =
            static_cast<const uint8_t*>(t.Lock({eSurface_Unknown, int32_t(mip), true, false}));
        EXPECT_NE(data, nullptr) << mip;
        if (!data)
            return levels;
        const TextureLockContext& c = t.GetLockContext();
        std::vector<uint8_t> rows;
        for (uint32_t row = 0; row < c.mHeightInBlocks; ++row)
            rows.insert(rows.end(), data + row * c.mPitch, data + row * c.mPitch + RowBytesOf(c));
        levels.push_back(rows);
        t.Unlock();
    }
    return levels;
}

// A full mip chain of distinct bytes.
bool MakePatterned(C3Texture& t, int32_t format, int32_t width, int32_t height) {
    TextureCreateParams p;
    p.mFormat = format;
    p.mWidth = width;
    p.mHeight = height;
    if (!t.CreateTexture(p))
        return false;
    for (uint32_t mip = 0; mip < t.mNumMipLevels; ++mip) {
        uint8_t* const data = static_cast<uint8_t*>(t.Lock({eSurface_Unknown, int32_t(mip), false, true}));
        if (!data)
            return false;
        const TextureLockContext& c = t.GetLockContext();
        for (uint32_t row = 0; row < c.mHeightInBlocks; ++row)
            for (uint32_t i = 0; i < RowBytesOf(c); ++i)
                data[row * c.mPitch + i] = uint8_t(row * 31 + i * 7 + mip * 101 + 1);
        t.Unlock();
    }
    t.mHDRLightmapScale = kMarkerScale;
    t.mName = "patterned";
    return true;
}

bool Read(std::vector<uint8_t> bytes, C3Texture& t) {
    return ReadDescribed(std::move(bytes), t);
}

// A read that must fail: it does, with exactly one console error, when the stream could be opened at all.
void ExpectFailsWithOneError(std::vector<uint8_t> bytes, C3Texture& t, const std::string& what) {
    MetaStream s;
    if (!OpenRead(s, bytes))
        return;
    const uint64_t mark = ConsoleBase::Get().GetTotalLines();
    EXPECT_FALSE(PerformMetaSerialize(s, &t, GetMetaClassDescription<C3Texture>())) << what;
    EXPECT_EQ(ConsoleErrorsSince(mark), 1) << what;
}

// Bodies written and read back hold the same levels and write the same bytes again, for every format
// family and odd sizes: rows of 6 bytes (3 x RGB565), of 3 and 5 bytes, compressed levels below a block.
TEST_F(TextureBodies, RoundTripIsExact) {
    struct Case {
        int32_t format;
        int32_t width;
        int32_t height;
    };
    const Case cases[] = {
        {eSurface_ARGB8, 5, 3},   {eSurface_RGB565, 3, 3}, {eSurface_ARGB1555, 7, 2},
        {eSurface_ARGB4, 1, 9},   {eSurface_A8, 3, 1},     {eSurface_L8, 5, 5},
        {eSurface_AL8, 3, 3},     {eSurface_L16, 3, 2},    {eSurface_ARGB16, 3, 3},
        {eSurface_RGBA16F, 2, 3}, {eSurface_R32F, 3, 3},   {eSurface_RGBA32F, 2, 2},
        {eSurface_DXT1, 3, 3},    {eSurface_DXT3, 8, 8},   {eSurface_DXT5, 13, 7},
        {eSurface_DXT1, 1, 1},
    };
    for (const Case& c : cases) {
        C3Texture original;
        ASSERT_TRUE(MakePatterned(original, c.format, c.width, c.height)) << c.format;
        const std::vector<uint8_t> bytes = WriteDescribedChecked(original);
        C3Texture copy;
        ASSERT_TRUE(Read(bytes, copy)) << c.format << " " << c.width << "x" << c.height;
        EXPECT_EQ(copy.mSurfaceFormat, c.format);
        EXPECT_EQ(copy.mWidth, uint32_t(c.width));
        EXPECT_EQ(copy.mNumMipLevelsLoaded, original.mNumMipLevels);
        EXPECT_EQ(copy.mName, String("patterned"));
        EXPECT_EQ(ReadLevels(copy), ReadLevels(original)) << c.format << " " << c.width << "x" << c.height;
        EXPECT_EQ(WriteDescribedChecked(copy), bytes) << c.format;
    }
}

// Written regions run from the smallest mip to mip 0; a 1 x 1 DXT1 level is one 8-byte block.
TEST_F(TextureBodies, RegionOrderAndBlockRows) {
    C3Texture t;
    ASSERT_TRUE(MakePatterned(t, eSurface_DXT1, 4, 4));
    ASSERT_EQ(t.mNumMipLevels, 3u);
    C3Texture copy;
    ASSERT_TRUE(Read(WriteDescribedChecked(t), copy));
    ASSERT_EQ(copy.mRegionHeaders.GetSize(), 3);
    const int32_t mips[] = {2, 1, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copy.mRegionHeaders[i].mMipIndex, mips[i]);
        EXPECT_EQ(copy.mRegionHeaders[i].mPitch, 8);
        EXPECT_EQ(copy.mRegionHeaders[i].mDataSize, 8);
    }
}

// Where the parts of a written body lie: the members' format word, the stream header, region 0.
struct Layout {
    size_t mNumMips;
    size_t mWidth;
    size_t mHeight;
    size_t mFormat;
    size_t mUsage;
    size_t mStreamHeader;
    size_t mRegion0;
};

Layout Locate(const std::vector<uint8_t>& bytes, const C3Texture& t, size_t dataBytes) {
    uint32_t marker;
    std::memcpy(&marker, &kMarkerScale, 4);
    size_t scale = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (LoadLE32(&bytes[i]) == marker)
            scale = i;
    Layout l;
    l.mFormat = scale - 16;
    l.mUsage = scale - 12;
    l.mHeight = scale - 20;
    l.mWidth = scale - 24;
    l.mNumMips = scale - 28;
    l.mStreamHeader = bytes.size() - dataBytes - 12 * t.mNumMipLevels - 12;
    l.mRegion0 = l.mStreamHeader + 12;
    return l;
}

// Every size, count, index and format of a body set to huge, negative and zero, and every truncation:
// the read fails (or, for values that are valid, reads the same levels), and a failed read leaves no
// device texture and an empty description.
TEST_F(TextureBodies, DamagedBodiesFailCleanly) {
    C3Texture original;
    ASSERT_TRUE(MakePatterned(original, eSurface_ARGB8, 4, 4)); // 3 mips: 64 + 16 + 4 bytes
    const std::vector<uint8_t> bytes = WriteDescribedChecked(original);
    const Layout l = Locate(bytes, original, 84);
    ASSERT_EQ(LoadLE32(&bytes[l.mWidth]), 4u);
    ASSERT_EQ(LoadLE32(&bytes[l.mStreamHeader]), 3u);
    const auto levels = ReadLevels(original);

    const size_t fields[] = {l.mNumMips,     l.mWidth,        l.mHeight,           l.mFormat,
                             l.mUsage,       l.mStreamHeader, l.mStreamHeader + 4, l.mRegion0,
                             l.mRegion0 + 4, l.mRegion0 + 8,  l.mRegion0 + 12};
    const uint32_t values[] = {0x7FFFFFFFu, 0xFFFFFFFFu, 0u, 0x80000000u, 5u};
    for (const size_t field : fields)
        for (const uint32_t value : values) {
            std::vector<uint8_t> damaged = bytes;
            StoreLE32(&damaged[field], value);
            C3Texture t;
            if (Read(damaged, t)) {
                // The one valid damage that changes the result: no regions, so no device texture.
                if (field == l.mStreamHeader && value == 0)
                    EXPECT_EQ(t.GetD3DTexture(), nullptr);
                else
                    EXPECT_EQ(ReadLevels(t), levels) << "field at " << field << " = " << value;
                continue;
            }
            EXPECT_EQ(t.GetD3DTexture(), nullptr) << "field at " << field << " = " << value;
            EXPECT_EQ(t.mSurfaceFormat, eSurface_Unknown);
            EXPECT_EQ(t.GetSize(), 0u);
            C3Texture again;
            ExpectFailsWithOneError(damaged, again, "field at " + std::to_string(field));
        }
    for (size_t cut = l.mNumMips; cut < bytes.size(); ++cut) {
        C3Texture t;
        ExpectFailsWithOneError(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut), t,
                                "cut at " + std::to_string(cut));
        EXPECT_EQ(t.GetD3DTexture(), nullptr) << cut;
        // Cut inside the members too: no size or format read before the cut stays behind.
        EXPECT_EQ(t.mSurfaceFormat, eSurface_Unknown) << cut;
        EXPECT_EQ(t.mWidth, 0u) << cut;
    }
}

// A body without regions makes no device texture.
TEST_F(TextureBodies, NoRegionsNoTexture) {
    C3Texture empty;
    empty.mWidth = 8;
    empty.mHeight = 8;
    empty.mSurfaceFormat = eSurface_ARGB8;
    C3Texture copy;
    ASSERT_TRUE(Read(WriteDescribedChecked(empty), copy));
    EXPECT_EQ(copy.mRegionHeaders.GetSize(), 0);
    EXPECT_EQ(copy.GetD3DTexture(), nullptr);
    EXPECT_EQ(copy.mWidth, 8u);
}

// One lock at a time; a second is refused and changes nothing.
TEST_F(TextureBodies, OneLockAtATime) {
    C3Texture t;
    ASSERT_TRUE(MakePatterned(t, eSurface_ARGB8, 4, 4));
    void* const first = t.Lock({eSurface_Unknown, 1, true, false});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(t.Lock({eSurface_Unknown, 0, true, false}), nullptr);
    EXPECT_EQ(t.GetLockContext().mMipIndex, 1);
    t.Unlock();
    EXPECT_EQ(t.GetLockContext().mpData, nullptr);
    EXPECT_EQ(t.GetLockContext().mFormat, eSurface_Unknown);
}

uint32_t Texel(C3Texture& t, int32_t i) {
    const uint8_t* const data = static_cast<const uint8_t*>(t.Lock({eSurface_Unknown, 0, true, false}));
    const uint32_t texel = data ? LoadLE32(data + i * 4) : 0;
    t.Unlock();
    return texel;
}

// One texel, blue in the low byte; channels clamped.
TEST_F(TextureBodies, SolidColor) {
    C3Texture t;
    ASSERT_TRUE(t.FillSolidColor(Color(1.0f, 0.5f, -1.0f, 2.0f)));
    EXPECT_EQ(t.mWidth, 1u);
    EXPECT_EQ(Texel(t, 0), 0xFFFF7F00u);
    EXPECT_EQ(t.mAlphaMode, eTxNoAlpha);
    EXPECT_EQ(t.mColorMode, eTxColorFull);
}

// One band is all `from`; three bands of 22 change after texels 21 and 43, the last 20 wide.
TEST_F(TextureBodies, GradientBands) {
    C3Texture one;
    ASSERT_TRUE(one.FillGradient(Color(0.2f, 0.2f, 0.2f, 1.0f), Color(1, 1, 1, 1), 1));
    EXPECT_EQ(Texel(one, 63), Texel(one, 0));
    C3Texture three;
    ASSERT_TRUE(three.FillGradient(Color(0, 0, 0, 1), Color(1, 1, 1, 1), 3));
    EXPECT_EQ(Texel(three, 21), 0xFF000000u);
    EXPECT_EQ(Texel(three, 22), 0xFF7F7F7Fu);
    EXPECT_EQ(Texel(three, 43), 0xFF7F7F7Fu);
    EXPECT_EQ(Texel(three, 44), 0xFFFFFFFFu);
    EXPECT_EQ(Texel(three, 63), 0xFFFFFFFFu);
    C3Texture none;
    ASSERT_TRUE(none.FillGradient(Color(0, 0, 0, 1), Color(1, 1, 1, 1), 0));
    EXPECT_EQ(Texel(none, 63), 0xFF000000u);
}

int gResets = 0;
const C3Texture* gResetTexture = nullptr;
void CountReset(C3Texture* texture) {
    ++gResets;
    gResetTexture = texture;
}

// Reset calls each listener once with the texture itself (a listener finds its texture instance by it),
// forgets them and empties the texture.
TEST_F(TextureBodies, ResetListeners) {
    C3Texture t;
    ASSERT_TRUE(t.FillSolidColor(Color(1, 1, 1, 1)));
    gResets = 0;
    gResetTexture = nullptr;
    t.mResetListeners.Add(NewCallback(&CountReset));
    t.Reset();
    t.Reset();
    EXPECT_EQ(gResets, 1);
    EXPECT_EQ(gResetTexture, &t);
    EXPECT_EQ(t.GetD3DTexture(), nullptr);
    EXPECT_EQ(t.mSurfaceFormat, eSurface_Unknown);
    EXPECT_EQ(t.mType, eTxUnknown);
}

// The texture resource answers the cache's questions: its extension, its length, its name.
TEST_F(TextureBodies, TypeDescription) {
    RegisterRenderMetaClassDescriptions();
    EXPECT_EQ(MetaClassDescription::FindByExtension("d3dtx"), GetMetaClassDescription<C3Texture>());
    C3Texture t;
    float length = 0.0f;
    EXPECT_EQ(RunMetaOperation(&t, GetMetaClassDescription<C3Texture>(), nullptr, eMetaOp_GetLength, &length),
              eMetaOp_Succeed);
    EXPECT_EQ(length, -1.0f);
    String name("wall.d3dtx");
    RunMetaOperation(&t, GetMetaClassDescription<C3Texture>(), nullptr, eMetaOp_SetObjectName, &name);
    EXPECT_EQ(t.mName, name);
}

// A new texture's version is 0 until it is written (3); a sampler word made by reflection is the
// renderer's default word, not 0; a texture read again holds the file's toon regions alone.
TEST_F(TextureBodies, VersionSamplerAndRereads) {
    C3Texture t;
    EXPECT_EQ(t.mVersion, 0);
    ASSERT_TRUE(MakePatterned(t, eSurface_ARGB8, 2, 2));
    t.mToonRegions.PushBackDefault().mSize = 0.5f;
    const std::vector<uint8_t> bytes = Write(t);
    EXPECT_EQ(t.mVersion, 3);
    C3Texture copy;
    ASSERT_TRUE(Read(bytes, copy));
    ASSERT_TRUE(Read(bytes, copy));
    EXPECT_EQ(copy.mToonRegions.GetSize(), 1);
    EXPECT_EQ(copy.mToonRegions[0].mColor, Color(0, 0, 0, 1));

    MetaClassDescription* const sampler = GetMetaClassDescription<C3SamplerStateBlock>();
    void* const made = sampler->New();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<C3SamplerStateBlock*>(made)->mData, C3SamplerStateBlock::GetDefault().mData);
    EXPECT_EQ(static_cast<C3SamplerStateBlock*>(made)->mData, 0x111u);
    GlobalHeap::Free(made);
}

// The platform kinds are named up to "ePlatform_Count" (9), a value stored data and tools name too.
TEST(TexturePlatformKinds, Names) {
    MetaClassDescription* const d = GetMetaClassDescription<EnumPlatformType>();
    struct Case {
        int32_t value;
        const char* name;
    };
    const Case cases[] = {
        {0, "ePlatform_None"}, {2, "ePlatform_PC"}, {8, "ePlatform_Android"}, {9, "ePlatform_Count"}};
    for (const Case& c : cases) {
        int32_t value = c.value;
        String text;
        EXPECT_EQ(RunMetaOperation(&value, d, nullptr, eMetaOp_ToString, &text), eMetaOp_Succeed) << c.name;
        EXPECT_EQ(text, c.name);
        int32_t read = -5;
        String name(c.name);
        EXPECT_EQ(RunMetaOperation(&read, d, nullptr, eMetaOp_FromString, &name), eMetaOp_Succeed) << c.name;
        EXPECT_EQ(read, c.value);
    }
}

} // namespace
} // namespace cvtest
