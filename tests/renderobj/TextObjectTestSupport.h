// A game for text render-object tests: the scene tests' game with "module_text.prop" holding the text
// module's defaults, the render objects installed, an open scene, and a small font that every glyph of
// which advances 10 units (8 wide, 10 high, font height 10) and whose 'b' can sit on a second texture
// page. A device fixture adds the recording device, the game window, the built-in resources and two
// sample effects under the names the text draw asks for.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "render/objects/RenderObject_Text.h"
#include "tests/scene/SceneTestSupport.h"

class C3Texture;
class GameWindow_Native;
class SceneDrawLists;
struct SceneDrawItem;
namespace platform {
class RecordingBackend;
}

namespace cvtest {

// The items of one pass kind of the lists, sorted.
std::vector<const SceneDrawItem*> SortedItems(SceneDrawLists& lists, int32_t kind);

class TextTestFont : public TextLayoutFont {
public:
    explicit TextTestFont(int32_t pages = 1);
    bool IsUnicode() const override { return false; }
    float GetHeight() const override { return 10.0f; }
    float GetFontScale() const override { return 1.0f; }
    const TextGlyph* GetGlyph(uint32_t code) const override;
    int32_t GetPageCount() const override { return mPages; }
    float GetPageWidth(int32_t) const override { return 64.0f; }
    float GetPageHeight(int32_t) const override { return 32.0f; }
    C3Texture* GetPageTexture(int32_t page) const override;
    uint32_t GetFontSerial() const override { return mSerial; }

    std::map<uint32_t, TextGlyph> mGlyphs;
    // Another number stands for the font read again under its handle.
    uint32_t mSerial = 1;
    int32_t mPages = 1;
    C3Texture* mpTextures[2] = {};
};

class TextObjectTest : public SceneTest {
protected:
    TextObjectTest();
    ~TextObjectTest() override;

    // An agent of the scene whose class set inherits the module set (set up at once), at the position.
    Agent* MakeTextAgent(const char* name, const Vector3& position = Vector3());
    static RenderObject_Text* TextOf(Agent* agent);
    // Sets a key on the agent's set and runs the deferred key callbacks, as the frame step does.
    template <class T> static void SetKey(Agent* agent, const char* key, const T& value) {
        agent->GetAgentProps().GetObject()->SetKeyValue(Symbol(key), value);
        PropertySet::ProcessModifiedSets();
    }

    // The font every text object sees while `mbFontLoads` is set (none otherwise).
    static TextTestFont& Font();
    static bool& FontLoads();

    Handle<PropertySet> mModule;
    Scene* mpScene = nullptr;
};

class TextDrawTest : public TextObjectTest {
protected:
    TextDrawTest();
    ~TextDrawTest() override;
    void SetUp() override;
    void TearDown() override;

    platform::RecordingBackend& Backend() { return *mpBackend; }

    struct Device;
    std::unique_ptr<Device> mpDevice;
    platform::RecordingBackend* mpBackend = nullptr;
};

} // namespace cvtest
