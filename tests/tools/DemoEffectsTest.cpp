// The demo's effects from their texts to the device: each description built by the effect builder reads
// back with the same payloads byte for byte, loads through the effect manager and the object cache on the
// recording device, and its variant lookup, pass begin and end, sampler binding and draws make exactly
// the device calls the runtime promises; a build above the device's shader model draws nothing.
#include "tools/EffectBuilder.h"
#include "tools/ShaderAssembler.h"

#include "app/window/GameWindow_Native.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "foundation/ByteOrder.h"
#include "foundation/Console.h"
#include "foundation/Matrix4.h"
#include "object/Handle.h"
#include "object/MetaClassDescription.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "platform/FileSystem.h"
#include "platform/WholeFile.h"
#include "platform/graphics/GraphicsStates.h"
#include "platform/graphics/recording/CapsProfile.h"
#include "render/C3IndexBuffer.h"
#include "render/C3Texture.h"
#include "render/C3VertexArray.h"
#include "render/C3VertexBuffer.h"
#include "render/C3VertexFormat.h"
#include "render/DrawItem.h"
#include "render/RenderDevice.h"
#include "render/RenderDeviceHooks.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3EffectBinaryData.h"
#include "render/effects/C3EffectManager.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/EffectFlags.h"
#include "render/effects/EffectTypeTable.h"
#include "tests/render/DemoMeshBlocks.h"
#include "tests/render/EffectBinaryBytes.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace cvtest {
namespace {

constexpr const char* kDescriptionExtension = ".fxd";
// Large enough for any of our effect texts and shader sources.
constexpr size_t kMaxSourceBytes = 1 << 20;

std::string DemoEffectsFolder() {
    return TestPath(CV_DEMO_EFFECTS);
}

// Sources beside the descriptions, as cvfx reads them.
bool ReadDemoSource(const std::string& name, std::string& text) {
    return ReadWholeFile(DemoEffectsFolder() + "/" + name, kMaxSourceBytes, text) ==
           ReadWholeFileResult::eRead;
}

// The stem of every description in the demo's effects folder ("Mesh_QHi").
std::vector<std::string> DemoEffectNames() {
    std::vector<FolderEntry> entries;
    EXPECT_TRUE(ListFolder(DemoEffectsFolder(), entries));
    std::vector<std::string> names;
    const std::string ext = kDescriptionExtension;
    for (const FolderEntry& e : entries)
        if (!e.mbFolder && e.mName.size() > ext.size() && e.mName.ends_with(ext))
            names.push_back(e.mName.substr(0, e.mName.size() - ext.size()));
    return names;
}

// One payload through the engine's meta stream writer.
std::vector<uint8_t> PayloadBytes(C3EffectBinaryData& payload) {
    std::vector<uint8_t> bytes;
    MetaStream s;
    EXPECT_TRUE(s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("payload", &bytes),
                                MetaStream::eMetaStream_Write));
    PerformMetaSerialize(s, payload.GetSerializeObject(), payload.GetMetaClassDescription());
    EXPECT_TRUE(s.Close());
    return bytes;
}

std::vector<const C3EffectBinaryDataCg*> Payloads(const C3EffectBinary& b) {
    std::vector<const C3EffectBinaryDataCg*> out;
    for (C3EffectBinaryData* p = b.GetPayloads().GetHead(); p; p = LinkedList<C3EffectBinaryData>::GetNext(p))
        out.push_back(dynamic_cast<const C3EffectBinaryDataCg*>(p));
    return out;
}

std::string BufferBytes(const BinaryBuffer& b) {
    return std::string(reinterpret_cast<const char*>(b.GetData()), size_t(std::max(b.GetSize(), 0)));
}

