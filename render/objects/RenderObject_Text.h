// RenderObject_Text: the drawable an agent gains from "module_text.prop": the string it shows (its own
// "Text String" or a dialog source's text), the keys that configure font, colours, alignment, wrapping
// and background, the pages of the text and the playback controller that reveals them, and the geometry
// of the current page that the layout writes and the draw reuses every frame.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Color.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "object/Handle.h"
#include "render/C3VertexArray.h"
#include "render/C3VertexBuffer.h"
#include "render/objects/TextLayout.h"
#include "scene/RenderObjectInterface.h"

class Agent;
class DialogResource;
class Dlg;
class Font;
class PlaybackController;
class PropertySet;
class Scene;

// A text alignment as its keys hold it: one bit value of the text object's flag word.
struct TextAlignmentType {
    int32_t mAlignmentType = 0;
    bool operator==(const TextAlignmentType& other) const = default;
};

// What the text object reaches in libraries above this one, installed at start-up by their owners:
// a view of the font a handle loads (null when it names none or does not load), and the selection box
// of an agent (minimum and maximum corner in the agent's local space; false when it has none).
struct TextObjectHooks {
    std::unique_ptr<TextLayoutFont> (*MakeFontView)(const HandleBase& font) = nullptr;
    bool (*GetSelectionBox)(Agent& agent, Vector3& min, Vector3& max) = nullptr;
};
extern TextObjectHooks gTextObjectHooks;

// Main thread only. Made by the text module's set-up; ended with its agent's node data.
class RenderObject_Text : public RenderObjectInterface {
public:
    explicit RenderObject_Text(Scene* scene);
    ~RenderObject_Text() override;

    // The object attached to the agent's node, made and bound when the agent carries the module set.
    static RenderObject_Text* SetupAgentModule(Agent& agent, const Handle<PropertySet>& module);
    static RenderObject_Text* FindForAgent(const Agent& agent);
    // Writes "module_text.prop" with every text key and its default.
    static void CreateModuleProps();
    // The module set's keys and defaults (the file CreateModuleProps writes).
    static void FillModuleProps(PropertySet& set);

    // Takes the agent and binds the text keys of its property set, applying their values at once.
    Agent* RegisterPropertyKeys(Agent* agent);

    void PrepareToDraw() override;
    void Draw(DrawContext& context) override;
    MetaClassDescription* GetMetaClassDescription() override;

    // ---- the text shown ----
    // The dialog source's text when it has one, else "Text String".
    String GetDisplayText();
    void SetPlaybackController(PlaybackController* controller);
    PlaybackController* GetPlaybackController() const { return mpController; }

    // ---- pages ----
    int32_t GetPageCount();
    int32_t GetPageCount(const String& text);
    int32_t GetCurPage() const { return mCurPage; }
    // First and last character of a page (-1 for a page outside the list).
    int32_t GetPageStart(int32_t page) const;
    int32_t GetPageEnd(int32_t page) const;
    void SetCurPage(int32_t page);
    float GetPlaybackFraction() const;
    int32_t GetPageFromPlayback();
    int32_t GetPageFromPlayback(const String& text);
    bool AdvancePlaybackToPageEnd();
    int32_t CountVisibleGlyphs(const String& text, int32_t texturePage);

    // ---- measurements (0 without a font, but for the line split) ----
    float GetLineWidth();
    float GetLineWidth(const String& text);
    float GetTextHeight();
    float GetTextHeight(const String& text);
    float GetLineHeight();
    // The number of lines of the text (at least 1; without a font only line breaks start lines), and their
    // texts into `out` when given.
    int32_t SplitLines(std::vector<String>* out, const String& text);
    // Lays out the current page of the text now.
    void Layout(const String& text);

    // ---- key setters ----
    void SetColor(const Color& color);
    void SetFont(const Handle<Font>& font);
    void SetScale(float scale) { mScale = scale; }
    void SetScaleNonProportional(const Vector3& scale) { mScaleNonProportional = scale; }
    void SetKerning(float kerning);
    void SetLeading(float leading);
    void SetSkew(float skew);
    void SetTextString(const String& text);
    void SetAlignmentHorizontal(TextAlignmentType alignment);
    void SetAlignmentVertical(TextAlignmentType alignment);
    void SetBackground(bool on);
    void SetBackgroundColor(const Color& color);
    void SetShadowColor(const Color& color);
    void SetShadowHeight(float height);
    void SetWidth(float width);
    void SetMinWidth(float width);
    void SetMinHeight(float height);
    void SetExtrudeX(float extrude);
    void SetExtrudeY(float extrude);
    void SetOffset(const Vector3& offset) { mOffset = offset; }
    void SetConfine(bool on);
    void SetReferenceScreenSize(const Vector2& size) { mReferenceScreenSize = size; }
    void SetMaxLines(int32_t lines);
    void SetPlaybackSpeed(float speed) { mPlaybackSpeed = speed; }
    void SetPercentToDisplay(float percent) { mPercentToDisplay = percent; }
    void SetTextRenderLayer(int32_t layer) { SetRenderLayer(layer); }
    void SetDialogResource(const Handle<DialogResource>& resource);
    void SetDialogTextName(const String& name);
    void SetDlg(const Handle<Dlg>& dlg);
    void SetDlgNodeName(const String& name);
    void SetWorldSpaceZ(bool on) { mbWorldSpaceZ = on; }
    void SetTextAlphaScale(float scale) { mTextAlphaScale = scale; }
    void SetBackgroundAlphaScale(float scale) { mBackgroundAlphaScale = scale; }

