// The effect builder: a description with its sources becomes a binary the engine's reader takes back
// with the same payloads byte for byte; descriptions it cannot build are refused with their line; the
// command line writes only under the binary's own name, and a list builds each of its lines.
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

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

// The shader texts by the name a description uses, served from memory through ReadSource and
// written to disk by WriteEffectSources. Their registers must agree with the parameter lines of
// kDescription: m4x4 reads its matrix from c4 onwards (vertex_param 4), texld samples s0
// (pixel_param 0) and mul reads c2 (pixel_param 2).
const std::map<std::string, std::string> kSources = {
    {"quad.vsh", "vs_2_0\ndcl_position v0\ndcl_texcoord v1\nm4x4 oPos, v0, c4\nmov oT0.xy, v1\n"},
    {"tint.psh", "ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmul oC0, r0, c2\n"},
};

// The checks on the built binary are tied to these lines, so a changed value here needs the
// matching expectation changed. The two variants differ on purpose: the first sets states,
// parameters and a sampler, the second gives only a vertex shader and so shows what a pass holds
// when nothing else is said.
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

// The callback BuildEffectBinary fetches shader sources through. An unknown name returns false and
// leaves the text untouched, which is how the "cannot read" refusal is provoked without a disk.
bool ReadSource(const std::string& name, std::string& text) {
    const auto hit = kSources.find(name);
    if (hit == kSources.end())
        return false;
    text = hit->second;
    return true;
}

// The reference points into the binary's own payload list, so it lasts no longer than the binary.
// Callers check the payload count first, because the head is dereferenced here.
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
    // Reading goes through the class's meta description rather than through any code of the
    // builder, so a layout the two sides disagree on shows up here.
    ASSERT_TRUE(PerformMetaSerialize(s, &read, GetMetaClassDescription<C3EffectBinary>()));
    EXPECT_EQ(read.mEffectType, eEffect_FX_Color);
    EXPECT_EQ(read.mEffectTechnique, 1);
    // An assertion that stops the test, since the code below dereferences both the head of the
    // list and its successor.
    ASSERT_EQ(read.GetPayloads().GetCount(), 2);
    const C3EffectBinaryDataCg& p = FirstPayload(read);
    ASSERT_EQ(p.mPasses.GetSize(), 1);
    const C3EffectBinaryDataCg::Pass& pass = p.mPasses[0];
    // Shader bytecode opens with a version token: the high half is 0xFFFE for a vertex shader and
    // 0xFFFF for a pixel shader, the low half 0x0200 is model 2.0. This also shows that the two
    // programs were not swapped.
    EXPECT_EQ(LoadLE32(pass.mVertexProgram.GetData()), 0xFFFE0200u);
    EXPECT_EQ(LoadLE32(pass.mFragmentProgram.GetData()), 0xFFFF0200u);
    EXPECT_EQ(pass.mVertexDecl.mStreamFlags, 0x3u);
    EXPECT_EQ(pass.mNeededInterface, 0x81u);
    // The mask marks which fields the pass sets, the block holds their values. "state CullMode 0"
    // therefore gives a zero value but a mask field of all ones, here 3, while DepthTest, which no
    // line names, stays 0 in the mask.
    EXPECT_EQ(C3RenderStateBlock::GetField(pass.mStateMask, eRS_CullMode), 3u);
    EXPECT_EQ(C3RenderStateBlock::GetField(pass.mStateMask, eRS_DepthTest), 0u);
    EXPECT_EQ(C3RenderStateBlock::GetField(pass.mStateBlock, eRS_DepthWrite), 0u);
    // One entry for each pixel_param line in the order given, so index 1 is sLight0Color with its
    // register 2.
    ASSERT_EQ(pass.mFragmentParameters.GetSize(), 2);
    EXPECT_EQ(pass.mFragmentParameters[1].mLocation, 2);
    EXPECT_TRUE(pass.mParameters.Contains(eParam_sWorldViewProjectionMatrix));
    ASSERT_EQ(p.mSamplerState.GetSize(), 1);
    // AddressU is set to 0, a value that alone could not be told from an unset field, so the mask
    // is what proves the line took effect. Equality also rules out other fields being marked.
    EXPECT_EQ(p.mSamplerState[0].mStateMask, C3SamplerStateBlock::FieldMask(eSS_AddressU));
    // Writing the read-back binary again catches a member lost or altered on the way that no check
    // above names.
    EXPECT_EQ(WriteEffectBinaryBytes(read), bytes);

    // The second variant's pass gives no "state" line: it imposes nothing on a draw's own states (an
    // alpha-blended text keeps its source factor), instead of the default block's bits.
    const C3EffectBinaryDataCg& second = *dynamic_cast<const C3EffectBinaryDataCg*>(
        LinkedList<C3EffectBinaryData>::GetNext(read.GetPayloads().GetHead()));
    ASSERT_EQ(second.mPasses.GetSize(), 1);
    EXPECT_EQ(second.mPasses[0].mStateMask, C3RenderStateBlock{});
    C3RenderStateBlock blended = C3RenderStateBlock::GetDefault();
    C3RenderStateBlock::SetPreset(blended, eRSPreset_AlphaBlend);
    // Merge takes a field from the second block where the mask has its bits and keeps the first
    // block's field elsewhere, so an empty mask must let both blend factors through.
    const C3RenderStateBlock merged =
        C3RenderStateBlock::Merge(blended, second.mPasses[0].mStateBlock, second.mPasses[0].mStateMask);
    EXPECT_EQ(C3RenderStateBlock::GetField(merged, eRS_SourceFactor), uint32_t(eBlend_SrcAlpha));
    EXPECT_EQ(C3RenderStateBlock::GetField(merged, eRS_DestFactor), uint32_t(eBlend_InvSrcAlpha));
}