class DemoEffects : public RenderDeviceTest {
protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        RegisterEffectBinaryTypes();
        C3HlslEffect_D3D::ResetDeviceCaches();
        ResetParameterGroupCache();
    }
    void TearDown() override {
        for (int32_t g = 0; g < kParameterGroupCount; ++g)
            SetParameterGroupHandler(g, nullptr);
        ResetParameterGroupCache();
        // The binaries and their effects leave with the manager, before the device goes.
        if (gRenderDeviceHooks.ShutdownEffectManager)
            gRenderDeviceHooks.ShutdownEffectManager();
        if (mpFileSys)
            mpFileSys->Shutdown();
        mpFileSys.reset();
        mpFolder.reset();
        RenderDeviceTest::TearDown();
    }

    // Builds a description (the demo's sources beside it by default) into a binary.
    static void Build(const std::string& text, C3EffectBinary& binary,
                      const EffectSourceReader& reader = ReadDemoSource) {
        std::string error;
        ASSERT_TRUE(BuildEffectBinary(text, reader, binary, error)) << error;
    }
    static std::string DemoDescription(const std::string& name) {
        std::string text;
        EXPECT_TRUE(ReadDemoSource(name + kDescriptionExtension, text)) << name;
        return text;
    }

    // A device of the profile with the effect manager over a mounted folder of built binaries.
    void StartDevice(CapsProfileKind kind) {
        CreateWindowedDevice(kind);
        C3HlslEffect_D3D::ResetDeviceCaches();
        mpFileSys = std::make_unique<FileSysBase>(FileSysBase::WorkerMode::Manual);
        mpFolder = std::make_unique<DirectoryWin32>(String(mTemp.Path()), false);
        mpFileSys->AddDirectory(mpFolder.get(), false);
        InstallEffectManagerHooks();
        ASSERT_TRUE(gRenderDeviceHooks.CreateEffectManager());
    }
    // The binary's bytes under its own name in the mounted folder.
    void Store(C3EffectBinary& binary) {
        const std::vector<uint8_t> bytes = WriteEffectBinaryBytes(binary);
        ASSERT_FALSE(bytes.empty());
        mTemp.WriteFile(EffectBinaryFileName(binary), std::string(bytes.begin(), bytes.end()));
    }
    // The binary the manager finds for the stored one's type, features and quality.
    static Handle<C3EffectBinary> Find(const C3EffectBinary& stored) {
        return gRenderDeviceHooks.GetEffect(stored.mEffectType, stored.mEffectFeatures,
                                            stored.mEffectTechnique);
    }

    std::vector<std::string> Names(size_t from = 0) { return CallNames(Backend().GetLog(), from); }
    std::vector<CallRecord> Calls(GraphicsCall call) { return Backend().GetLog().Filter(call); }
    void ClearLog() { Backend().GetLog().Clear(); }

    TempDir mTemp;
    std::unique_ptr<FileSysBase> mpFileSys;
    std::unique_ptr<DirectoryWin32> mpFolder;
};

// Every demo description builds under the name the engine looks it up by, its programs are the
// assembler's output for its sources, and the engine's reader gives back the same payloads byte for byte.
TEST_F(DemoEffects, BuildAndReadBackByteForByte) {
    const std::vector<std::string> names = DemoEffectNames();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        C3EffectBinary built;
        Build(DemoDescription(name), built);
        EXPECT_EQ(EffectBinaryFileName(built), name + ".c3fxb") << "the demo's build names its output so";
        const std::vector<uint8_t> bytes = WriteEffectBinaryBytes(built);
        ASSERT_FALSE(bytes.empty());

        C3EffectBinary read;
        ASSERT_TRUE(ReadEffectBinary(bytes, read));
        EXPECT_EQ(read.mStateCrc, EffectTypeTable::GetStateHash());
        EXPECT_EQ(read.mVersion, C3EffectBinary::kVersion);
        EXPECT_EQ(read.mEffectType, built.mEffectType);
        EXPECT_EQ(read.mEffectFeatures, built.mEffectFeatures);
        EXPECT_EQ(read.mEffectTechnique, built.mEffectTechnique);
        const std::vector<const C3EffectBinaryDataCg*> before = Payloads(built);
        const std::vector<const C3EffectBinaryDataCg*> after = Payloads(read);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            ASSERT_NE(after[i], nullptr);
            EXPECT_NE(dynamic_cast<const C3EffectBinaryDataHlsl_D3D*>(after[i]), nullptr);
            EXPECT_EQ(after[i]->mPlatform, C3EffectBinary::kPlatform);
            EXPECT_EQ(PayloadBytes(const_cast<C3EffectBinaryDataCg&>(*after[i])),
                      PayloadBytes(const_cast<C3EffectBinaryDataCg&>(*before[i])));
            for (const C3EffectBinaryDataCg::Pass& pass : after[i]->mPasses) {
                ASSERT_GE(pass.mVertexProgram.GetSize(), 4);
                EXPECT_EQ(LoadLE32(pass.mVertexProgram.GetData()) & 0xFFFF0000u, 0xFFFE0000u);
                if (pass.mFragmentProgram.GetSize() > 0) {
                    EXPECT_EQ(LoadLE32(pass.mFragmentProgram.GetData()) & 0xFFFF0000u, 0xFFFF0000u);
                }
            }
        }
        EXPECT_EQ(WriteEffectBinaryBytes(read), bytes) << "written again, the same file";
    }
}