    // The layout settings the keys give.
    TextLayoutSettings GetLayoutSettings() const;
    // The engine-wide frame from which every text lays out again ("TextRefreshRenderedText").
    static void RefreshAllText();
    static int32_t GetRefreshFrame();
    // Glyphs of zero width still make quads ("TextRenderEmptyChars").
    static void SetRenderEmptyChars(bool on);
    static bool GetRenderEmptyChars();

    Handle<Font> mhFont;
    C3VertexArray mGlyphVertexArray;
    C3VertexArray mBackgroundVertexArray;
    C3VertexBuffer mGlyphVertexBuffer;
    int32_t mGlyphVertexCount = 0;
    C3VertexBuffer mBackgroundVertexBuffer;
    std::array<float, 4> mBounds{};
    Handle<DialogResource> mhDialogResource;
    String mDialogTextName;
    Handle<Dlg> mhDlg;
    String mDlgNodeName;
    String mDisplayText;
    String mTextValue;
    bool mbSourceChanged = false;
    bool mbLayoutDirty = false;
    uint32_t mFlags = 0;
    bool mbDraw = true;
    float mScale = 1.0f;
    Vector3 mScaleNonProportional{1.0f, 1.0f, 1.0f};
    float mKerning = 1.0f;
    float mLeading = 1.0f;
    float mSkew = 0.0f;
    Color mColor{1.0f, 1.0f, 1.0f, 1.0f};
    float mShadowHeight = 2.0f;
    int32_t mLayoutFrame = -1;
    // The font contents the geometry was laid out with (TextLayoutFont::GetFontSerial).
    uint32_t mLayoutFontSerial = 0;
    float mMaxWidth = 0.0f;
    float mMinWidth = 0.0f;
    float mMinHeight = 0.0f;
    float mExtrudeX = 20.0f;
    float mExtrudeY = 20.0f;
    float mPercentToDisplay = 1.0f;
    Vector3 mOffset;
    Color mBackgroundColor{0.5f, 0.0f, 0.0f, 1.0f};
    Color mShadowColor{0.0f, 0.0f, 0.0f, 1.0f};
    float mTextAlphaScale = 1.0f;
    float mBackgroundAlphaScale = 1.0f;
    int32_t mMaxLines = 2;
    int32_t mCurPage = 0;
    std::vector<int32_t> mPageStarts;
    Vector2 mReferenceScreenSize{800.0f, 450.0f};
    PlaybackController* mpController = nullptr;
    float mPlaybackSpeed = 0.0f;
    bool mbWorldSpaceZ = false;
    std::array<int32_t, 4> mPageIndexEnd{};
    std::vector<int32_t> mGlyphTexturePages;
    // The first draw that queued items has said so on the console.
    bool mbDrawReported = false;

    // A view of the font "Text Font" names; null when none loads.
    std::unique_ptr<TextLayoutFont> MakeFontView() const;

private:
    void DrawText(DrawContext& context, const TextLayoutFont& font);
    // Marks the layout stale; with `source`, the dialog sources must resolve again too.
    void MarkDirty(bool source = false);
    // The page list of the text, built from scratch (needs a font; an empty list without one).
    void BuildPages(const String& text);
    // Character count of a text with the font's decoding (bytes without a font).
    int32_t CountChars(const String& text) const;
    void WriteGeometry(const TextLayoutResult& result);
    // CountVisibleGlyphs for a text of `characters` characters.
    int32_t CountVisibleGlyphs(int32_t characters, int32_t texturePage) const;
    void ReleaseGeometry();
};

// "class RenderObject_Text" and "class TextAlignmentType" (from text: the alignment names).
template <> MetaClassDescription* GetMetaClassDescription<RenderObject_Text>();
template <> MetaClassDescription* GetMetaClassDescription<TextAlignmentType>();
void RegisterTextMetaClassDescriptions();
