// Texture resource bodies: every format and odd sizes round-trip byte for byte; the written heads, the
// regions in any order and the auxiliary block; damaged members and bodies (huge, negative, zero,
// truncated) fail cleanly with one console error and leave the texture empty; the value names;
// versions, sampler words and reads again; locks, fills and reset listeners.
#include "tests/render/RenderTestSupport.h"

#include "tests/object/StreamTestSupport.h"
#include "tests/render/CraftedTexture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/ProcessMemory.h"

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
#include <iterator>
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
bool MakePatterned(C3Texture& t, int32_t format, int32_t width, int32_t height,
                   int32_t usage = eResourceUsage_Static) {
    TextureCreateParams p;
    p.mFormat = format;
    p.mUsage = usage;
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
    EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(mark), 1u) << what;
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

// A texture read from a file keeps its levels across a reset whatever usage it names: a dynamic one made
// again after the reset would come back empty, with nothing to fill it, and draw black from then on. The
// usage read is written back as it was.
TEST_F(TextureBodies, FileTexelsSurviveReset) {
    C3Texture original;
    ASSERT_TRUE(MakePatterned(original, eSurface_ARGB8, 4, 2, eResourceUsage_Dynamic));
    const std::vector<uint8_t> bytes = WriteDescribedChecked(original);
    C3Texture copy;
    ASSERT_TRUE(Read(bytes, copy));
    EXPECT_EQ(copy.mResourceUsage, eResourceUsage_Dynamic);
    const std::vector<std::vector<uint8_t>> levels = ReadLevels(copy);
    ASSERT_EQ(levels.size(), 3u);
    original.Reset();
    C3RenderResource::ReleaseAllDeviceObjects();
    C3RenderResource::RecreateAllDeviceObjects();
    EXPECT_EQ(ReadLevels(copy), levels);
    EXPECT_EQ(WriteDescribedChecked(copy), bytes);
}

// A read body fills every byte of each level: rows of 6 bytes (3 x RGB565) lie 8 bytes apart in the
// device's level 0, the 2-byte row of level 1 (1 x 1) takes 4, and the bytes past each row hold zeros, also
// where freed memory held other bytes.
TEST_F(TextureBodies, ReadLevelsHoldZerosPastTheirRows) {
    C3Texture original;
    ASSERT_TRUE(MakePatterned(original, eSurface_RGB565, 3, 3));
    const std::vector<uint8_t> bytes = WriteDescribedChecked(original);
    struct Level {
        uint32_t rows;
        uint32_t rowBytes;
        int32_t pitch;
    };
    const Level levels[] = {{3, 6, 8}, {1, 2, 4}};
    for (const Level& level : levels)
        LeaveFreedBlocksHolding(0xA5, size_t(level.rows) * uint32_t(level.pitch));
    C3Texture copy;
    ASSERT_TRUE(Read(bytes, copy));
    ASSERT_EQ(copy.mNumMipLevels, 2u);
    EXPECT_EQ(ReadLevels(copy), ReadLevels(original));
    for (uint32_t mip = 0; mip < 2; ++mip) {
        const uint8_t* const data =
            static_cast<const uint8_t*>(copy.Lock({eSurface_Unknown, int32_t(mip), true, false}));
        ASSERT_NE(data, nullptr);
        const Level& level = levels[mip];
        EXPECT_EQ(copy.GetLockContext().mPitch, level.pitch);
        for (uint32_t row = 0; row < level.rows; ++row)
            for (uint32_t i = level.rowBytes; i < uint32_t(level.pitch); ++i)
                EXPECT_EQ(data[row * uint32_t(level.pitch) + i], 0) << mip << " " << row << " " << i;
        EXPECT_EQ(data[0], uint8_t(mip * 101 + 1)) << mip;
        copy.Unlock();
    }
}