// Through the manager on the least device the engine runs on: every demo effect is made for its variant,
// its shaders are created from exactly the assembled programs, and variant words that normalise to the
// compiled one share its effect while others find none.
TEST_F(DemoEffects, ManagerMakesEachVariantOnce) {
    StartDevice(CapsProfileKind::eShaderModel2Minimum);
    std::vector<std::unique_ptr<C3EffectBinary>> stored;
    for (const std::string& name : DemoEffectNames()) {
        stored.push_back(std::make_unique<C3EffectBinary>());
        Build(DemoDescription(name), *stored.back());
        Store(*stored.back());
    }
    // Asked for by the draws: the high-quality variant bits without their partner, fog, alpha test.
    const uint32_t kRequests[] = {0, eEffectVariant_VNSH, eEffectVariant_VNSL, eEffectVariant_FOG,
                                  eEffectVariant_ATST | eEffectVariant_VNSH};
    for (const std::unique_ptr<C3EffectBinary>& s : stored) {
        SCOPED_TRACE(EffectBinaryFileName(*s));
        ClearLog();
        const Handle<C3EffectBinary> handle = Find(*s);
        C3EffectBinary* const binary = handle.GetObject();
        ASSERT_NE(binary, nullptr);
        const std::vector<const C3EffectBinaryDataCg*> payloads = Payloads(*s);
        ASSERT_FALSE(payloads.empty());
        ASSERT_EQ(binary->GetPayloads().GetCount(), int32_t(payloads.size()));
        // Reading made the effect of each payload: its programs, as built, reached the device.
        EXPECT_EQ(binary->GetEffectCount(), int32_t(payloads.size()));
        const C3EffectBinaryDataCg& payload = *payloads[0];
        std::vector<std::string> programs;
        for (const C3EffectBinaryDataCg* p : payloads)
            for (const C3EffectBinaryDataCg::Pass& pass : p->mPasses) {
                programs.push_back(BufferBytes(pass.mVertexProgram));
                programs.push_back(BufferBytes(pass.mFragmentProgram));
            }
        std::vector<std::string> created;
        for (const CallRecord& r : Backend().GetLog().GetRecords())
            if (r.mCall == GraphicsCall::CreateVertexShader || r.mCall == GraphicsCall::CreatePixelShader) {
                EXPECT_EQ(r.mResult, D3D_OK);
                created.push_back(r.mArgs[0].mBytes);
            }
        EXPECT_EQ(created, programs);
        int32_t bytes = 0;
        for (const std::string& p : programs)
            bytes += int32_t(p.size());
        EXPECT_EQ(binary->GetGraphicsMemory(), uint32_t(bytes));

        auto* const effect = static_cast<C3HlslEffect_D3D*>(binary->GetEffect(payload.mVariance));
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->GetPassCount(), payload.mPasses.GetSize());
        // Each described variant's own effect.
        std::map<uint32_t, C3Effect*> described;
        for (const C3EffectBinaryDataCg* p : payloads)
            described[p->mVariance] = binary->GetEffect(p->mVariance);
        ClearLog();
        for (const uint32_t request : kRequests) {
            uint32_t features = s->mEffectFeatures;
            uint32_t variant = request;
            NormalizeEffectFlags(s->mEffectType, s->mEffectTechnique, features, variant);
            const auto found = described.find(variant);
            EXPECT_EQ(binary->GetEffect(request), found != described.end() ? found->second : nullptr)
                << "variant " << request;
        }
        EXPECT_EQ(binary->GetEffectCount(), int32_t(payloads.size())) << "no request made another effect";
        EXPECT_EQ(Backend().GetLog().GetSize(), 0u) << "lookups create no shaders";
        EXPECT_EQ(Find(*s).GetObject(), binary) << "the manager's second answer is the same binary";
    }
}

