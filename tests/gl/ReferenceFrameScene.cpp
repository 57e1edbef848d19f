// The reference scene on the headless OpenGL device: set-up, stand-in draw lists and full-screen draws.
#include "tests/gl/ReferenceFrameScene.h"

#include <cstring>
#include <filesystem>
#include <map>

#include "app/GameEngine.h"
#include "app/EngineKeys.h"
#include "app/MessageQueue.h"
#include "app/seams/Seams.h"
#include "app/seams/SubsystemSeams.h"
#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Color.h"
#include "foundation/Matrix4.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "object/Handle.h"
#include "object/MetaClassDescription.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "platform/HeadlessWindowSystem.h"
#include "platform/WholeFile.h"
#include "platform/graphics/GraphicsBackend.h"
#include "platform/graphics/GraphicsCodes.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/gl/GlApi.h"
#include "platform/graphics/gl/GlBackend.h"
#include "render/C3RenderStateBlock.h"
#include "render/C3Texture.h"
#include "render/C3VertexArray.h"
#include "render/C3VertexBuffer.h"
#include "render/C3VertexFormat.h"
#include "render/DrawItem.h"
#include "render/FixedRenderTargets.h"
#include "render/InstallRenderSeams.h"
#include "render/RenderDevice.h"
#include "render/RenderDeviceHooks.h"
#include "render/RenderMetaTypes.h"
#include "render/SurfaceFormat.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/EffectParameterGroups.h"
#include "render/effects/PostEffectParameters.h"
#include "render/effects/RenderQuality.h"
#include "render/frame/AfterEffects.h"
#include "render/frame/C3AfterEffect.h"
#include "render/frame/FrameSeams.h"
#include "render/frame/RenderFrame.h"
#include "render/frame/ShadowPasses.h"
#include "tests/gl/DemoEffects.h"
#include "tests/gl/GlTestDevice.h"
#include "tests/render/DemoMeshBlocks.h"

