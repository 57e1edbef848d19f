// Effect binaries: the stored form read back byte for byte, damaged files refused cleanly (indices and
// registers out of range, unknown payload classes, huge sizes and counts, truncation), and the variant
// lookup that makes each effect once.
#include "tests/render/EffectBinaryBytes.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"
#include "tests/object/StreamTestSupport.h"

#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "foundation/ByteOrder.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/MetaIntrinsics.h"
#include "platform/graphics/recording/CapsProfile.h"
#include "render/RenderDevice.h"
#include "render/RenderMetaTypes.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3EffectBinaryData.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/EffectTypeTable.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;

namespace cvtest {
namespace {

const C3EffectBinaryDataCg& PayloadAt(const C3EffectBinary& b, int index) {
    C3EffectBinaryData* p = b.GetPayloads().GetHead();
    for (int i = 0; i < index && p; ++i)
        p = LinkedList<C3EffectBinaryData>::GetNext(p);
    return *dynamic_cast<C3EffectBinaryDataCg*>(p);
}

// Where a little-endian value first lies in the bytes; npos when nowhere.
template <class T> size_t Find(const std::vector<uint8_t>& bytes, T value, size_t from = 0) {
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof raw);
    const auto at =
        std::search(bytes.begin() + std::ptrdiff_t(from), bytes.end(), std::begin(raw), std::end(raw));
    return at == bytes.end() ? std::string::npos : size_t(at - bytes.begin());
}

// Every member of every payload survives the trip, and writing what was read gives the same bytes.
TEST(EffectBinaryFile, ReadsBackByteForByte) {
    RegisterEffectBinaryTypes();
    C3EffectBinary stored;
    FillSampleBinary(stored);
    const std::vector<uint8_t> bytes = WriteEffectBinary(stored);
    ASSERT_FALSE(bytes.empty());

    C3EffectBinary read;
    ASSERT_TRUE(ReadEffectBinary(bytes, read));
    EXPECT_EQ(read.mEffectType, 0);
    EXPECT_EQ(read.mEffectFeatures, 0x4u);
    EXPECT_EQ(read.mVersion, C3EffectBinary::kVersion);
    ASSERT_EQ(read.GetPayloads().GetCount(), 2);
    const C3EffectBinaryDataCg& p = PayloadAt(read, 0);
    EXPECT_EQ(p.mPlatform, 2);
    ASSERT_EQ(p.mPasses.GetSize(), 2);
    const C3EffectBinaryDataCg::Pass& pass = p.mPasses[1];
    ASSERT_EQ(pass.mVertexProgram.GetSize(), 8);
    EXPECT_EQ(LoadLE32(pass.mVertexProgram.GetData()), 0xFFFE0200u);
    EXPECT_EQ(pass.mVertexDecl.mStreamFlags, 0x3u);
    ASSERT_EQ(pass.mFragmentParameters.GetSize(), 2);
    EXPECT_EQ(pass.mFragmentParameters[1].mParameter, eParam_sLight0Color);
    EXPECT_EQ(pass.mFragmentParameters[1].mLocation, 2);
    EXPECT_EQ(pass.mFragmentParameterOffsets[0].mOffsetCount, 1);
    EXPECT_EQ(pass.mStateMask, C3RenderStateBlock::FieldMask(eRS_CullMode));
    EXPECT_TRUE(pass.mParameters.Contains(eParam_sLight0Color));
    ASSERT_EQ(pass.mFragmentOffsets.GetSize(), 1);
    EXPECT_EQ(pass.mFragmentOffsets[0], 8u);
    EXPECT_EQ(pass.mNeededInterface, 0x9u);
    ASSERT_EQ(p.mSamplerState.GetSize(), 1);
    EXPECT_EQ(p.mSamplerState[0].mStateMask, C3SamplerStateBlock::FieldMask(eSS_AddressU));
    EXPECT_EQ(PayloadAt(read, 1).mVariance, 0x10u);

    EXPECT_EQ(WriteEffectBinary(read), bytes);
    // A copy holds payloads of its own with the same bytes.
    C3EffectBinary copy(read);
    EXPECT_EQ(WriteEffectBinary(copy), bytes);
}

// The writer stores the state hash of the running tables.
TEST(EffectBinaryFile, WriterStoresTheStateHash) {
    RegisterEffectBinaryTypes();
    C3EffectBinary stored;
    stored.mStateCrc = 1;
    WriteEffectBinary(stored);
    EXPECT_EQ(stored.mStateCrc, EffectTypeTable::GetStateHash());
}

// A payload naming what does not exist fails the whole read with one "Render" line and leaves no
// payload behind.
TEST(EffectBinaryFile, BadPayloadsFailTheRead) {
    RegisterEffectBinaryTypes();
    using Damage = std::function<void(C3EffectBinaryDataCg&)>;
    const struct Case {
        const char* mpWhat;
        Damage mDamage;
        bool mbSecond = false;
    } cases[] = {
        {"parameter past the table", [](auto& p) { p.mPasses[0].mVertexParameters[0].mParameter = 203; }},
        {"parameter 300", [](auto& p) { p.mPasses[1].mVertexParameters[0].mParameter = 300; }},
        {"negative parameter", [](auto& p) { p.mPasses[0].mFragmentParameters[0].mParameter = -1; }},
        {"sampler 16", [](auto& p) { p.mPasses[1].mFragmentParameters[0].mLocation = 16; }},
        {"matrix past register 511", [](auto& p) { p.mPasses[0].mVertexParameters[0].mLocation = 509; }},
        {"negative register", [](auto& p) { p.mPasses[0].mFragmentParameters[1].mLocation = -4; }},
        {"sampler state on a vector", [](auto& p) { p.mSamplerState[0].mParameter = eParam_sLight0Color; }},
        {"sampler state past the textures", [](auto& p) { p.mSamplerState[0].mParameter = 137; }},
        {"parameter 300 in the second payload",
         [](auto& p) { p.mPasses[0].mVertexParameters[0].mParameter = 300; }, true},
    };
    for (const Case& c : cases) {
        C3EffectBinary stored;
        FillSampleBinary(stored);
        // The first payload or, for the last case, the second: the first, already read, goes as well.
        C3EffectBinaryData* const damaged =
            c.mbSecond ? LinkedList<C3EffectBinaryData>::GetNext(stored.GetPayloads().GetHead())
                       : stored.GetPayloads().GetHead();
        c.mDamage(*dynamic_cast<C3EffectBinaryDataCg*>(damaged));
        const std::vector<uint8_t> bytes = WriteEffectBinary(stored);
        C3EffectBinary read;
        const ConsoleErrorCount lines;
        EXPECT_FALSE(ReadEffectBinary(bytes, read)) << c.mpWhat;
        EXPECT_EQ(lines.Errors(), 1) << c.mpWhat;
        EXPECT_EQ(read.GetPayloads().GetCount(), 0) << c.mpWhat;
        EXPECT_EQ(read.GetEffectCount(), 0) << c.mpWhat;
    }
}

// A payload whose class nobody describes, or whose class is no payload, is skipped to its block's end.
TEST(EffectBinaryFile, UnknownPayloadClassesAreSkipped) {
    RegisterEffectBinaryTypes();
    const uint64_t payloadSymbol =
        GetMetaClassDescription<C3EffectBinaryDataHlsl_D3D>()->GetTypeSymbol().GetCRC();
    for (const uint64_t other : {Symbol("NoSuchPayloadClass").GetCRC(),
                                 GetMetaClassDescription<String>()->GetTypeSymbol().GetCRC()}) {
        C3EffectBinary stored;
        FillSampleBinary(stored);
        std::vector<uint8_t> bytes = WriteEffectBinary(stored);
        // The class table names the class first; the first payload's block names it next.
        const size_t at = Find(bytes, payloadSymbol, Find(bytes, payloadSymbol) + 1);
        ASSERT_NE(at, std::string::npos);
        std::memcpy(&bytes[at], &other, sizeof other);
        C3EffectBinary read;
        const ConsoleErrorCount lines;
        EXPECT_TRUE(ReadEffectBinary(bytes, read));
        EXPECT_EQ(lines.Errors(), 1);
        const std::vector<std::string> texts = lines.Texts();
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
            return t.find("a payload of an unknown class is skipped") != std::string::npos;
        }));
        ASSERT_EQ(read.GetPayloads().GetCount(), 1);
        EXPECT_EQ(PayloadAt(read, 0).mVariance, 0x10u);
    }
}