// A description whose programs need shader model 3 on a shader-model-2 device: the vertex shader it could
// make is released again, the pixel shader is never asked for, the effect has no passes, a "Render" line
// names the refusal, and passes and draws reach nothing. The demo's own mesh effect runs on that device.
TEST_F(DemoEffects, ShaderModelAboveTheDeviceIsRefused) {
    StartDevice(CapsProfileKind::eShaderModel2Minimum);
    const std::map<std::string, std::string> sources = {
        {"Mesh3.vsh", "vs_2_0\ndcl_position v0\nm4x4 oPos, v0, c0\n"},
        {"Mesh3.psh", "ps_3_0\ndef c0, 0, 0, 0, 1\nmov oC0, c0\n"},
    };
    const auto reader = [&](const std::string& name, std::string& text) {
        const auto hit = sources.find(name);
        return hit != sources.end() ? (text = hit->second, true) : ReadDemoSource(name, text);
    };
    C3EffectBinary model3;
    Build("type Mesh\nfeatures 0x4\nvariant 0\npass\n  streams 0x1\n  groups 0x1\n  vertex Mesh3.vsh\n"
          "  vertex_param sWorldViewProjectionMatrix 0\n  pixel Mesh3.psh\n",
          model3, reader);
    Store(model3);
    C3EffectBinary mesh;
    Build(DemoDescription("Mesh_QHi"), mesh);
    Store(mesh);

    ClearLog();
    ConsoleBase::Get().Clear();
    const Handle<C3EffectBinary> handle = Find(model3);
    ASSERT_NE(handle.GetObject(), nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"CreateVertexShader", "Release"}));
    auto* const effect = static_cast<C3HlslEffect_D3D*>(handle.GetObject()->GetEffect(0));
    ASSERT_NE(effect, nullptr) << "the effect exists and draws nothing";
    EXPECT_EQ(effect->GetPassCount(), 0);
    bool reported = false;
    for (uint32_t i = 0; i < ConsoleBase::Get().GetLineCount(); ++i) {
        const ConsoleLineRecord line = ConsoleBase::Get().GetLine(i);
        reported |= line.mChannel == "Render" && line.mText.find("cannot be made") != std::string::npos;
    }
    EXPECT_TRUE(reported);
    EXPECT_EQ(handle.GetObject()->GetEffect(0), effect) << "refused once, not again per request";

    ClearLog();
    effect->BeginPass(0);
    DrawItem item;
    item.mPrimitives.PushBack({D3DPT_TRIANGLELIST, 0, 1});
    effect->Draw(item);
    EXPECT_EQ(Backend().GetLog().GetSize(), 0u);

    const Handle<C3EffectBinary> meshHandle = Find(mesh);
    ASSERT_NE(meshHandle.GetObject(), nullptr);
    auto* const meshEffect = static_cast<C3HlslEffect_D3D*>(meshHandle.GetObject()->GetEffect(0));
    ASSERT_NE(meshEffect, nullptr);
    EXPECT_EQ(meshEffect->GetPassCount(), 1);
}

