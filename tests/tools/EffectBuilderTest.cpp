// The effect builder: a description with its sources becomes a binary the engine's reader takes back
// with the same payloads byte for byte; descriptions it cannot build are refused with their line; the
// command line writes only under the binary's own name.
#include "tools/EffectBuilder.h"

#include "foundation/ByteOrder.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "platform/WholeFile.h"
#include "render/RenderMetaTypes.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3EffectBinaryData.h"
#include "render/effects/EffectTypeTable.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

const std::map<std::string, std::string> kSources = {
    {"quad.vsh", "vs_2_0\ndcl_position v0\ndcl_texcoord v1\nm4x4 oPos, v0, c4\nmov oT0.xy, v1\n"},
    {"tint.psh", "ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmul oC0, r0, c2\n"},
};

const char* const kDescription = R"(// A tinted quad in two variants.
type FX_Color
quality 1
variant 0
pass
  streams 0x3
  groups 0x81
  state CullMode 0
  state DepthWrite 0
  vertex quad.vsh
  vertex_param sWorldViewProjectionMatrix 4
  pixel tint.psh
  pixel_param sRenderTargetMap 0
  pixel_param sLight0Color 2
sampler_state sRenderTargetMap AddressU 0
variant 0x800
pass
  vertex quad.vsh
)";

bool ReadSource(const std::string& name, std::string& text) {
    const auto hit = kSources.find(name);
    if (hit == kSources.end())
        return false;
    text = hit->second;
    return true;
}

const C3EffectBinaryDataCg& FirstPayload(const C3EffectBinary& b) {
    return *dynamic_cast<const C3EffectBinaryDataCg*>(b.GetPayloads().GetHead());
}

// Built, written and read back by the engine: the same members, the same bytes again.
TEST(EffectBuilder, BuildsWhatTheEngineReads) {
    C3EffectBinary built;
    std::string error;
    ASSERT_TRUE(BuildEffectBinary(kDescription, ReadSource, built, error)) << error;
    EXPECT_EQ(EffectBinaryFileName(built), "FX_Color_QLo.c3fxb");
    const std::vector<uint8_t> bytes = WriteEffectBinaryBytes(built);
    ASSERT_FALSE(bytes.empty());

    C3EffectBinary read;
    MetaStream s;
    ASSERT_TRUE(s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("fx.c3fxb", bytes),
                                MetaStream::eMetaStream_Read));
    ASSERT_TRUE(PerformMetaSerialize(s, &read, GetMetaClassDescription<C3EffectBinary>()));
    EXPECT_EQ(read.mEffectType, eEffect_FX_Color);
    EXPECT_EQ(read.mEffectTechnique, 1);
    ASSERT_EQ(read.GetPayloads().GetCount(), 2);
    const C3EffectBinaryDataCg& p = FirstPayload(read);
    ASSERT_EQ(p.mPasses.GetSize(), 1);
    const C3EffectBinaryDataCg::Pass& pass = p.mPasses[0];
    EXPECT_EQ(LoadLE32(pass.mVertexProgram.GetData()), 0xFFFE0200u);
    EXPECT_EQ(LoadLE32(pass.mFragmentProgram.GetData()), 0xFFFF0200u);
    EXPECT_EQ(pass.mVertexDecl.mStreamFlags, 0x3u);
    EXPECT_EQ(pass.mNeededInterface, 0x81u);
    EXPECT_EQ(C3RenderStateBlock::GetField(pass.mStateMask, eRS_CullMode), 3u);
    EXPECT_EQ(C3RenderStateBlock::GetField(pass.mStateMask, eRS_DepthTest), 0u);
    EXPECT_EQ(C3RenderStateBlock::GetField(pass.mStateBlock, eRS_DepthWrite), 0u);
    ASSERT_EQ(pass.mFragmentParameters.GetSize(), 2);
    EXPECT_EQ(pass.mFragmentParameters[1].mLocation, 2);
    EXPECT_TRUE(pass.mParameters.Contains(eParam_sWorldViewProjectionMatrix));
    ASSERT_EQ(p.mSamplerState.GetSize(), 1);
    EXPECT_EQ(p.mSamplerState[0].mStateMask, C3SamplerStateBlock::FieldMask(eSS_AddressU));
    EXPECT_EQ(WriteEffectBinaryBytes(read), bytes);

    // The second variant's pass gives no "state" line: it imposes nothing on a draw's own states (an
    // alpha-blended text keeps its source factor), instead of the default block's bits.
    const C3EffectBinaryDataCg& second = *dynamic_cast<const C3EffectBinaryDataCg*>(
        LinkedList<C3EffectBinaryData>::GetNext(read.GetPayloads().GetHead()));
    ASSERT_EQ(second.mPasses.GetSize(), 1);
    EXPECT_EQ(second.mPasses[0].mStateMask, C3RenderStateBlock{});
    C3RenderStateBlock blended = C3RenderStateBlock::GetDefault();
    C3RenderStateBlock::SetPreset(blended, eRSPreset_AlphaBlend);
    const C3RenderStateBlock merged =
        C3RenderStateBlock::Merge(blended, second.mPasses[0].mStateBlock, second.mPasses[0].mStateMask);
    EXPECT_EQ(C3RenderStateBlock::GetField(merged, eRS_SourceFactor), uint32_t(eBlend_SrcAlpha));
    EXPECT_EQ(C3RenderStateBlock::GetField(merged, eRS_DestFactor), uint32_t(eBlend_InvSrcAlpha));
}

