// The engine's own mouse cursors: each has a position in the game window, a look (texture, size,
// colour, drawing offset) read from a property set, visible and enabled flags, and rollover
// behaviour: over an agent with a Rollover object it calls a script function or takes the look the
// Rollover object names, and takes its own look back when it leaves. Cursor 0 exists from start-up;
// more exist in multiple-cursor mode, one per raw mouse. The renderer draws the visible ones.
//
// Positions are client pixels of the game window, the letterbox offset included; the operations
// hand out viewport points (the position less the offset). Main thread only.
#pragma once
#include <cstdint>

#include "app/input/AgentRef.h"
#include "foundation/Color.h"
#include "foundation/Rect.h"
#include "foundation/String.h"
#include "object/Handle.h"

class C3Texture;
class PropertySet;
struct Vector2;

class Cursor {
public:
    // The look of a new cursor.
    static constexpr float kDefaultSize = 24.0f;
    static constexpr float kDefaultOffset = 1.0f;
    // The pick flag of the agent queries made for cursors and input events.
    static constexpr int32_t kAgentPickFlag = 1;
    // The cursor module's defaults: the file (in the module folder, object/ModulePropertyFile.h), its
    // keys and values.
    static constexpr const char* kModulePropsName = "module_cursor.prop";
    static constexpr const char* kKeySize = "Cursor Size";
    static constexpr const char* kKeyOffsetX = "Cursor Offset X";
    static constexpr const char* kKeyOffsetY = "Cursor Offset Y";
    static constexpr const char* kKeyColor = "Cursor Color";
    static constexpr const char* kKeyTexture = "Cursor Texture";
    static constexpr float kModuleSize = 32.0f;
    static constexpr float kModuleOffset = 0.0f;
    // The registered name of the texture handle type, which the renderer describes.
    static constexpr const char* kTextureHandleTypeName = "class Handle<class C3Texture>";

    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    ~Cursor();

    // ---- the list ----
    static int GetCount();
    // Null for a negative index or one past the end.
    static Cursor* Get(int index);
    static Cursor* GetFirst() { return Get(0); }
    // Appends a cursor whose index is the current count.
    static Cursor* Create();
    // Start-up: cursor 0 when the list is empty.
    static void CreateDefault();
    // Engine shutdown: every cursor goes.
    static void DestroyAll();
    // Empties every cursor's base, current and texture handles (before the object cache goes).
    static void ReleaseAllResources();
    // Every cursor forgets the agent it is over.
    static void ResetAllRollovers();
    // Script-host shutdown: every cursor's two function names become "".
    static void ClearAllRolloverCallbacks();
    // Multiple-cursor mode: every raw mouse drives a cursor of its own.
    static void SetMultipleEnabled(bool enabled);
    static bool IsMultipleEnabled();
    // A cursor's viewport position, or its position as device fractions; (0, 0) and false when there
    // is no such cursor.
    static bool GetViewportPosByIndex(int index, int32_t& x, int32_t& y);
    static bool GetNormalizedPosByIndex(int index, float& x, float& y);
    static void SetViewportPosByIndex(int index, const IntPoint& point);
    // The agent under a cursor's viewport position (none without such a cursor).
    static Agent* GetAgentUnder(int index, int32_t pick);
    // The frame step: enabled cursors take their positions from the game window's cursor slots.
    static void UpdateFromWindow();
    // Writes the cursor module's default property file (when the agent-module defaults are made);
    // false when it cannot be written.
    static bool CreateModuleProps();

    // ---- one cursor ----
    int GetIndex() const { return mIndex; }
    void SetVisible(bool visible) { mbVisible = visible; }
    bool IsVisible() const { return mbVisible; }
    void SetEnabled(bool enabled) { mbEnabled = enabled; }
    bool IsEnabled() const { return mbEnabled; }
    // Moves the cursor to a viewport point, and the window's cursor of this index with it; nothing
    // when it is there already.
    void SetViewportPos(const IntPoint& point);
    IntPoint GetViewportPos() const;
    // The viewport position as device fractions; (0, 0) without a game window.
    Vector2 GetNormalizedPos() const;
    // The position in client pixels, the letterbox offset included.
    IntPoint GetPosition() const { return IntPoint{mX, mY}; }
    void SetSize(float size) { mSize = size; }
    float GetSize() const { return mSize; }
    void SetOffset(float x, float y) {
        mOffsetX = x;
        mOffsetY = y;
    }
    void GetOffset(float& x, float& y) const {
        x = mOffsetX;
        y = mOffsetY;
    }
    void SetColor(const Color& color) { mColor = color; }
    const Color& GetColor() const { return mColor; }
    // The texture handle: one lock on its cache entry while the cursor holds it.
    void SetTexture(const Handle<C3Texture>& texture);
    Handle<C3Texture> GetTexture() const { return mhTexture; }
    // The base and the current properties become the set, and its look is applied.
    void SetProperties(const Handle<PropertySet>& properties);
    const Handle<PropertySet>& GetBaseProperties() const { return mhBaseProperties; }
    const Handle<PropertySet>& GetCurrentProperties() const { return mhCurrentProperties; }
    // Reads the look from the current properties (loaded first when needed): size, offsets and colour
    // where the set holds them; the texture in any case (none without the key).
    void ApplyProperties();

    // ---- rollover ----
    void SetRolledOnCallback(const String& name) { mRolledOnFunction = name; }
    void SetRolledOffCallback(const String& name) { mRolledOffFunction = name; }
    const String& GetRolledOnCallback() const { return mRolledOnFunction; }
    const String& GetRolledOffCallback() const { return mRolledOffFunction; }
    Agent* GetRolloverAgent() const { return mRolloverAgent.Get(); }
    // The cursor comes over an agent: nothing unless it has a Rollover object; then the agent is the
    // rollover agent and the rolled-on function is called with it, or (without one) the Rollover
    // object's cursor look is taken (the cursor's own when that cannot be loaded).
    void RollOn(Agent* agent);
    // The cursor leaves its rollover agent: the rolled-off function, or its own look again. A rollover
    // agent that has been deleted gets no function: the cursor takes its own look again.
    void RollOff();

private:
    explicit Cursor(int index) : mIndex(index) {}
    // Makes a set current and applies it when it is (or can be) loaded; false when it cannot.
    bool ApplyIfLoaded(const Handle<PropertySet>& properties);
    // Makes the base properties current and applies them.
    void ApplyOwnLook();

    int mIndex;
    int32_t mX = 0;
    int32_t mY = 0;
    bool mbVisible = false;
    bool mbEnabled = true;
    HandleLock<PropertySet> mhBaseProperties;
    HandleLock<PropertySet> mhCurrentProperties;
    HandleLock<C3Texture> mhTexture;
    AgentRef mRolloverAgent;
    String mRolledOnFunction;
    String mRolledOffFunction;
    float mSize = kDefaultSize;
    Color mColor{1.0f, 1.0f, 1.0f, 1.0f};
    float mOffsetX = kDefaultOffset;
    float mOffsetY = kDefaultOffset;
};