// Stored rows padded to 4 bytes read alike from every kind of stream: in place from plain and inflated
// bodies, through the file from an enciphered one. Rows of 131 bytes (L8) and 74 bytes (37 x RGB565) are
// longer than the 64-byte pieces they are copied in; a body cut inside its rows fails.
TEST_F(TextureBodies, PaddedRowsReadAlikeFromEveryStream) {
    struct Case {
        int32_t format;
        int32_t width;
        uint8_t lastOfRow1; // level 0, row 1, the row's last byte
        uint32_t pitch;     // level 0 as the device holds it
    };
    // The pattern is row * 31 + column * 7 + 1 in level 0.
    const Case cases[] = {{eSurface_L8, 131, uint8_t(31 + 130 * 7 + 1), 132},
                          {eSurface_RGB565, 37, uint8_t(31 + 73 * 7 + 1), 76}};
    for (const Case& k : cases) {
        C3Texture original;
        ASSERT_TRUE(MakePatterned(original, k.format, k.width, 3));
        const auto levels = ReadLevels(original);
        for (const Format f : kAllFormats) {
            std::vector<uint8_t> bytes;
            MetaStream w;
            ASSERT_TRUE(OpenWrite(w, bytes, f));
            ASSERT_TRUE(PerformMetaSerialize(w, &original, GetMetaClassDescription<C3Texture>()));
            ASSERT_TRUE(w.Close());
            LeaveFreedBlocksHolding(0xA5, size_t(k.pitch) * 3);
            C3Texture copy;
            ASSERT_TRUE(Read(bytes, copy)) << FormatName(f) << " " << k.width;
            EXPECT_EQ(ReadLevels(copy), levels) << FormatName(f) << " " << k.width;
            const uint8_t* const data =
                static_cast<const uint8_t*>(copy.Lock({eSurface_Unknown, 0, true, false}));
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(uint32_t(copy.GetLockContext().mPitch), k.pitch);
            const uint32_t rowBytes = RowBytesOf(copy.GetLockContext());
            EXPECT_EQ(data[k.pitch + rowBytes - 1], k.lastOfRow1) << FormatName(f);
            for (uint32_t row = 0; row < 3; ++row)
                for (uint32_t i = rowBytes; i < k.pitch; ++i)
                    EXPECT_EQ(data[row * k.pitch + i], 0) << FormatName(f) << " " << row << " " << i;
            copy.Unlock();
            if (IsCompressed(f))
                continue;
            // Level 0 is stored last: cut inside its last row, then inside its first.
            for (const size_t cut : {size_t(3), size_t(k.pitch) * 2 + 10}) {
                C3Texture damaged;
                std::vector<uint8_t> shorter(bytes.begin(), bytes.end() - std::ptrdiff_t(cut));
                ExpectFailsWithOneError(shorter, damaged, std::string(FormatName(f)) + " cut");
                EXPECT_EQ(damaged.GetD3DTexture(), nullptr) << FormatName(f);
            }
        }
    }
}

// A tool whose device holds a level's rows exactly mPitch apart stores a level with padded rows as one
// piece of mDataSize bytes: the level as it lay in memory, cut off after mDataSize bytes. A 6 x 2 L8
// chain stored so, in stream form `f`: level 0 (rows of 6 bytes, mPitch 8) in 12 bytes, level 1 (3 x 1)
// in 3, level 2 (1 x 1) in 1.
std::vector<uint8_t> OnePieceTextureStream(Format f) {
    C3Texture declared;
    declared.mWidth = 6;
    declared.mHeight = 2;
    declared.mNumMipLevels = 3;
    declared.mSurfaceFormat = eSurface_L8;
    declared.mName = "packed";
    std::vector<uint8_t> body;
    for (const uint32_t word : {3u, 0u, 16u, 2u, 1u, 4u, 1u, 3u, 4u, 0u, 12u, 8u})
        PutU32(body, word);
    const uint8_t data[] = {0x51,                      // level 2
                            0x41, 0x42, 0x43,          // level 1
                            1,    2,    3,    4, 5, 6, // level 0, row 0
                            0xEE, 0xEE,                // the padding of row 0 in memory
                            11,   12,   13,   14};     // the part of row 1 the piece holds
    body.insert(body.end(), std::begin(data), std::end(data));
    std::vector<uint8_t> bytes;
    MetaStream s;
    EXPECT_TRUE(OpenWrite(s, bytes, f));
    // The members as the texture writes them, then the body as such a tool stores it.
    EXPECT_NE(DefaultMetaOperation_Serialize(&declared, GetMetaClassDescription<C3Texture>(), nullptr, &s),
              eMetaOp_Fail);
    s.WriteData(body.data(), body.size());
    EXPECT_TRUE(s.Close());
    return bytes;
}