// Each fault names its line.
TEST(EffectBuilder, Refusals) {
    const struct {
        const char* mpDescription;
        const char* mpError;
    } cases[] = {
        {"variant 0\n", "the description names no effect type"},
        {"type Nothing\n", "line 1: unknown effect type"},
        {"type FX_Null\npass\n", "line 2: \"pass\" before the first variant"},
        {"type FX_Null\nvariant 0\nstreams 1\n", "line 3: \"streams\" outside a pass"},
        {"type FX_Null\nvariant 0\npass\nvertex missing.vsh\n", "line 4: cannot read \"missing.vsh\""},
        {"type FX_Null\nvariant 0\npass\nvertex tint.psh\n", "line 4: tint.psh is a pixel shader"},
        {"type FX_Null\nvariant 0\npass\npixel_param sDiffuseMap 16\n",
         "line 4: a texture parameter outside the 16 samplers"},
        {"type FX_Null\nvariant 0\npass\nvertex_param sWorldMatrix 510\n",
         "line 4: a parameter outside the 512 constant registers"},
        {"type FX_Null\nvariant 0\npass\nstate Shininess 1\n",
         "line 4: \"state\" takes a render-state field and a value"},
        {"type FX_Null\nvariant 0\nsampler_state sWorldMatrix AddressU 0\n",
         "line 3: \"sampler_state\" takes a texture parameter, a sampler-state field and a value"},
    };
    for (const auto& c : cases) {
        C3EffectBinary binary;
        std::string error;
        EXPECT_FALSE(BuildEffectBinary(c.mpDescription, ReadSource, binary, error)) << c.mpDescription;
        EXPECT_EQ(error, c.mpError);
    }
}

// The command line: sources only beside the description, the output only under the binary's name.
TEST(EffectBuilder, CommandLine) {
    cvtest::TempDir dir;
    const std::string folder = dir.Path() + "/";
    for (const auto& [name, text] : kSources)
        ASSERT_TRUE(platform::ReplaceWholeFile(folder + name, text));
    ASSERT_TRUE(platform::ReplaceWholeFile(folder + "fx.fxd", kDescription));
    std::string error;
    EXPECT_EQ(RunEffectTool({folder + "fx.fxd", folder + "fx_color_qlo.c3fxb"}, error), 0) << error;
    std::string written;
    EXPECT_EQ(platform::ReadWholeFile(folder + "fx_color_qlo.c3fxb", 1 << 20, written),
              platform::ReadWholeFileResult::eRead);
    EXPECT_EQ(RunEffectTool({folder + "fx.fxd", folder + "Other.c3fxb"}, error), 1);
    EXPECT_EQ(RunEffectTool({folder + "fx.fxd"}, error), 2);
    ASSERT_TRUE(platform::ReplaceWholeFile(folder + "escape.fxd",
                                           "type FX_Null\nvariant 0\npass\nvertex ../quad.vsh\n"));
    EXPECT_EQ(RunEffectTool({folder + "escape.fxd", folder + "FX_Null_QHi.c3fxb"}, error), 1);
}

} // namespace
