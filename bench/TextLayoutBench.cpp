// Laying out 200 texts of 80 characters per frame, and laying out and drawing 200 text objects of 80
// characters per frame on the recording device, each beside building the same quads in a plain loop.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/MessageQueue.h"
#include "app/seams/Seams.h"
#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/LinearHeap.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "platform/HeadlessWindowSystem.h"
#include "platform/graphics/recording/CapsProfile.h"
#include "platform/graphics/recording/RecordingBackend.h"
#include "render/InstallRenderSeams.h"
#include "render/RenderDevice.h"
#include "render/RenderDeviceHooks.h"
#include "render/RenderMetaTypes.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/EffectParameterGroups.h"
#include "render/effects/RenderQuality.h"
#include "render/objects/InstallRenderObjectSeams.h"
#include "render/objects/RenderObject_Text.h"
#include "render/objects/TextLayout.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/SceneDrawLists.h"
#include "tests/gl/DemoEffects.h"

namespace {

// Measures the engine's text path against PlainQuads, which writes the same number of quads with
// no wrapping or centring. One benchmark calls TextLayout directly; the other draws
// RenderObject_Text objects through TextDrawRig, which sets up the global render state and takes
// it down again. Both time the engine and the plain loop in turn within each iteration and report
// the ratio of the two sums. Each frame handles kTexts copies of one text of kChars characters.
constexpr int kTexts = 200;
constexpr int kChars = 80;

// A font with one glyph for every character, so glyph lookup costs next to nothing and the timing
// shows the layout itself. GetGlyph returns a pointer into the font, which must therefore outlive
// any use of the glyph.
class BenchFont : public TextLayoutFont {
public:
    BenchFont() {
        mGlyph.mWidth = 8.0f;
        mGlyph.mHeight = 10.0f;
        mGlyph.mXAdvance = 10.0f;
        mGlyph.mRight = 0.1f;
        mGlyph.mBottom = 0.1f;
    }
    bool IsUnicode() const override { return true; }
    float GetHeight() const override { return 10.0f; }
    float GetFontScale() const override { return 1.0f; }
    const TextGlyph* GetGlyph(uint32_t) const override { return &mGlyph; }
    int32_t GetPageCount() const override { return 1; }
    float GetPageWidth(int32_t) const override { return 256.0f; }
    float GetPageHeight(int32_t) const override { return 256.0f; }
    TextGlyph mGlyph;
};

// The anchor: the same quads of one line written straight into a vertex array.
void PlainQuads(const std::string& text, const TextGlyph& g, std::vector<float>& out) {
    // Sixteen floats a character: four corners of x, y, u and v. An 80-character text needs 1280
    // floats, and after the first call the vector's storage is reused.
    out.assign(text.size() * 16, 0.0f);
    float x = 0.0f;
    for (size_t i = 0; i < text.size(); ++i) {
        float* v = &out[i * 16];
        // The corners run (x, 10), (x, 0), (x + width, 0), (x + width, 10), each followed by its
        // texture coordinates.
        const float quad[16] = {
            x, 10,       g.mLeft,   g.mTop,       x,  0,        g.mLeft, g.mBottom, x + g.mWidth,
            0, g.mRight, g.mBottom, x + g.mWidth, 10, g.mRight, g.mTop};
        std::copy(std::begin(quad), std::end(quad), v);
        // Everything stays on one line: character 0 starts at 0, character 1 at 10 and character
        // 79 at 790.
        x += g.mXAdvance;
    }
}

// Seconds the anchor takes for one frame: the quads of every text built in the plain loop.
double TimePlainQuads(const std::string& text, const TextGlyph& glyph, std::vector<float>& scratch) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTexts; ++i) {
        PlainQuads(text, glyph, scratch);
        benchmark::DoNotOptimize(scratch.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_TextLayout200x80(benchmark::State& state) {
    const BenchFont font;
    TextLayoutSettings settings;
    settings.mFlags = TextFlags::kCentred | TextFlags::kWordWrap;
    // At 10 units a character this leaves room for 40 characters, so the 80-character text has to
    // wrap.
    settings.mMaxWidth = 400.0f;
    settings.mMaxLines = 0;
    std::string text;
    for (int i = 0; i < kChars; ++i) {
        // Every eighth character is a space, which gives ten words of seven letters and places for
        // the wrap to break. The first word is "abcdefg", the next starts with 'i', and the last
        // character is a space.
        text += (i % 8 == 7) ? ' ' : static_cast<char>('a' + i % 26);
    }
    double engine = 0.0;
    double plain = 0.0;
    std::vector<float> scratch;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kTexts; ++i) {
            // The TextLayout object is constructed anew for every text, so its set-up is timed
            // along with Layout.
            const TextLayoutResult r = TextLayout(font, settings, text).Layout(0);
            benchmark::DoNotOptimize(r.mGlyphVertices.data());
        }
        const auto t1 = std::chrono::steady_clock::now();
        engine += std::chrono::duration<double>(t1 - t0).count();
        // The plain loop runs right after the engine's part, outside its interval, so a change in
        // machine speed tends to affect both sums alike.
        plain += TimePlainQuads(text, font.mGlyph, scratch);
    }
    state.counters["us_per_frame"] = engine * 1e6 / double(state.iterations());
    state.counters["ratio_to_plain_quads"] = engine / plain;
}
BENCHMARK(BM_TextLayout200x80)->Unit(benchmark::kMillisecond);