namespace cvtest {

using namespace platform;

namespace {

// The demo effects the scene draws with: the mesh effect, and the glow chain's post effects.
const char* const kEffectNames[] = {"Mesh_QHi",
                                    "FX_GaussianBlurX1_QHi",
                                    "FX_GaussianBlurX2_QHi",
                                    "FX_GaussianBlurX3_QHi",
                                    "FX_GaussianBlurX4_QHi",
                                    "FX_Glow_QHi"};

// Draw-list kinds the items hold: the main colour kind (drawn in every path) and a glow kind (drawn into
// the glow source when the post effects run).
constexpr uint32_t kMainColourKind = 0x8;
constexpr uint32_t kGlowKind = 0x20;

// A quad of two triangles: position (x, y, z) and texture coordinates (u, v). Counter-clockwise on the
// screen, so the default culling of clockwise faces keeps them.
struct QuadVertex {
    float x, y, z, u, v;
};
constexpr int32_t kQuadVertices = 6;
constexpr int32_t kQuadTriangles = 2;
constexpr int32_t kTexCoordOffset = 12;

// The scene's texture: four quadrants of distinct colours (red top left, green top right, blue bottom
// left, white bottom right), so a flip or a channel swap shows.
constexpr int32_t kQuadrantTextureSide = 4;
constexpr uint32_t kQuadrantColours[2][2] = {{0xFFFF0000u, 0xFF00FF00u}, {0xFF0000FFu, 0xFFFFFFFFu}};

struct SceneItem {
    uint32_t mKinds = 0;
    DemoViewBlock mView;
    DemoTextureBlock mTexture;
    DemoLightBlock mLight;
    C3RenderStateBlock mStates = C3RenderStateBlock::GetDefault();
};

// A quad's vertex buffer and array.
struct Quad {
    C3VertexBuffer mBuffer;
    C3VertexArray mArray;
};

bool MakeQuad(Quad& quad, float x0, float y0, float x1, float y1) {
    // Top left, bottom left, top right; top right, bottom left, bottom right.
    const QuadVertex vertices[kQuadVertices] = {{x0, y0, 0, 0, 0}, {x0, y1, 0, 0, 1}, {x1, y0, 0, 1, 0},
                                                {x1, y0, 0, 1, 0}, {x0, y1, 0, 0, 1}, {x1, y1, 0, 1, 1}};
    if (!quad.mBuffer.Create(kQuadVertices, int32_t(sizeof(QuadVertex)), eVertexStream_Position,
                             eVertexUsage_Static))
        return false;
    quad.mBuffer.SetComponent(eVertexSlot_Position, 0, 3, eVTypeFloat);
    quad.mBuffer.SetComponent(eVertexSlot_TexCoord0, kTexCoordOffset, 2, eVTypeFloat);
    if (!quad.mBuffer.Lock(false) || !quad.mBuffer.GetLockedData())
        return false;
    std::memcpy(quad.mBuffer.GetLockedData(), vertices, sizeof(vertices));
    quad.mBuffer.Unlock();
    quad.mArray.SetVertexBuffer(&quad.mBuffer);
    return true;
}

bool MakeQuadrantTexture(C3Texture& texture) {
    TextureCreateParams params;
    params.mFormat = eSurface_ARGB8;
    params.mWidth = params.mHeight = kQuadrantTextureSide;
    params.mNumMips = 1;
    if (!texture.CreateTexture(params))
        return false;
    TextureLockParams lock;
    lock.mbWriteBack = true;
    auto* const bits = static_cast<uint8_t*>(texture.Lock(lock));
    if (!bits)
        return false;
    const int32_t pitch = texture.GetLockContext().mPitch;
    constexpr int32_t half = kQuadrantTextureSide / 2;
    for (int32_t y = 0; y < kQuadrantTextureSide; ++y)
        for (int32_t x = 0; x < kQuadrantTextureSide; ++x) {
            const uint32_t colour = kQuadrantColours[y / half][x / half];
            std::memcpy(bits + y * pitch + x * 4, &colour, 4);
        }
    texture.Unlock();
    return true;
}

// Rows dotted with (x, y, z, 1): the quad scaled and moved in clip space, with w growing along x by
// `perspective` (0: none).
Matrix4 Placement(float scaleX, float scaleY, float x, float y, float depth, float perspective) {
    return Matrix4(scaleX, 0, 0, x, 0, scaleY, 0, y, 0, 0, 0, depth, perspective, 0, 0, 1);
}

} // namespace

struct ReferenceFrameScene::Parts {
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    bool mbEngine = false;
    bool mbDevice = false;
    std::unique_ptr<GameWindow_Native> mpWindow;
    // Device objects, released before the device.
    std::unique_ptr<C3Texture> mpQuadrants = std::make_unique<C3Texture>();
    std::unique_ptr<C3Texture> mpWhite = std::make_unique<C3Texture>();
    std::unique_ptr<Quad> mpUnitQuad = std::make_unique<Quad>();
    // Full-screen quads per target size, moved by half a pixel so that pixel centres meet texel centres.
    std::map<std::pair<int32_t, int32_t>, std::unique_ptr<Quad>> mScreenQuads;
    std::vector<SceneItem> mItems;
    Handle<C3EffectBinary> mMesh;
    bool mbPostEffects = false;
    uint32_t mBlockVersion = 0;
    int32_t mSavedQualityLevel = 0;