// Damage to the file as a whole fails the read and leaves no payload behind.
TEST(EffectBinaryFile, DamagedFilesFailCleanly) {
    RegisterEffectBinaryTypes();
    C3EffectBinary stored;
    FillSampleBinary(stored);
    const std::vector<uint8_t> good = WriteEffectBinary(stored);

    std::vector<std::vector<uint8_t>> damaged;
    for (size_t cut = good.size() / 2; cut < good.size(); cut += 7)
        damaged.emplace_back(good.begin(), good.begin() + cut);
    // The first program's size (8, before its version token) made huge, then negative-huge.
    const size_t program = Find(good, uint32_t(0xFFFE0200u));
    ASSERT_NE(program, std::string::npos);
    for (const uint32_t size : {0x7FFFFFF0u, 0x00100000u}) {
        std::vector<uint8_t> bytes = good;
        StoreLE32(&bytes[program - 4], size);
        damaged.push_back(bytes);
    }
    // The effect type outside the table.
    C3EffectBinary badType;
    FillSampleBinary(badType);
    badType.mEffectType = kEffectTypeCount;
    damaged.push_back(WriteEffectBinary(badType));
    // A payload count no file could hold (an empty binary ends with its count).
    C3EffectBinary empty;
    std::vector<uint8_t> counted = WriteEffectBinary(empty);
    StoreLE32(&counted[counted.size() - 4], 0xFFFFFFFFu);
    damaged.push_back(counted);

    for (size_t i = 0; i < damaged.size(); ++i) {
        C3EffectBinary read;
        EXPECT_FALSE(ReadEffectBinary(damaged[i], read)) << "case " << i;
        EXPECT_EQ(read.GetPayloads().GetCount(), 0) << "case " << i;
        EXPECT_EQ(read.GetEffectCount(), 0) << "case " << i;
    }
}