// The text effects the draw asks for, built from the demo's texts.
constexpr const char* kTextEffects[] = {"SceneSimple_QHi", "SceneSimple_Texture_QHi"};
// The camera's view: wide enough that every sign is on the screen.
constexpr float kFieldOfView = 60.0f;

// Ignores the handle and returns a new font that the caller owns, so the text objects need no font
// resource.
std::unique_ptr<TextLayoutFont> BenchFontView(const HandleBase&) {
    return std::make_unique<BenchFont>();
}

// The recording device with a game window, the built-in resources and the text effects; the camera's
// agent at the origin and 200 text agents ten units ahead of it, spread over the screen.
struct TextDrawRig {
    ObjCacheManager mCache;
    std::unique_ptr<platform::RecordingBackend> mpBackend;
    std::unique_ptr<GameWindow_Native> mpWindow;
    std::unique_ptr<Agent> mpCameraAgent;
    std::unique_ptr<Camera> mpCamera;
    std::vector<std::unique_ptr<Agent>> mAgents;
    std::vector<std::unique_ptr<RenderObject_Text>> mTexts;
    bool mbReady = false;

    // Returns early if the device or an effect cannot be made, leaving mbReady false. The
    // destructor still runs in that case, so every step there must cope with members that were
    // never filled.
    explicit TextDrawRig(const std::string& text) {
        RegisterMetaClassDescriptions();
        // Global state left by earlier code is cleared first; the resets have to come before the
        // installs below, or they would undo them.
        ResetAllSeams();
        ResetRenderSurfaceMetrics();
        MessageQueue::Clear();
        platform::GetHeadlessWindowSystem().Reset();
        gRenderDeviceHooks = RenderDeviceHooks{};
        InstallRenderSeams();
        InstallRenderObjectSeams();
        // Assigned after the seams are installed, so that this function is the one left in the
        // hook.
        gTextObjectHooks.MakeFontView = &BenchFontView;
        mpBackend = std::make_unique<platform::RecordingBackend>(
            platform::MakeCapsProfile(platform::CapsProfileKind::eShaderModel3));
        mpBackend->Install();
        mpWindow = std::make_unique<GameWindow_Native>();
        GetRenderSurfaceMetrics().mbWindowed = true;
        C3HlslEffect_D3D::ResetDeviceCaches();
        if (!RenderDevice::CreateDevice(mpWindow.get()))
            return;
        SetRenderQualityLevel(kMaxRenderQualityLevel);
        for (const char* name : kTextEffects) {
            std::string error;
            if (!cvtest::AddDemoEffect(name, error))
                return;
        }
        mpCameraAgent.reset(Agent::Create(String("cam"), nullptr));
        mpCamera = std::make_unique<Camera>();
        mpCamera->SetAgent(mpCameraAgent.get());
        mpCamera->SetFOV(kFieldOfView);
        // The signs form a grid of 20 columns and 10 rows, 0.4 units apart. Sign 0 stands at
        // (-4.0, -2.0, 10) and sign 199 at (3.6, 1.6, 10).
        for (int i = 0; i < kTexts; ++i) {
            Agent* const agent = Agent::Create(String("sign ") + String(i), nullptr);
            // The vector takes ownership of the agent; the raw pointer is still used below to
            // place it and attach the text object.
            mAgents.emplace_back(agent);
            agent->GetNode()->SetWorldPosition(
                Vector3(float(i % 20 - 10) * 0.4f, float(i / 20 - 5) * 0.4f, 10.0f));
            auto object = std::make_unique<RenderObject_Text>(nullptr);
            object->SetAgent(agent);
            object->mFlags = TextFlags::kCentred | TextFlags::kWordWrap;
            object->mMaxWidth = 400.0f;
            object->mMaxLines = 0;
            object->mReferenceScreenSize = Vector2(800.0f, 600.0f);
            object->mTextValue = String(text.c_str());
            mTexts.push_back(std::move(object));
        }
        mbReady = true;
    }
    // The order matters: text objects and the camera go before the agents they were attached to,
    // and cached effects are unloaded while the device still exists. The device is shut down
    // before its window and backend are destroyed. Hooks and seams return to their defaults so
    // that a later benchmark starts without this rig's functions.
    ~TextDrawRig() {
        LinearHeap::GetFrameRenderingHeap().Reset();
        mTexts.clear();
        mAgents.clear();
        mpCamera.reset();
        mpCameraAgent.reset();
        mCache.UnloadObjectsOfType(GetMetaClassDescription<C3EffectBinary>());
        ResetParameterGroupCache();
        RenderDevice::Shutdown();
        mpWindow.reset();
        mpBackend.reset();
        gTextObjectHooks = TextObjectHooks{};
        MessageQueue::Clear();
        platform::GetHeadlessWindowSystem().Reset();
        ResetRenderSurfaceMetrics();
        ResetAllSeams();
        gRenderDeviceHooks = RenderDeviceHooks{};
        mCache.Shutdown();
    }
};