// The mesh effect drawing two items through its pass on a shader-model-3 device: the first draw uploads
// each group's registers once, binds the diffuse map with the effect's filtering, the declaration, both
// streams and the indices; the second, with the same blocks and array, only draws; the pass end unbinds
// what the pass bound.
TEST_F(DemoEffects, MeshPassDrawsWithCaches) {
    StartDevice(CapsProfileKind::eShaderModel3);
    C3EffectBinary stored;
    Build(DemoDescription("Mesh_QHi"), stored);
    Store(stored);
    const Handle<C3EffectBinary> handle = Find(stored);
    ASSERT_NE(handle.GetObject(), nullptr);
    auto* const effect = static_cast<C3HlslEffect_D3D*>(handle.GetObject()->GetEffect(0));
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->GetPassCount(), 1);

    C3VertexBuffer positions;
    ASSERT_TRUE(positions.Create(4, 12, eVertexStream_Position, eVertexUsage_Static));
    positions.SetComponent(eVertexSlot_Position, 0, 3, eVTypeFloat);
    C3VertexBuffer uvs;
    ASSERT_TRUE(uvs.Create(4, 8, eVertexStream_TexCoord, eVertexUsage_Static));
    uvs.SetComponent(eVertexSlot_TexCoord0, 0, 2, eVTypeFloat);
    C3IndexBuffer indices;
    ASSERT_TRUE(indices.Create(6, C3IndexBuffer::kFormatIndex16, 0));
    C3VertexArray array;
    array.SetVertexBuffer(&positions);
    array.SetVertexBuffer(&uvs);
    array.SetIndexBuffer(&indices);
    C3Texture diffuse;
    TextureCreateParams params;
    params.mFormat = eSurface_ARGB8;
    params.mWidth = params.mHeight = 4;
    params.mNumMips = 1;
    ASSERT_TRUE(diffuse.CreateTexture(params));
    // The texture asks for clamping and no filtering; the effect imposes filtering.
    C3SamplerStateBlock::SetField(diffuse.mSamplerState, eSS_AddressU, eAddress_Clamp);
    C3SamplerStateBlock::SetField(diffuse.mSamplerState, eSS_Filtered, 0);

    SetParameterGroupHandler(eParamGroup_View, &ApplyDemoView);
    SetParameterGroupHandler(eParamGroup_Textures, &ApplyDemoTextures);
    SetParameterGroupHandler(eParamGroup_Lights, &ApplyDemoLights);
    DemoViewBlock view;
    DemoTextureBlock textures{&diffuse};
    DemoLightBlock light{{0.5f, 0.25f, 1.0f, 1.0f}};
    DrawItem item;
    item.mpVertexArray = &array;
    item.mMinIndex = 0;
    item.mMaxIndex = 3;
    item.mPrimitives.PushBack({D3DPT_TRIANGLELIST, 0, 2});
    item.mBlocks[eParamGroup_View] = {&view, 1};
    item.mBlocks[eParamGroup_Textures] = {&textures, 1};
    item.mBlocks[eParamGroup_Lights] = {&light, 1};

    ASSERT_TRUE(RenderDevice::BeginScene());
    ClearLog();
    effect->BeginPass(0);
    const std::vector<std::string> begin = {"SetVertexShader", "SetPixelShader"};
    EXPECT_EQ(Names(), begin);
    const CallRecord setVs = Calls(GraphicsCall::SetVertexShader)[0];
    EXPECT_NE(setVs.mArgs[0].mValue, 0u);

    ClearLog();
    effect->Draw(item);
    std::vector<std::string> names;
    for (const std::string& n : Names())
        if (n != "SetRenderState")
            names.push_back(n);
    // View: the matrix in vertex registers 0..3; textures: the map on sampler 0, its top mip and, as the
    // sampler's states were not known yet, every sampler state of the merged word; lights: the colour and
    // the ambient term in pixel registers 0 and 1; then the array's declaration data, made on its first use
    // (a reference on each buffer and the declaration), and its bindings.
    const std::vector<std::string> first = {"SetVertexShaderConstantF",
                                            "SetTexture",
                                            "SetSamplerState",
                                            "SetSamplerState",
                                            "SetSamplerState",
                                            "SetSamplerState",
                                            "SetSamplerState",
                                            "SetSamplerState",
                                            "SetSamplerState",
                                            "SetPixelShaderConstantF",
                                            "AddRef",
                                            "AddRef",
                                            "AddRef",
                                            "CreateVertexDeclaration",
                                            "SetVertexDeclaration",
                                            "SetStreamSource",
                                            "SetStreamSource",
                                            "SetIndices",
                                            "DrawIndexedPrimitive"};
    EXPECT_EQ(names, first);
    const auto floats = [](const float* f, size_t n) {
        return std::string(reinterpret_cast<const char*>(f), n * 4);
    };
    const std::vector<CallRecord> vsConstants = Calls(GraphicsCall::SetVertexShaderConstantF);
    ASSERT_EQ(vsConstants.size(), 1u);
    EXPECT_EQ(vsConstants[0].mArgs[0].mValue, 0u);
    EXPECT_EQ(vsConstants[0].mArgs[1].mValue, 4u);
    EXPECT_EQ(vsConstants[0].mArgs[2].mBytes, floats(&view.mWorldViewProjection.m[0][0], 16));
    const std::vector<CallRecord> psConstants = Calls(GraphicsCall::SetPixelShaderConstantF);
    ASSERT_EQ(psConstants.size(), 1u);
    EXPECT_EQ(psConstants[0].mArgs[0].mValue, 0u);
    // The light's colour and, after it, the ambient term these draws leave at zero.
    const float noAmbient[4] = {};
    EXPECT_EQ(psConstants[0].mArgs[1].mValue, 2u);
    EXPECT_EQ(psConstants[0].mArgs[2].mBytes, floats(light.mColor, 4) + floats(noAmbient, 4));
    std::map<uint32_t, uint32_t> sampler0;
    for (const CallRecord& r : Calls(GraphicsCall::SetSamplerState)) {
        EXPECT_EQ(r.mArgs[0].mValue, 0u);
        sampler0[r.mArgs[1].mValue] = r.mArgs[2].mValue;
    }
    EXPECT_EQ(sampler0[D3DSAMP_ADDRESSU], D3DTADDRESS_CLAMP) << "the texture's own";
    EXPECT_EQ(sampler0[D3DSAMP_ADDRESSV], D3DTADDRESS_WRAP);
    EXPECT_EQ(sampler0[D3DSAMP_MINFILTER], D3DTEXF_ANISOTROPIC) << "the diffuse map, filtered by the effect";
    EXPECT_EQ(sampler0[D3DSAMP_MIPFILTER], D3DTEXF_LINEAR);
    EXPECT_EQ(sampler0[D3DSAMP_MAGFILTER], D3DTEXF_LINEAR);
    EXPECT_EQ(sampler0[D3DSAMP_MAXMIPLEVEL], 0u);
    const std::vector<CallRecord> streams = Calls(GraphicsCall::SetStreamSource);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].mArgs[3].mValue, 12u);
    EXPECT_EQ(streams[1].mArgs[3].mValue, 8u);
    const std::vector<CallRecord> draws = Calls(GraphicsCall::DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].mResult, D3D_OK) << "a draw the device takes: in a scene, streams and indices bound";
    // (type, base vertex, minimum index, vertex count, start index, primitives)
    EXPECT_EQ(draws[0].mArgs[3].mValue, 4u);
    EXPECT_EQ(draws[0].mArgs[5].mValue, 2u);

    ClearLog();
    effect->Draw(item);
    EXPECT_EQ(Names(), (std::vector<std::string>{"DrawIndexedPrimitive"})) << "every cache holds";

    // A new light block uploads the light group alone.
    DemoLightBlock brighter{{1, 1, 1, 1}};
    item.mBlocks[eParamGroup_Lights] = {&brighter, 2};
    ClearLog();
    effect->Draw(item);
    EXPECT_EQ(Names(), (std::vector<std::string>{"SetPixelShaderConstantF", "DrawIndexedPrimitive"}));

    ClearLog();
    effect->EndPass();
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"SetVertexShader", "SetPixelShader", "SetTexture", "SetIndices",
                                        "SetVertexDeclaration", "SetStreamSource", "SetStreamSource"}));
    for (const CallRecord& r : Backend().GetLog().GetRecords())
        if (r.mCall != GraphicsCall::SetTexture && r.mCall != GraphicsCall::SetStreamSource) {
            EXPECT_EQ(r.mArgs[0].mValue, 0u) << GetGraphicsCallName(r.mCall) << " unbinds";
        }
    EXPECT_EQ(Calls(GraphicsCall::SetTexture)[0].mArgs[1].mValue, 0u);
    ResetParameterGroupCache();

    // The next pass rebinds the texture: the pass end forgot it.
    effect->BeginPass(0);
    ClearLog();
    effect->Draw(item);
    EXPECT_EQ(Calls(GraphicsCall::SetTexture).size(), 1u);
    EXPECT_EQ(Calls(GraphicsCall::SetVertexDeclaration).size(), 1u);
    effect->EndPass();
    RenderDevice::EndScene();
}