// Each fault names its line.
TEST(EffectBuilder, Refusals) {
    // Lines count from 1, and a missing type belongs to no line, so its message has no number.
    // Sampler 16 is the first past the range 0 to 15. Register 510 is itself below 512, but a
    // matrix takes several registers and runs past the end. The sampler_state case fails for its
    // parameter, which is no texture, and not for the absent pass.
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
        // A fresh binary and error for each case, so nothing left by one refusal can satisfy the
        // next.
        C3EffectBinary binary;
        std::string error;
        EXPECT_FALSE(BuildEffectBinary(c.mpDescription, ReadSource, binary, error)) << c.mpDescription;
        EXPECT_EQ(error, c.mpError);
    }
}

// The tinted quad's description "fx.fxd" and its shaders in the folder.
void WriteEffectSources(const cvtest::TempDir& dir) {
    // The names carry no folder, so the shaders land right beside the description, where the tool
    // looks for them.
    for (const auto& [name, text] : kSources)
        dir.WriteFile(name, text);
    dir.WriteFile("fx.fxd", kDescription);
}

// The command line: sources only beside the description, the output only under the binary's name.
TEST(EffectBuilder, CommandLine) {
    cvtest::TempDir dir;
    const std::string folder = dir.Path() + "/";
    WriteEffectSources(dir);
    std::string error;
    // The binary's name is FX_Color_QLo.c3fxb, so this lower-case output shows that the comparison
    // ignores case. The read below uses the same spelling, with a limit of 1 MiB.
    EXPECT_EQ(RunEffectTool({folder + "fx.fxd", folder + "fx_color_qlo.c3fxb"}, error), 0) << error;
    std::string written;
    EXPECT_EQ(platform::ReadWholeFile(folder + "fx_color_qlo.c3fxb", 1 << 20, written),
              platform::ReadWholeFileResult::eRead);
    // Exit code 1 means a build that was refused, 2 a command line that does not have the right
    // form.
    EXPECT_EQ(RunEffectTool({folder + "fx.fxd", folder + "Other.c3fxb"}, error), 1);
    EXPECT_EQ(RunEffectTool({folder + "fx.fxd"}, error), 2);
    ASSERT_TRUE(platform::ReplaceWholeFile(folder + "escape.fxd",
                                           "type FX_Null\nvariant 0\npass\nvertex ../quad.vsh\n"));
    EXPECT_EQ(RunEffectTool({folder + "escape.fxd", folder + "FX_Null_QHi.c3fxb"}, error), 1);
}