    Quad* ScreenQuad();
    void DrawItems(uint32_t mask);
    void DrawFullScreen(const Handle<C3EffectBinary>& effect, int32_t pass);
};

namespace {

ReferenceFrameScene::Parts* gScene = nullptr;
// The one fake scene pointer the frame seams hand around.
int gSceneTag = 0;

} // namespace

Quad* ReferenceFrameScene::Parts::ScreenQuad() {
    int32_t width = 0;
    int32_t height = 0;
    gRenderSeams.GetCurrentRenderTargetSize(width, height);
    std::unique_ptr<Quad>& quad = mScreenQuads[{width, height}];
    if (!quad && width > 0 && height > 0) {
        quad = std::make_unique<Quad>();
        const float dx = 1.0f / float(width);
        const float dy = 1.0f / float(height);
        if (!MakeQuad(*quad, -1.0f - dx, 1.0f + dy, 1.0f - dx, -1.0f + dy))
            quad.reset();
    }
    return quad.get();
}

void ReferenceFrameScene::Parts::DrawItems(uint32_t mask) {
    auto* const effect =
        mMesh.GetObject() ? static_cast<C3HlslEffect_D3D*>(mMesh.GetObject()->GetEffect(0)) : nullptr;
    if (!effect || effect->GetPassCount() < 1)
        return;
    effect->BeginPass(0);
    uint32_t version = 0;
    for (const SceneItem& item : mItems) {
        ++version;
        if (!(item.mKinds & mask))
            continue;
        DrawItem draw;
        draw.mStateBlock = item.mStates;
        draw.mpVertexArray = &mpUnitQuad->mArray;
        draw.mPrimitives.PushBack({D3DPT_TRIANGLELIST, 0, kQuadTriangles});
        draw.mBlocks[eParamGroup_View] = {&item.mView, version};
        draw.mBlocks[eParamGroup_Textures] = {&item.mTexture, version};
        draw.mBlocks[eParamGroup_Lights] = {&item.mLight, version};
        effect->Draw(draw);
    }
    effect->EndPass();
    ResetParameterGroupCache();
}

void ReferenceFrameScene::Parts::DrawFullScreen(const Handle<C3EffectBinary>& binary, int32_t pass) {
    C3EffectBinary* const object = binary.GetObject();
    auto* const effect = object ? static_cast<C3HlslEffect_D3D*>(object->GetEffect(0)) : nullptr;
    Quad* const quad = ScreenQuad();
    // The post effects draw one pass at a time; nothing here asks for all passes at once.
    if (!effect || !quad || pass < 0 || pass >= effect->GetPassCount())
        return;
    // Every pass samples other targets: a new block version has the group's textures bound afresh.
    const PostEffectParameterBlock block;
    effect->BeginPass(pass);
    DrawItem draw;
    draw.mpVertexArray = &quad->mArray;
    draw.mPrimitives.PushBack({D3DPT_TRIANGLELIST, 0, kQuadTriangles});
    draw.mBlocks[eParamGroup_PostEffects] = {&block, ++mBlockVersion};
    effect->Draw(draw);
    effect->EndPass();
    ResetParameterGroupCache();
}

ReferenceFrameScene::ReferenceFrameScene() = default;

ReferenceFrameScene::~ReferenceFrameScene() {
    Stop();
}

bool ReferenceFrameScene::Start(uint32_t width, uint32_t height, std::string& error) {
    Stop();
    mbGlMissing = false;
    mpParts = std::make_unique<Parts>();
    Parts& p = *mpParts;
    p.mWidth = width;
    p.mHeight = height;
    gScene = &p;

    // The engine and its preferences, the renderer in the application's seams, a headless window. The frame
    // seams start empty too: a test before this one may have left a real scene's there.
    ResetAllSeams();
    gFrameSeams = FrameSeams{};
    ResetRenderSurfaceMetrics();
    MessageQueue::Clear();
    GetHeadlessWindowSystem().Reset();
    gRenderDeviceHooks = RenderDeviceHooks{};
    InstallRenderSeams();
    RegisterMetaClassDescriptions();
    GameEngine::CreateBare();
    p.mbEngine = true;
    PropertySet* const prefs = GameEngine::GetPreferences();
    if (!prefs) {
        error = "no engine preferences";
        return false;
    }
    prefs->SetKeyValue(kPropKeyWindowSize, Vector2(float(width), float(height)));
    prefs->SetKeyValue(kPropKeyWindowed, true);
    prefs->SetKeyValue(Symbol("FX anti-aliasing"), false);
    PropertySet::ProcessModifiedSets();

    gl::InstallGlBackend(gl::GlContextKind::eHeadless);
    if (!CanCreateGraphicsSystem()) {
        mbGlMissing = true;
        error = "EGL made no OpenGL 4.5 core context";
        return false;
    }
    p.mpWindow = std::make_unique<GameWindow_Native>();
    GetRenderSurfaceMetrics().mbWindowed = true;
    C3HlslEffect_D3D::ResetDeviceCaches();
    ResetParameterGroupCache();
    if (!p.mpWindow->GetWindowHandle() || !RenderDevice::CreateDevice(p.mpWindow.get())) {
        error = "the render device could not be made on OpenGL";
        return false;
    }
    p.mbDevice = true;
    // The highest quality level: the high-quality effects and the post effects that need them.
    p.mSavedQualityLevel = GetRenderQualityLevel();
    SetRenderQualityLevel(kMaxRenderQualityLevel);
    SetClearColor(Color(0.1f, 0.15f, 0.3f, 1.0f));

    // The demo's effects, built from their texts into the object cache under the names the effect
    // manager asks for.
    for (const char* name : kEffectNames) {
        HandleObjectInfo* const record = AddDemoEffect(name, error);
        if (!record)
            return false;
        if (std::string(name) == "Mesh_QHi")
            p.mMesh = Handle<C3EffectBinary>(record);
    }

    // The scene: a glowing white quad in front, the quadrant quad behind it (hidden where they overlap),
    // the quadrant quad again in perspective, tinted, and a half-transparent quad blended over both.
    if (!MakeQuad(*p.mpUnitQuad, -1.0f, 1.0f, 1.0f, -1.0f) || !MakeQuadrantTexture(*p.mpQuadrants) ||
        !p.mpWhite->FillSolidColor(Color(1.0f, 1.0f, 1.0f, 1.0f))) {
        error = "the scene's buffers and textures could not be made";
        return false;
    }
    C3RenderStateBlock depth = C3RenderStateBlock::GetDefault();
    C3RenderStateBlock::SetField(depth, eRS_DepthTest, 1);
    C3RenderStateBlock::SetField(depth, eRS_DepthWrite, 1);
    C3RenderStateBlock blended = depth;
    C3RenderStateBlock::SetField(blended, eRS_DepthWrite, 0);
    C3RenderStateBlock::SetField(blended, eRS_Blending, 1);
    C3RenderStateBlock::SetField(blended, eRS_SourceFactor, eBlend_SrcAlpha);
    C3RenderStateBlock::SetField(blended, eRS_DestFactor, eBlend_InvSrcAlpha);

    const struct {
        uint32_t mKinds;
        Matrix4 mPlacement;
        C3Texture* mpTexture;
        DemoLightBlock mLight;
        const C3RenderStateBlock& mStates;
    } rows[] = {
        {kMainColourKind | kGlowKind,
         Placement(0.12f, 0.2f, -0.15f, 0.45f, 0.25f, 0.0f),
         p.mpWhite.get(),
         {{1.0f, 1.0f, 0.6f, 1.0f}},
         depth},
        {kMainColourKind,
         Placement(0.4f, 0.75f, -0.5f, 0.0f, 0.5f, 0.0f),
         p.mpQuadrants.get(),
         {{1.0f, 1.0f, 1.0f, 1.0f}},
         depth},
        {kMainColourKind,
         Placement(0.35f, 0.6f, 0.45f, 0.0f, 0.5f, 0.3f),
         p.mpQuadrants.get(),
         {{0.5f, 0.8f, 1.0f, 1.0f}},
         depth},
        {kMainColourKind,
         Placement(0.3f, 0.25f, 0.1f, -0.55f, 0.1f, 0.0f),
         p.mpWhite.get(),
         {{1.0f, 0.5f, 0.0f, 0.5f}},
         blended},
    };
    for (const auto& row : rows) {
        SceneItem& item = p.mItems.emplace_back();
        item.mKinds = row.mKinds;
        item.mView.mWorldViewProjection = row.mPlacement;
        item.mTexture.mpDiffuse = row.mpTexture;
        item.mLight = row.mLight;
        item.mStates = row.mStates;
    }

    SetParameterGroupHandler(eParamGroup_View, &ApplyDemoView);
    SetParameterGroupHandler(eParamGroup_Textures, &ApplyDemoTextures);
    SetParameterGroupHandler(eParamGroup_Lights, &ApplyDemoLights);

    // One scene, its lists the scene's items; the overlay has none.
    gFrameSeams.GetSceneCount = [] { return int32_t(1); };
    gFrameSeams.GetScene = [](int32_t) { return reinterpret_cast<Scene*>(&gSceneTag); };
    gFrameSeams.GetSceneValues = [](Scene*, SceneFrameValues& out) {
        out.mbAfterEffectEnabled = gScene->mbPostEffects;
    };
    gFrameSeams.GetDrawLists = [](Scene*) -> void* { return gScene; };
    gFrameSeams.DrawListsHaveItems = [](void* lists, uint32_t mask) {
        if (lists != gScene)
            return false;
        for (const SceneItem& item : gScene->mItems)
            if (item.mKinds & mask)
                return true;
        return false;
    };
    gShadowPassSeams.DrawLists = [](void* lists, uint32_t mask) {
        if (lists == gScene)
            gScene->DrawItems(mask);
    };
    gFrameSeams.DrawFullScreenEffect = [](const Handle<C3EffectBinary>& effect, RenderCamera*, int32_t pass,
                                          const FullScreenDrawParameters*) {
        gScene->DrawFullScreen(effect, pass);
    };
    return true;
}

void ReferenceFrameScene::DrawFrame(bool postEffects) {
    if (!mpParts || !mpParts->mbDevice)
        return;
    mpParts->mbPostEffects = postEffects;
    RenderFrame::Draw();
}

void ReferenceFrameScene::Finish() {
    if (mpParts && mpParts->mbDevice)
        glFinish();
}

std::vector<uint32_t> ReferenceFrameScene::ReadBackBuffer() const {
    if (!mpParts || !mpParts->mbDevice)
        return {};
    GraphicsDevice* const device = RenderDevice::GetDevice();
    GraphicsSurface* target = nullptr;
    if (!device || Failed(device->GetRenderTarget(0, &target)))
        return {};
    std::vector<uint32_t> pixels = ReadSurfacePixels(device, target);
    target->Release();
    return pixels;
}

void ReferenceFrameScene::Stop() {
    if (!mpParts)
        return;
    Parts& p = *mpParts;
    gFrameSeams = FrameSeams{};
    gShadowPassSeams = ShadowPassSeams{};
    for (const int32_t group : {eParamGroup_View, eParamGroup_Textures, eParamGroup_Lights})
        SetParameterGroupHandler(group, nullptr);
    ResetParameterGroupCache();
    // What holds device objects goes before the device.
    p.mItems.clear();
    p.mScreenQuads.clear();
    p.mpUnitQuad.reset();
    p.mpQuadrants.reset();
    p.mpWhite.reset();
    p.mMesh = Handle<C3EffectBinary>();
    AfterEffects::EndFrame();
    RenderFrame::ResetStillness();
    C3AfterEffect::DestroyAll();
    FixedRenderTargets::Destroy();
    if (ObjCacheManager* const cache = ObjCacheManager::Get())
        cache->UnloadObjectsOfType(GetMetaClassDescription<C3EffectBinary>());
    if (p.mbDevice) {
        RenderDevice::Shutdown();
        SetRenderQualityLevel(p.mSavedQualityLevel);
    }
    p.mpWindow.reset();
    SetGraphicsSystemFactory(nullptr);
    if (p.mbEngine) {
        PropertySet::ProcessModifiedSets();
        GameEngine::DestroyBare();
    }
    MessageQueue::Clear();
    GetHeadlessWindowSystem().Reset();
    ResetRenderSurfaceMetrics();
    ResetAllSeams();
    gRenderDeviceHooks = RenderDeviceHooks{};
    gScene = nullptr;
    mpParts.reset();
}

} // namespace cvtest