// The colour post effect: its sampler overrides clamp the render target map whatever the texture's own
// words say, the map is not filtered anisotropically, and a draw without an index buffer is plain; the
// null effect imposes its render states on the draw.
TEST_F(DemoEffects, PostEffectSamplersAndPlainDraws) {
    StartDevice(CapsProfileKind::eShaderModel3);
    C3EffectBinary color;
    Build(DemoDescription("FX_Color_QHi"), color);
    Store(color);
    C3EffectBinary null;
    Build(DemoDescription("FX_Null_QHi"), null);
    Store(null);
    const Handle<C3EffectBinary> colorHandle = Find(color);
    const Handle<C3EffectBinary> nullHandle = Find(null);
    ASSERT_NE(colorHandle.GetObject(), nullptr);
    ASSERT_NE(nullHandle.GetObject(), nullptr);
    auto* const post = static_cast<C3HlslEffect_D3D*>(colorHandle.GetObject()->GetEffect(0));
    auto* const nothing = static_cast<C3HlslEffect_D3D*>(nullHandle.GetObject()->GetEffect(0));
    ASSERT_NE(post, nullptr);
    ASSERT_NE(nothing, nullptr);

    C3Texture target;
    TextureCreateParams params;
    params.mFormat = eSurface_ARGB8;
    params.mWidth = params.mHeight = 4;
    params.mNumMips = 1;
    ASSERT_TRUE(target.CreateTexture(params));
    C3SamplerStateBlock::SetField(target.mSamplerState, eSS_AddressU, eAddress_Wrap);
    C3SamplerStateBlock::SetField(target.mSamplerState, eSS_AddressV, eAddress_Wrap);
    C3SamplerStateBlock::SetField(target.mSamplerState, eSS_Filtered, 1);

    post->BeginPass(0);
    ClearLog();
    ASSERT_TRUE(post->SetTexture(eParam_sRenderTargetMap, &target));
    EXPECT_FALSE(post->SetTexture(eParam_sDiffuseMap, &target)) << "a map the pass does not sample";
    std::map<uint32_t, uint32_t> sampler0;
    for (const CallRecord& r : Calls(GraphicsCall::SetSamplerState))
        sampler0[r.mArgs[1].mValue] = r.mArgs[2].mValue;
    EXPECT_EQ(sampler0[D3DSAMP_ADDRESSU], D3DTADDRESS_CLAMP);
    EXPECT_EQ(sampler0[D3DSAMP_ADDRESSV], D3DTADDRESS_CLAMP);
    EXPECT_EQ(sampler0[D3DSAMP_MINFILTER], D3DTEXF_LINEAR) << "not an anisotropic parameter";
    ClearLog();
    ASSERT_TRUE(post->SetTexture(eParam_sRenderTargetMap, &target));
    EXPECT_EQ(Backend().GetLog().GetSize(), 0u) << "bound already";

    C3VertexBuffer quad;
    ASSERT_TRUE(quad.Create(4, 20, eVertexStream_Position, eVertexUsage_Static));
    quad.SetComponent(eVertexSlot_Position, 0, 3, eVTypeFloat);
    quad.SetComponent(eVertexSlot_TexCoord0, 12, 2, eVTypeFloat);
    C3VertexArray array;
    array.SetVertexBuffer(&quad);
    DrawItem item;
    item.mpVertexArray = &array;
    item.mPrimitives.PushBack({D3DPT_TRIANGLESTRIP, 0, 2});
    ASSERT_TRUE(RenderDevice::BeginScene());
    ClearLog();
    post->Draw(item);
    const std::vector<CallRecord> draws = Calls(GraphicsCall::DrawPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].mResult, D3D_OK);
    EXPECT_EQ(Calls(GraphicsCall::DrawIndexedPrimitive).size(), 0u);
    const std::vector<CallRecord> streams = Calls(GraphicsCall::SetStreamSource);
    ASSERT_EQ(streams.size(), 1u) << "one buffer holds both attributes";
    EXPECT_EQ(streams[0].mArgs[3].mValue, 20u);
    post->EndPass();

    // The null effect writes no colour, whatever the item asks.
    nothing->BeginPass(0);
    ClearLog();
    nothing->Draw(item);
    bool colourOff = false;
    for (const CallRecord& r : Calls(GraphicsCall::SetRenderState))
        if (r.mArgs[0].mValue == D3DRS_COLORWRITEENABLE)
            colourOff = r.mArgs[1].mValue == 0;
    EXPECT_TRUE(colourOff);
    EXPECT_EQ(Calls(GraphicsCall::SetVertexDeclaration).size(), 1u) << "the pass end forgot the array";
    nothing->EndPass();
    RenderDevice::EndScene();
}

} // namespace
} // namespace cvtest