// Such a file reads in every stream form: each row from its place in the piece, zeros where the piece
// ends inside a row. One byte short, it holds neither form whole.
TEST_F(TextureBodies, LevelsStoredInOnePieceOfTheirDataSize) {
    for (const Format f : kAllFormats) {
        C3Texture t;
        ASSERT_TRUE(Read(OnePieceTextureStream(f), t)) << FormatName(f);
        EXPECT_EQ(ReadLevels(t), (std::vector<std::vector<uint8_t>>{
                                     {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 0, 0}, {0x41, 0x42, 0x43}, {0x51}}))
            << FormatName(f);
    }
    std::vector<uint8_t> bytes = OnePieceTextureStream(Format::Plain);
    bytes.pop_back();
    C3Texture cut;
    ExpectFailsWithOneError(bytes, cut, "one byte short");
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
            EXPECT_EQ(t.mRegionHeaders.GetSize(), 0);
            EXPECT_EQ(t.mNumMipLevelsLoaded, 0u);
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

// The device makes every level a texture declares at once: a body whose regions leave a declared level
// without bytes is refused, with one console error and before anything is made, so the 4 bytes of the
// 1 x 1 level of an 8192 x 8192 chain cannot make the chain (about 350 MB). A body that covers its
// levels reads.
TEST_F(TextureBodies, RegionsMustCoverEveryDeclaredLevel) {
    struct Case {
        const char* what;
        uint32_t side;
        uint32_t mips;
        uint32_t regionMip;
        bool reads;
    };
    const Case cases[] = {
        {"one level, covered", 1, 1, 0, true},
        {"8192 square backed by its 1 x 1 level", 8192, 14, 13, false},
        {"full chain asked for, backed by its last level", 64, 0, 6, false},
        {"two levels, only the first", 2, 2, 0, false},
        {"two levels, only the second", 2, 2, 1, false},
    };
    const bool measured = ResetPeakResident();
    const uint64_t start = ResidentBytes("VmRSS:");
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = CraftedTextureStream(c.side, c.mips, c.regionMip, 0x44332211u);
        C3Texture t;
        if (c.reads) {
            ASSERT_TRUE(Read(bytes, t)) << c.what;
            EXPECT_EQ(ReadLevels(t), (std::vector<std::vector<uint8_t>>{{0x11, 0x22, 0x33, 0x44}})) << c.what;
            continue;
        }
        ExpectFailsWithOneError(bytes, t, c.what);
        EXPECT_EQ(t.GetD3DTexture(), nullptr) << c.what;
        EXPECT_EQ(t.mWidth, 0u) << c.what;
    }
    if (measured) {
        EXPECT_LT(ResidentBytes() - start, 100ull << 20) << "peak growth while reading the table";
    }
}

// A texture refused for its body keeps none of the lists its members gave: its toon regions go too.
TEST_F(TextureBodies, RefusedBodyKeepsNoToonRegions) {
    C3Texture original;
    ASSERT_TRUE(MakePatterned(original, eSurface_ARGB8, 2, 2));
    original.mToonRegions.PushBackDefault().mSize = 0.5f;
    const std::vector<uint8_t> bytes = WriteDescribedChecked(original);
    C3Texture t;
    ExpectFailsWithOneError(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), t, "last byte cut");
    EXPECT_EQ(t.GetD3DTexture(), nullptr);
    EXPECT_EQ(t.mToonRegions.GetSize(), 0);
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

// Where the stream header of a written body lies: after the marker scale come the alpha and colour modes
// (4 bytes each), the UV offset and scale (8 each) and the toon-region list (its block size and count,
// 4 each, when it holds no regions).
size_t StreamHeaderAt(const std::vector<uint8_t>& bytes) {
    uint32_t marker;
    std::memcpy(&marker, &kMarkerScale, 4);
    size_t scale = std::string::npos;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (LoadLE32(&bytes[i]) == marker)
            scale = i;
    return scale == std::string::npos ? scale : scale + 36;
}

