// The text render-object tests' game, font and device.
#include "tests/renderobj/TextObjectTestSupport.h"

#include "app/MessageQueue.h"
#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/LinearHeap.h"
#include "object/ObjCacheManager.h"
#include "platform/HeadlessWindowSystem.h"
#include "platform/graphics/recording/CapsProfile.h"
#include "platform/graphics/recording/RecordingBackend.h"
#include "render/C3Texture.h"
#include "render/InstallRenderSeams.h"
#include "render/RenderDevice.h"
#include "render/RenderDeviceHooks.h"
#include "render/RenderMetaTypes.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/EffectParameterGroups.h"
#include "render/effects/RenderQuality.h"
#include "render/objects/InstallRenderObjectSeams.h"
#include "scene/AgentModules.h"
#include "scene/SceneDrawItem.h"
#include "scene/SceneDrawLists.h"
#include "tests/render/EffectBinaryBytes.h"
#include "tests/render/RenderTestSupport.h"

namespace cvtest {

// Sorts the pass first, because the sorted array is read straight afterwards. That array ends at a
// null pointer instead of carrying a count, and a null array gives an empty vector. The vector
// holds plain pointers and owns none of the items.
std::vector<const SceneDrawItem*> SortedItems(SceneDrawLists& lists, int32_t kind) {
    lists.SortPass(kind);
    std::vector<const SceneDrawItem*> items;
    if (SceneDrawItem* const* sorted = lists.GetSorted(kind))
        for (; *sorted; ++sorted)
            items.push_back(*sorted);
    return items;
}

// Only codes 0, space, 'a', 'b' and 'c' get a glyph. Code 0 must stay in the map, since GetGlyph
// falls back to it.
TextTestFont::TextTestFont(int32_t pages) : mPages(pages) {
    for (const uint32_t c : {0u, 32u, 97u, 98u, 99u}) {
        TextGlyph g;
        g.mLeft = 0.25f;
        g.mRight = 0.5f;
        g.mTop = 0.0f;
        g.mBottom = 0.125f;
        // A space has no width but still advances the pen by 10, so "a b" puts 'b' at 20.
        g.mWidth = c == 32u ? 0.0f : 8.0f;
        g.mHeight = 10.0f;
        g.mXAdvance = 10.0f;
        // With a single page 'b' stays on page 0 like the rest; only a font of two or more pages
        // splits text such as "ab" across textures.
        g.mTexturePage = (c == 'b' && pages > 1) ? 1 : 0;
        mGlyphs[c] = g;
    }
}

// A code without a glyph, 'z' for example, gets glyph 0, so the result is never null. The pointer
// leads into mGlyphs and is good only while that entry exists.
const TextGlyph* TextTestFont::GetGlyph(uint32_t code) const {
    const auto it = mGlyphs.find(code);
    return it != mGlyphs.end() ? &it->second : &mGlyphs.at(0);
}

C3Texture* TextTestFont::GetPageTexture(int32_t page) const {
    // mPages is whatever the constructor was given, so the index is also held below 2, the number
    // of texture slots: page 2 of a three-page font gives null.
    return page >= 0 && page < mPages && page < 2 ? mpTextures[page] : nullptr;
}

namespace {

// One font for the whole process, so that MakeTestView, a plain function with no fixture to ask,
// reaches the same font that a test changes through Font().
TextTestFont& TextObjectTestFont() {
    static TextTestFont font;
    return font;
}
bool& TextObjectTestFontLoads() {
    static bool loads = true;
    return loads;
}

// A view that answers as the shared test font.
class FontView final : public TextLayoutFont {
public:
    // Keeps a reference, not a copy: a change to the shared font shows at once in views made
    // earlier. The font is a static, so it outlives the views.
    explicit FontView(const TextTestFont& font) : mFont(font) {}
    bool IsUnicode() const override { return mFont.IsUnicode(); }
    float GetHeight() const override { return mFont.GetHeight(); }
    float GetFontScale() const override { return mFont.GetFontScale(); }
    const TextGlyph* GetGlyph(uint32_t code) const override { return mFont.GetGlyph(code); }
    int32_t GetPageCount() const override { return mFont.GetPageCount(); }
    float GetPageWidth(int32_t page) const override { return mFont.GetPageWidth(page); }
    float GetPageHeight(int32_t page) const override { return mFont.GetPageHeight(page); }
    C3Texture* GetPageTexture(int32_t page) const override { return mFont.GetPageTexture(page); }
    uint32_t GetFontSerial() const override { return mFont.GetFontSerial(); }

private:
    const TextTestFont& mFont;
};

// The handle is ignored, so any font handle gets the shared font. With the loads flag off the
// result is null, which stands for a font that failed to load.
std::unique_ptr<TextLayoutFont> MakeTestView(const HandleBase&) {
    if (!TextObjectTestFontLoads())
        return nullptr;
    return std::make_unique<FontView>(TextObjectTestFont());
}

} // namespace

TextObjectTest::TextObjectTest() {
    mModule = MakeSet("module_text.prop");
    RenderObject_Text::FillModuleProps(*mModule.GetObject());
    AgentModules::LoadPropertySets();
    InstallRenderObjectSeams();
    // The font and the flag are statics that survive from test to test, so both go back to their
    // defaults here.
    Font() = TextTestFont();
    FontLoads() = true;
    gTextObjectHooks.MakeFontView = &MakeTestView;
    mpScene = MakeScene("text.scene");
    mpScene->Open();
}

TextObjectTest::~TextObjectTest() {
    gTextObjectHooks = TextObjectHooks{};
}

TextTestFont& TextObjectTest::Font() {
    return TextObjectTestFont();
}
bool& TextObjectTest::FontLoads() {
    return TextObjectTestFontLoads();
}

Agent* TextObjectTest::MakeTextAgent(const char* name, const Vector3& position) {
    const Handle<PropertySet> base = MakeSet(std::string(name) + "_class.prop", {"module_text.prop"});
    return mpScene->CreateAgent(String(name), base, position, Quaternion(), true);
}

RenderObject_Text* TextObjectTest::TextOf(Agent* agent) {
    return agent ? RenderObject_Text::FindForAgent(*agent) : nullptr;
}

struct TextDrawTest::Device {
    std::unique_ptr<GameWindow_Native> mpWindow;
    std::unique_ptr<platform::RecordingBackend> mpBackend;
    C3Texture mPages[2];
};

// Defined here, after Device is complete, because destroying mpDevice needs the full type.
TextDrawTest::TextDrawTest() = default;
TextDrawTest::~TextDrawTest() = default;

void TextDrawTest::SetUp() {
    ResetRenderSurfaceMetrics();
    MessageQueue::Clear();
    platform::GetHeadlessWindowSystem().Reset();
    // Cleared before the install calls, so that clearing cannot undo what they set.
    gRenderDeviceHooks = RenderDeviceHooks{};
    InstallRenderSeams();
    InstallRenderObjectSeams();
    mpDevice = std::make_unique<Device>();
    mpDevice->mpWindow = std::make_unique<GameWindow_Native>();
    mpDevice->mpBackend = std::make_unique<platform::RecordingBackend>(
        platform::MakeCapsProfile(platform::CapsProfileKind::eShaderModel3));
    // The backend has to be in place before CreateDevice runs, so the device is made on the
    // recording one.
    mpDevice->mpBackend->Install();
    mpBackend = mpDevice->mpBackend.get();
    GetRenderSurfaceMetrics().mbWindowed = true;
    ASSERT_TRUE(RenderDevice::CreateDevice(mpDevice->mpWindow.get()));
    SetRenderQualityLevelAfresh(kMaxRenderQualityLevel);
    RegisterEffectBinaryTypes();
    C3HlslEffect_D3D::ResetDeviceCaches();
    for (const char* name : {"SceneSimple_QHi.c3fxb", "SceneSimple_Texture_QHi.c3fxb"}) {
        C3EffectBinary stored;
        FillSampleBinary(stored);
        C3EffectBinary* const binary = new C3EffectBinary();
        // The sample goes through a write and a read, so the cached effect is one parsed from
        // bytes. Both names get the same content.
        ASSERT_TRUE(ReadEffectBinary(WriteEffectBinary(stored), *binary));
        mCache.AddObject(String(name), binary, GetMetaClassDescription<C3EffectBinary>());
    }
    for (C3Texture& page : mpDevice->mPages)
        page.FillSolidColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
    Font().mpTextures[0] = &mpDevice->mPages[0];
    Font().mpTextures[1] = &mpDevice->mPages[1];
    // Drops what the setup itself recorded, so a test's log starts with its own calls.
    mpBackend->GetLog().Clear();
}

void TextDrawTest::TearDown() {
    LinearHeap::GetFrameRenderingHeap().Reset();
    ResetParameterGroupCache();
    // The shared font outlives this fixture's textures, so its pointers to them are cleared before
    // the device goes.
    Font().mpTextures[0] = Font().mpTextures[1] = nullptr;
    Scene::RemoveAll();
    mCache.UnloadObjectsOfType(GetMetaClassDescription<C3EffectBinary>());
    // The textures give up their device objects while the device still exists; Shutdown follows,
    // and only then do the backend and the window go.
    for (C3Texture& page : mpDevice->mPages)
        page.ReleaseDeviceObjects();
    RenderDevice::Shutdown();
    mpDevice->mpBackend.reset();
    mpDevice->mpWindow.reset();
    mpDevice.reset();
    MessageQueue::Clear();
    platform::GetHeadlessWindowSystem().Reset();
    ResetRenderSurfaceMetrics();
    gRenderDeviceHooks = RenderDeviceHooks{};
}

} // namespace cvtest