// No payloads: a binary without effects; every variant answers none.
TEST(EffectBinaryFile, EmptyBinary) {
    RegisterEffectBinaryTypes();
    C3EffectBinary stored;
    C3EffectBinary read;
    ASSERT_TRUE(ReadEffectBinary(WriteEffectBinary(stored), read));
    EXPECT_EQ(read.GetPayloads().GetCount(), 0);
    EXPECT_EQ(read.GetEffect(0), nullptr);
}

// An empty buffer stores its size alone and reads back without a block.
TEST(EffectBinaryFile, EmptyProgramBuffer) {
    RegisterEffectBinaryTypes();
    C3EffectBinary stored;
    stored.AddPayload(new C3EffectBinaryDataHlsl_D3D);
    dynamic_cast<C3EffectBinaryDataCg*>(stored.GetPayloads().GetHead())->mPasses.PushBackDefault();
    C3EffectBinary read;
    ASSERT_TRUE(ReadEffectBinary(WriteEffectBinary(stored), read));
    const C3EffectBinaryDataCg::Pass& pass = PayloadAt(read, 0).mPasses[0];
    EXPECT_EQ(pass.mVertexProgram.GetData(), nullptr);
    EXPECT_EQ(pass.mVertexProgram.GetSize(), 0);
    EXPECT_EQ(pass.mStateBlock, C3RenderStateBlock::GetDefault());
}