// The body's head as written: the region count, no auxiliary data, the total of the regions' sizes,
// then per level from the smallest: its index, its size (rows x row bytes) and its pitch (the row
// bytes rounded up to 4). A level's data take its size when the pitch is its row bytes, else rows x
// pitch; nothing follows the last level.
TEST_F(TextureBodies, WrittenHeadsFollowTheLevels) {
    struct Region {
        int32_t mMip;
        int32_t mDataSize;
        int32_t mPitch;
        uint32_t mStored;
    };
    struct Case {
        int32_t mFormat;
        int32_t mWidth;
        int32_t mHeight;
        std::vector<Region> mRegions;
    };
    const Case cases[] = {
        {eSurface_ARGB8, 2, 2, {{1, 4, 4, 4}, {0, 16, 8, 16}}},
        {eSurface_L8, 1, 1, {{0, 1, 4, 4}}},
        {eSurface_RGB565, 3, 3, {{1, 2, 4, 4}, {0, 18, 8, 24}}},
        {eSurface_DXT1, 4, 4, {{2, 8, 8, 8}, {1, 8, 8, 8}, {0, 8, 8, 8}}},
    };
    for (const Case& c : cases) {
        C3Texture t;
        ASSERT_TRUE(MakePatterned(t, c.mFormat, c.mWidth, c.mHeight)) << c.mFormat;
        const std::vector<uint8_t> bytes = WriteDescribedChecked(t);
        const size_t head = StreamHeaderAt(bytes);
        ASSERT_LT(head + 12, bytes.size()) << c.mFormat;
        EXPECT_EQ(LoadLE32(&bytes[head]), c.mRegions.size()) << c.mFormat;
        EXPECT_EQ(LoadLE32(&bytes[head + 4]), 0u) << c.mFormat;
        uint32_t total = 0;
        uint64_t stored = 0;
        for (size_t i = 0; i < c.mRegions.size(); ++i) {
            const Region& r = c.mRegions[i];
            const size_t at = head + 12 + 12 * i;
            EXPECT_EQ(int32_t(LoadLE32(&bytes[at])), r.mMip) << c.mFormat << " region " << i;
            EXPECT_EQ(int32_t(LoadLE32(&bytes[at + 4])), r.mDataSize) << c.mFormat << " region " << i;
            EXPECT_EQ(int32_t(LoadLE32(&bytes[at + 8])), r.mPitch) << c.mFormat << " region " << i;
            total += uint32_t(r.mDataSize);
            stored += r.mStored;
        }
        EXPECT_EQ(LoadLE32(&bytes[head + 8]), total) << c.mFormat;
        EXPECT_EQ(bytes.size(), head + 12 + 12 * c.mRegions.size() + stored) << c.mFormat;
        C3Texture copy;
        ASSERT_TRUE(Read(bytes, copy)) << c.mFormat;
        EXPECT_EQ(copy.mVersion, 3);
        EXPECT_EQ(ReadLevels(copy), ReadLevels(t)) << c.mFormat;
    }

    // A texture without levels: a head of three zeros and nothing after it.
    C3Texture empty;
    empty.mHDRLightmapScale = kMarkerScale;
    const std::vector<uint8_t> bytes = WriteDescribedChecked(empty);
    const size_t head = StreamHeaderAt(bytes);
    ASSERT_EQ(bytes.size(), head + 12);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + head, bytes.end()), std::vector<uint8_t>(12, 0));
}

// The 4 x 4 ARGB8 texture's body taken apart: per region its header and its data (pitch = row bytes,
// so the data are the region's size), smallest level first.
struct BodyParts {
    std::vector<uint8_t> mBefore; // everything before the region count
    std::vector<std::vector<uint8_t>> mHeaders;
    std::vector<std::vector<uint8_t>> mData;
};

BodyParts TakeApart(const std::vector<uint8_t>& bytes) {
    BodyParts parts;
    const size_t head = StreamHeaderAt(bytes);
    const uint32_t count = LoadLE32(&bytes[head]);
    parts.mBefore.assign(bytes.begin(), bytes.begin() + head);
    size_t data = head + 12 + 12 * count;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = head + 12 + 12 * i;
        parts.mHeaders.emplace_back(bytes.begin() + at, bytes.begin() + at + 12);
        const uint32_t size = LoadLE32(&bytes[at + 4]);
        parts.mData.emplace_back(bytes.begin() + data, bytes.begin() + data + size);
        data += size;
    }
    return parts;
}