// A list of descriptions and outputs: each line builds what the command line builds, a binary already
// holding its bytes keeps its time, and the first failing line stops the list, named by its number.
TEST(EffectBuilder, BatchList) {
    cvtest::TempDir dir;
    const std::string folder = dir.Path() + "/";
    WriteEffectSources(dir);
    std::string error;
    // Two folders, because the file name is fixed by the effect and both outputs must carry it.
    std::filesystem::create_directories(folder + "alone");
    std::filesystem::create_directories(folder + "batch");
    ASSERT_EQ(RunEffectTool({folder + "fx.fxd", folder + "alone/FX_Color_QLo.c3fxb"}, error), 0) << error;

    // Paths are quoted here and bare in the later list, so both forms are covered. The later
    // writes to list.txt replace this file, and the path kept in "list" stays good for them.
    const std::string list = dir.WriteFile("list.txt", "# the tinted quad\n\"" + folder + "fx.fxd\" \"" +
                                                           folder + "batch/FX_Color_QLo.c3fxb\"\n");
    ASSERT_EQ(RunEffectTool({"--batch", list}, error), 0) << error;
    const std::string built = dir.ReadFile("batch/FX_Color_QLo.c3fxb");
    EXPECT_FALSE(built.empty());
    EXPECT_EQ(built, dir.ReadFile("alone/FX_Color_QLo.c3fxb"));

    // About ten years back, so a rewrite cannot be mistaken for the old time however coarse the
    // file system's clock is.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 10);
    std::filesystem::last_write_time(folder + "batch/FX_Color_QLo.c3fxb", old);
    ASSERT_EQ(RunEffectTool({"--batch", list}, error), 0) << error;
    EXPECT_EQ(std::filesystem::last_write_time(folder + "batch/FX_Color_QLo.c3fxb"), old);
    // Unlike the list, a single build writes its output even when the bytes are the same, so the
    // time moves.
    ASSERT_EQ(RunEffectTool({folder + "fx.fxd", folder + "batch/FX_Color_QLo.c3fxb"}, error), 0) << error;
    EXPECT_NE(std::filesystem::last_write_time(folder + "batch/FX_Color_QLo.c3fxb"), old);

    dir.WriteFile("list.txt", folder + "fx.fxd " + folder + "batch/FX_Color_QLo.c3fxb\n\n" + folder +
                                  "fx.fxd " + folder + "batch/Other.c3fxb\n" + folder + "fx.fxd " + folder +
                                  "batch/Last.c3fxb\n");
    error.clear();
    EXPECT_EQ(RunEffectTool({"--batch", list}, error), 1);
    EXPECT_EQ(error, list + ":3: " + folder +
                         "batch/Other.c3fxb: the engine looks for this effect as FX_Color_QLo.c3fxb\n");
    // A list line cannot itself start a list: it is answered with the usage text, and its exit
    // code 2 becomes that of the whole run.
    dir.WriteFile("list.txt", "--batch " + list + "\n");
    EXPECT_EQ(RunEffectTool({"--batch", list}, error), 2);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the rest of the usage text free to change.
    EXPECT_EQ(error.rfind(list + ":1: usage: cvfx", 0), 0u) << error;
    // A list that cannot be found is a failure with code 1, not a usage error. The exact match
    // also shows that the message of the previous run is replaced, not added to.
    EXPECT_EQ(RunEffectTool({"--batch", folder + "none.txt"}, error), 1);
    EXPECT_EQ(error, "no such file: " + folder + "none.txt\n");
}

} // namespace