// An empty buffer is stored as its size alone: four bytes of 0.
TEST(EffectBinaryFile, EmptyBufferStoresFourBytes) {
    RegisterEffectBinaryTypes();
    BinaryBuffer empty;
    EXPECT_EQ(PlainBody(WriteDescribedChecked(empty)), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// A stored size of 0 or below reads as an empty buffer and takes no data bytes; a buffer already holding
// bytes lets them go.
TEST(EffectBinaryFile, NonPositiveStoredSizeReadsEmpty) {
    RegisterEffectBinaryTypes();
    for (const int32_t stored : {0, -1, -5}) {
        BinaryBuffer source;
        ASSERT_TRUE(source.SetData("abc", 3));
        std::vector<uint8_t> bytes = WriteDescribedChecked(source);
        ASSERT_GE(bytes.size(), 7u);
        const size_t sizeAt = bytes.size() - 7;
        for (int i = 0; i < 4; ++i)
            bytes[sizeAt + i] = uint8_t(uint32_t(stored) >> (8 * i));
        BinaryBuffer read;
        ASSERT_TRUE(read.SetData("xy", 2));
        EXPECT_TRUE(ReadDescribed(bytes, read)) << stored;
        EXPECT_EQ(read.GetSize(), 0) << stored;
        EXPECT_EQ(read.GetData(), nullptr) << stored;
    }
}

// Reached through the root or the Cg class, a payload's description and address are its real class's, so
// it is stored as what it is.
TEST(EffectBinaryFile, PayloadThroughAnyClassIsItsRealClass) {
    RegisterEffectBinaryTypes();
    C3EffectBinaryDataHlsl_D3D payload;
    MetaClassDescription* const real = GetMetaClassDescription<C3EffectBinaryDataHlsl_D3D>();
    for (MetaClassDescription* const through : {GetMetaClassDescription<C3EffectBinaryData>(),
                                                GetMetaClassDescription<C3EffectBinaryDataCg>(), real}) {
        C3EffectBinaryData* const base = &payload;
        void* object = through == GetMetaClassDescription<C3EffectBinaryData>() ? static_cast<void*>(base)
                       : through == real                                        ? static_cast<void*>(&payload)
                                         : static_cast<void*>(static_cast<C3EffectBinaryDataCg*>(&payload));
        MetaClassDescription* found = nullptr;
        EXPECT_EQ(through->CastToConcrete(&object, &found), real) << through->GetTypeName().c_str();
        EXPECT_EQ(found, real);
        EXPECT_EQ(object, static_cast<void*>(&payload));
    }
}

// New sampler states and passes start from the engine's default words: sampler word 0x111; render state
// 0x02000058, 0xF0, 0 in both the block and the mask.
TEST(EffectBinaryFile, NewRecordsHoldTheDefaultWords) {
    const C3EffectBinaryDataCg::SamplerState sampler;
    EXPECT_EQ(sampler.mStateBlock.mData, 0x111u);
    EXPECT_EQ(sampler.mStateMask.mData, 0x111u);
    DCArray<C3EffectBinaryDataCg::SamplerState> samplers;
    EXPECT_EQ(samplers.PushBackDefault().mStateMask.mData, 0x111u);

    const C3EffectBinaryDataCg::Pass pass;
    for (const C3RenderStateBlock* block : {&pass.mStateBlock, &pass.mStateMask}) {
        EXPECT_EQ(block->mData[0], 0x02000058u);
        EXPECT_EQ(block->mData[1], 0xF0u);
        EXPECT_EQ(block->mData[2], 0u);
    }
    EXPECT_EQ(pass.mVertexProgram.GetSize(), 0);
    EXPECT_EQ(pass.mVertexDecl.mStreamFlags, 0u);
    EXPECT_EQ(pass.mNeededInterface, 0u);
    // A new payload reports the PC platform until a file says otherwise.
    EXPECT_EQ(C3EffectBinaryDataHlsl_D3D().mPlatform, 2);
}

class EffectBinaryOnDevice : public RenderDeviceTest {
protected:
    void Create(CapsProfileKind kind) {
        UseProfile(kind);
        ResetRenderSurfaceMetrics();
        SetWindowed(true);
        ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
        RegisterEffectBinaryTypes();
    }
};

// Reading on a device makes the effect of each PC payload; aliases of one normalised variant share it.
TEST_F(EffectBinaryOnDevice, VariantLookup) {
    Create(CapsProfileKind::eShaderModel3);
    C3EffectBinary stored;
    FillSampleBinary(stored);
    C3EffectBinary read;
    ASSERT_TRUE(ReadEffectBinary(WriteEffectBinary(stored), read));
    EXPECT_EQ(read.GetEffectCount(), 2);
    C3Effect* const effect = read.GetEffect(0);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(read.GetEffect(0), effect);
    // The clip-plane bit is not the mesh's: it normalises away to variant 0.
    EXPECT_EQ(read.GetEffect(0x200000), effect);
    EXPECT_NE(read.GetEffect(0x10), effect);
    EXPECT_EQ(read.GetEffect(0x20), nullptr);
    EXPECT_EQ(read.GetEffectCount(), 2);
    EXPECT_EQ(static_cast<C3HlslEffect_D3D*>(effect)->GetPassCount(), 2);
    EXPECT_EQ(read.GetGraphicsMemory(), 3u * 16u);

    // Device loss, for a binary its cache record holds: every effect goes, the payloads stay, and the
    // next request makes the effect again.
    HandleObjectInfo* const record =
        HandleObjectInfo::Create(String("sample.c3fxb"), GetMetaClassDescription<C3EffectBinary>(), nullptr);
    ASSERT_NE(record, nullptr);
    read.SetHandleObjectInfo(record);
    read.ReleaseDeviceObjects();
    EXPECT_EQ(read.GetEffectCount(), 0);
    EXPECT_EQ(read.GetGraphicsMemory(), 0u);
    EXPECT_EQ(read.GetPayloads().GetCount(), 2);
    ASSERT_NE(read.GetEffect(0x200000), nullptr);
    EXPECT_EQ(read.GetEffectCount(), 1);
    read.SetHandleObjectInfo(nullptr);
    HandleObjectInfo::Free(record);
}

// A payload of another platform is kept and makes no effect.
TEST_F(EffectBinaryOnDevice, OtherPlatformsMakeNoEffect) {
    Create(CapsProfileKind::eShaderModel3);
    C3EffectBinary stored;
    FillSampleBinary(stored);
    stored.GetPayloads().GetHead()->mPlatform = 7;
    C3EffectBinary read;
    ASSERT_TRUE(ReadEffectBinary(WriteEffectBinary(stored), read));
    EXPECT_EQ(read.GetPayloads().GetCount(), 2);
    EXPECT_EQ(read.GetEffectCount(), 1);
    EXPECT_EQ(read.GetEffect(0), nullptr);
}

// A payload of another platform is kept as stored, whatever registers and samplers it names: this device
// never makes its effect, so its limits are not this device's, and the file's own payloads still draw.
TEST_F(EffectBinaryOnDevice, OtherPlatformsKeepTheirOwnLimits) {
    Create(CapsProfileKind::eShaderModel3);
    C3EffectBinary stored;
    FillSampleBinary(stored);
    auto& other = *dynamic_cast<C3EffectBinaryDataCg*>(stored.GetPayloads().GetHead());
    other.mPlatform = 7;
    other.mPasses[0].mVertexParameters[0].mLocation = 600;  // past the 512 registers here
    other.mPasses[1].mFragmentParameters[0].mLocation = 20; // past the 16 samplers here
    const std::vector<uint8_t> bytes = WriteEffectBinary(stored);
    C3EffectBinary read;
    const ConsoleErrorCount lines;
    ASSERT_TRUE(ReadEffectBinary(bytes, read));
    EXPECT_EQ(lines.Errors(), 0);
    EXPECT_EQ(read.GetPayloads().GetCount(), 2);
    EXPECT_EQ(PayloadAt(read, 0).mPasses[0].mVertexParameters[0].mLocation, 600);
    EXPECT_EQ(read.GetEffect(0), nullptr);
    EXPECT_NE(read.GetEffect(0x10), nullptr);
}

} // namespace
} // namespace cvtest