// The parts put together again: regions in the given order, and an auxiliary block of `aux` bytes
// (announced by an auxiliary count of 1) when `aux` is not empty; `auxSize` is the block's stored size.
std::vector<uint8_t> PutTogether(const BodyParts& parts, const std::vector<size_t>& order,
                                 const std::vector<uint8_t>& aux = {}, uint32_t auxSize = 0) {
    std::vector<uint8_t> bytes = parts.mBefore;
    uint32_t total = 0;
    for (const std::vector<uint8_t>& data : parts.mData)
        total += uint32_t(data.size());
    PutU32(bytes, uint32_t(order.size()));
    PutU32(bytes, aux.empty() ? 0 : 1);
    PutU32(bytes, total);
    for (const size_t i : order)
        bytes.insert(bytes.end(), parts.mHeaders[i].begin(), parts.mHeaders[i].end());
    if (!aux.empty()) {
        PutU32(bytes, auxSize);
        bytes.insert(bytes.end(), aux.begin(), aux.end());
    }
    for (const size_t i : order)
        bytes.insert(bytes.end(), parts.mData[i].begin(), parts.mData[i].end());
    return bytes;
}

// Regions may come in any order: each fills the level its index names. An auxiliary block is passed
// over whatever it holds (its size counts its own 4 bytes); one that claims more than the file holds
// fails the read with one console error and leaves nothing behind.
TEST_F(TextureBodies, RegionOrderAndAuxiliaryBlock) {
    C3Texture original;
    ASSERT_TRUE(MakePatterned(original, eSurface_ARGB8, 4, 4));
    const std::vector<uint8_t> bytes = WriteDescribedChecked(original);
    const BodyParts parts = TakeApart(bytes);
    ASSERT_EQ(parts.mHeaders.size(), 3u);
    ASSERT_EQ(PutTogether(parts, {0, 1, 2}), bytes);
    const auto levels = ReadLevels(original);

    for (const std::vector<size_t>& order : std::vector<std::vector<size_t>>{{2, 0, 1}, {1, 2, 0}}) {
        C3Texture t;
        ASSERT_TRUE(Read(PutTogether(parts, order), t)) << order[0];
        EXPECT_EQ(ReadLevels(t), levels) << order[0];
    }

    const std::vector<uint8_t> aux = {'n', 'o', 't', ' ', 'r', 'e', 'a', 'd', 0xFF, 0x7F, 0x80};
    C3Texture withAux;
    ASSERT_TRUE(Read(PutTogether(parts, {0, 1, 2}, aux, uint32_t(aux.size() + 4)), withAux));
    EXPECT_EQ(ReadLevels(withAux), levels);

    for (const uint32_t size : {0x7FFFFFFFu, 0xFFFFFFFFu, uint32_t(aux.size() + 4 + 85)}) {
        const std::vector<uint8_t> damaged = PutTogether(parts, {0, 1, 2}, aux, size);
        C3Texture t;
        ExpectFailsWithOneError(damaged, t, "auxiliary block of " + std::to_string(size));
        EXPECT_EQ(t.GetD3DTexture(), nullptr) << size;
        EXPECT_EQ(t.mRegionHeaders.GetSize(), 0) << size;
        EXPECT_EQ(t.mWidth, 0u) << size;
    }
}