// Every text laid out afresh and its items queued into the overlay pass each frame (the lists and the
// frame heap emptied after each frame, as the frame driver does).
void BM_TextLayoutAndDraw200x80(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < kChars; ++i) {
        text += (i % 8 == 7) ? ' ' : static_cast<char>('a' + i % 26);
    }
    TextDrawRig rig(text);
    if (!rig.mbReady) {
        state.SkipWithError("the recording device or the demo's text effects could not be had");
        return;
    }
    // Supplies the glyph for the plain loop only; the text objects get their fonts through the
    // MakeFontView hook.
    const BenchFont font;
    SceneDrawLists lists;
    DrawContext context;
    // The context keeps plain pointers to the lists and the camera, so both must outlive the loop.
    context.mpLists = &lists;
    context.mPassMask = 1u << 3;
    context.mpCamera = rig.mpCamera.get();
    double engine = 0.0;
    double plain = 0.0;
    std::vector<float> scratch;
    int64_t items = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (const std::unique_ptr<RenderObject_Text>& object : rig.mTexts) {
            // Marks the layout stale so that Draw has to redo it; without this, later frames could
            // reuse the first one's result.
            object->mbLayoutDirty = true;
            object->Draw(context);
        }
        // Must be read before the lists are reset. Because they are emptied every frame, the sum
        // counts each frame's items once.
        items += lists.CountItems(context.mPassMask);
        lists.Reset();
        LinearHeap::GetFrameRenderingHeap().Reset();
        // Taken after the clean-up, so counting the items and emptying the lists and heap are part
        // of the engine's time.
        const auto t1 = std::chrono::steady_clock::now();
        engine += std::chrono::duration<double>(t1 - t0).count();
        plain += TimePlainQuads(text, font.mGlyph, scratch);
    }
    state.counters["us_per_frame"] = engine * 1e6 / double(state.iterations());
    state.counters["items_per_frame"] = double(items) / double(state.iterations());
    state.counters["ratio_to_plain_quads"] = engine / plain;
}
BENCHMARK(BM_TextLayoutAndDraw200x80)->Unit(benchmark::kMillisecond);

} // namespace