// The names of the type, of its members in file order (the last five before the toon regions never
// stored) and of the enumerated members' values, to text and back; the gaps have no name.
TEST_F(TextureBodies, MemberAndValueNames) {
    MetaClassDescription* const d = GetMetaClassDescription<C3Texture>();
    EXPECT_EQ(d->GetTypeName(), String("C3Texture"));
    std::string members;
    std::string unstored;
    for (const MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember) {
        members += std::string(members.empty() ? "" : " ") + m->mpName;
        if (m->mFlags & eMemberFlag_NotSerialized)
            unstored += std::string(unstored.empty() ? "" : " ") + m->mpName;
    }
    EXPECT_EQ(members, "mVersion mSamplerState mPlatform mName mImportName mImportScale mToolProps "
                       "mNumMipLevels mWidth mHeight mSurfaceFormat mResourceUsage mType mNormalMapFormat "
                       "mHDRLightmapScale mAlphaMode mColorMode mUVOffset mUVScale mbForcePreviewRebuild "
                       "mNumMipLevelsAllocated mNumMipLevelsRequested mNumMipLevelsRequired "
                       "mNumMipLevelsLoaded mToonRegions");
    EXPECT_EQ(unstored, "mbForcePreviewRebuild mNumMipLevelsAllocated mNumMipLevelsRequested "
                        "mNumMipLevelsRequired mNumMipLevelsLoaded");
    struct Case {
        const char* mMember;
        int32_t mValue;
        const char* mName; // null: no name
    };
    const Case cases[] = {
        {"mSurfaceFormat", -1, "eSurface_Unknown"},
        {"mSurfaceFormat", 5, "eSurface_ARGB2101010"},
        {"mSurfaceFormat", 6, nullptr},
        {"mSurfaceFormat", 20, "eSurface_RG16"},
        {"mSurfaceFormat", 52, "eSurface_DepthStencil32"},
        {"mSurfaceFormat", 66, "eSurface_DXT5"},
        {"mSurfaceFormat", 83, "eSurface_PVRTC4a"},
        {"mResourceUsage", 2, "eResourceUsage_System"},
        {"mType", 15, "eTxStandard"},
        {"mType", 4, nullptr},
        {"mType", 5, nullptr},
        {"mType", 6, "eTxSubsurfaceScatteringMap_V0"},
        {"mType", 17, "eTxLightmapHDRScaled"},
        {"mAlphaMode", -1, "eTxAlphaUnkown"},
        {"mAlphaMode", 2, "eTxAlphaBlend"},
        {"mColorMode", -1, "eTxColorUnknown"},
        {"mColorMode", 1, nullptr},
        {"mColorMode", 3, "eTxColorGrayscaleAlpha"},
    };
    for (const Case& c : cases) {
        const MetaMemberDescription* const m = d->GetMemberDescription(c.mMember);
        ASSERT_NE(m, nullptr) << c.mMember;
        const char* const name = m->FindEnumName(c.mValue);
        if (!c.mName) {
            EXPECT_EQ(name, nullptr) << c.mMember << " " << c.mValue;
            continue;
        }
        EXPECT_STREQ(name, c.mName) << c.mMember;
        int32_t value = 1000;
        EXPECT_TRUE(m->FindEnumValue(c.mName, &value)) << c.mName;
        EXPECT_EQ(value, c.mValue) << c.mName;
    }
}

// A new texture's members as a file stores them, byte for byte: bare ints and floats, sized blocks
// around the sampler word, the platform, the two names and the toon regions, "0" for no tool
// properties, then a body head of zeros.
TEST_F(TextureBodies, MembersAsStored) {
    C3Texture t;
    t.mName = "ab";
    t.mToonRegions.PushBackDefault();
    const std::vector<uint8_t> expected = {
        3,    0,    0,    0,                                            // mVersion, as written
        8,    0,    0,    0,    0x11, 0x01, 0,    0,                    // mSamplerState: the default word
        8,    0,    0,    0,    2,    0,    0,    0,                    // mPlatform: ePlatform_PC
        10,   0,    0,    0,    2,    0,    0,    0,    'a', 'b',       // mName
        8,    0,    0,    0,    0,    0,    0,    0,                    // mImportName: empty
        0,    0,    0x80, 0x3F,                                         // mImportScale 1.0
        '0',                                                            // mToolProps: none
        0,    0,    0,    0,    0,    0,    0,    0,    0,   0,   0, 0, // mips, width, height
        0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0,                    // eSurface_Unknown, static
        15,   0,    0,    0,    0,    0,    0,    0,                    // eTxStandard, normal-map format
        0,    0,    0xC0, 0x40,                                         // mHDRLightmapScale 6.0
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,                 // alpha and colour modes unknown
        0,    0,    0,    0,    0,    0,    0,    0,                    // mUVOffset (0, 0)
        0,    0,    0x80, 0x3F, 0,    0,    0x80, 0x3F,                 // mUVScale (1, 1)
        32,   0,    0,    0,    1,    0,    0,    0,                    // mToonRegions: one region
        0,    0,    0,    0,    0,    0,    0,    0,    0,   0,   0, 0, //   colour r, g, b
        0,    0,    0x80, 0x3F, 0,    0,    0,    0,    0,   0,   0, 0, //   a 1.0, sizes 0
        0,    0,    0,    0,    0,    0,    0,    0,    0,   0,   0, 0, // a body head of zeros
    };
    EXPECT_EQ(PlainBody(WriteDescribedChecked(t)), expected);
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
    const std::vector<uint8_t> bytes = WriteDescribedChecked(t);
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
